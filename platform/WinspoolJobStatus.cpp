#include "WinspoolJobStatus.h"

namespace pavix::platform {

namespace {

using namespace winspool;
using Problem = DocumentStatus::Problem;
using State = DocumentStatus::State;

constexpr std::uint32_t kSentWhole = kJobPrinted | kJobComplete;
constexpr std::uint32_t kGoing = kJobDeleting | kJobDeleted;
// The bits that say the job moved on; error bits come and go while a port
// monitor retries, and are no progress.
constexpr std::uint32_t kAdvance = kJobSpooling | kJobPrinting | kSentWhole | kJobRestart | kGoing;

// The most telling problem among a job's status bits.
Problem JobProblem(std::uint32_t status) {
  if (status & kJobOffline) return Problem::Offline;
  if (status & kJobPaperOut) return Problem::OutOfPaper;
  if (status & (kJobError | kJobBlockedDevq | kJobUserIntervention)) return Problem::Error;
  if (status & kJobPaused) return Problem::Paused;
  return Problem::None;
}

Problem PrinterProblem(const WinspoolLook::Printer& printer) {
  // For USB printers the "use printer offline" flag is often the only sign.
  if ((printer.attributes & kPrinterAttributeWorkOffline) ||
      (printer.status & (kPrinterOffline | kPrinterNotAvailable | kPrinterServerUnknown))) {
    return Problem::Offline;
  }
  if (printer.status & (kPrinterPaperOut | kPrinterPaperProblem)) return Problem::OutOfPaper;
  if (printer.status &
      (kPrinterError | kPrinterPaperJam | kPrinterDoorOpen | kPrinterUserIntervention | kPrinterNoToner)) {
    return Problem::Error;
  }
  if (printer.status & kPrinterPaused) return Problem::Paused;
  return Problem::None;
}

}  // namespace

WinspoolJobStatus::WinspoolJobStatus(std::uint32_t jobId, bool held) : jobId_(jobId), held_(held) {}

void WinspoolJobStatus::NotedStatus(std::uint32_t jobId, std::uint32_t status) {
  if (jobId != jobId_) {
    CountPrintedAhead(jobId, status);
    return;
  }
  seen_ = true;
  status_ = status;
}

void WinspoolJobStatus::NotedBytesPrinted(std::uint32_t jobId, std::uint32_t bytes) {
  if (jobId != jobId_) return;
  seen_ = true;
  bytesPrinted_ = bytes;
}

void WinspoolJobStatus::NotedPagesPrinted(std::uint32_t jobId, std::uint32_t pages) {
  if (jobId != jobId_) return;
  seen_ = true;
  pagesPrinted_ = pages;
}

void WinspoolJobStatus::Released() {
  held_ = false;
  status_ &= ~kJobPaused;
}

void WinspoolJobStatus::Withdrawn() { withdrawn_ = true; }

void WinspoolJobStatus::Remember(const WinspoolLook::Job& job) {
  seen_ = true;
  status_ = job.status;
  position_ = job.position;
  pagesPrinted_ = job.pagesPrinted;
  statusText_ = job.statusText;
}

// Another job printed whole while ours waits behind it: the queue moved on.
// Jobs behind ours do not print first unless ours is held or printing.
void WinspoolJobStatus::CountPrintedAhead(std::uint32_t jobId, std::uint32_t status) {
  if (status & kSentWhole) {
    if (!held_ && position_ != 1 && !(status_ & kJobPrinting)) printedAhead_.insert(jobId);
  } else if (status & kGoing) {
    discardedOthers_.insert(jobId);
  }
}

// Without notifications a job ahead that leaves is only told apart from one
// deleted by how it was seen at the head: printing, it was printed.
void WinspoolJobStatus::CountHeadLeaving(const std::optional<WinspoolLook::QueueHead>& head) {
  const bool sameHead = head && head_ && head->jobId == head_->jobId;
  if (head_ && !sameHead && head_->jobId != jobId_ && headSeenPrinting_ && !discardedOthers_.count(head_->jobId)) {
    printedAhead_.insert(head_->jobId);
  }
  if (head && (head->status & kGoing) && !(head->status & kSentWhole)) discardedOthers_.insert(head->jobId);
  const bool printing = head && (head->status & (kJobPrinting | kSentWhole));
  headSeenPrinting_ = printing || (sameHead && headSeenPrinting_);
  head_ = head;
}

std::optional<DocumentStatus::State> WinspoolJobStatus::Ending(const WinspoolLook& look) const {
  // Printed, or handed whole to the printer's port (a printer that keeps
  // printed documents leaves them in the queue).
  if (status_ & kSentWhole) return State::Delivered;
  if (withdrawn_ || (status_ & kGoing)) return State::Discarded;
  if (look.job || !look.printer) return std::nullopt;
  // The printer answers and knows the job no more. Wine forgets a job as
  // soon as it has handed it on, so one never seen at all went to the printer.
  if (!seen_) return State::Delivered;
  // Last seen printing, it ended as jobs end; last seen waiting or paused,
  // someone deleted it before it reached the printer.
  return (status_ & kJobPrinting) ? State::Delivered : State::Discarded;
}

DocumentStatus WinspoolJobStatus::Ended() const {
  DocumentStatus status;
  status.state = *ended_;
  if (status.state == State::Discarded) status.problem = Problem::Cancelled;
  status.detail = statusText_;
  status.sending = sending_;
  status.progressMark = ProgressMark();
  return status;
}

std::string WinspoolJobStatus::ProgressMark() const {
  return std::to_string(status_ & kAdvance) + "/" + std::to_string(bytesPrinted_) + "/" +
         std::to_string(pagesPrinted_) + "/" + std::to_string(printedAhead_.size());
}

DocumentStatus WinspoolJobStatus::Look(const WinspoolLook& look) {
  if (look.job) {
    Remember(*look.job);
    // A job at the head is its own queue head; the back-end need not ask.
    const bool atHead = !look.head && position_ == 1;
    CountHeadLeaving(atHead ? WinspoolLook::QueueHead{jobId_, status_} : look.head);
  }
  if ((status_ & kJobPrinting) && (bytesPrinted_ > 0 || pagesPrinted_ > 0)) sending_ = true;
  if (!ended_) ended_ = Ending(look);
  if (ended_) return Ended();

  DocumentStatus status;
  status.sending = sending_;
  status.progressMark = ProgressMark();
  if (!look.job) {
    // Neither the job nor the printer answered.
    status.detail = look.jobFailure;
    return status;
  }
  status.detail = statusText_;
  // Paused by us while its copies are spooled is no problem.
  status.problem = JobProblem(status_ & ~(held_ ? kJobPaused : 0));
  // The printer's state stops our job only when it is ours the printer is at;
  // a job waiting behind another waits for that one first.
  const bool atPrinter = (status_ & kJobPrinting) || position_ == 1;
  if (status.problem == Problem::None && atPrinter && look.printer) status.problem = PrinterProblem(*look.printer);
  if (status.problem != Problem::None) status.state = State::Stopped;
  return status;
}

}  // namespace pavix::platform
