/*
 * Test spooler that records what is submitted to its installed printers, raises scripted failures
 * at chosen steps of a submit, and, once following is on, answers status questions about each
 * document from flags the test sets. All state sits behind one mutex, and asked_ wakes threads
 * that wait for a number of status looks or state questions. A RecordedDocument reaches its record
 * by index into documents_, which is only ever appended to, so the index stays good; the spooler
 * must outlive the handle.
 */
#include "RecordingSpooler.h"

#include <algorithm>
#include <utility>

#include "NameValueList.h"
#include "WinspoolPrinterState.h"

namespace pavix::platform {

class RecordedDocument final : public ISpooledDocument {
 public:
  RecordedDocument(RecordingSpooler& spooler, std::size_t index) : spooler_(spooler), index_(index) {}

  // Checks run in a fixed order: withdrawn or cancelled, then delivered, then held, then the
  // stopped looks, then the printer setting. A Silent printer falls through every branch and
  // answers with only the progress mark "queue".
  DocumentStatus Status() override {
    std::lock_guard lock(spooler_.mutex_);
    RecordingSpooler::Document& document = spooler_.documents_[index_];
    // Counted before any answer, so WaitForLooks sees looks at finished documents too.
    ++document.looks;
    spooler_.asked_.notify_all();
    DocumentStatus status;
    status.progressMark = "queue";
    if (document.withdrawn || document.cancelledElsewhere) {
      status.state = DocumentStatus::State::Discarded;
      status.problem = DocumentStatus::Problem::Cancelled;
    } else if (document.delivered) {
      status.state = DocumentStatus::State::Delivered;
    } else if (document.held && !document.released) {
      status.progressMark = "held";
    } else if (spooler_.stoppedLooks_ > 0) {
      // Each look that gets this far uses one up; at zero the printer setting decides again.
      --spooler_.stoppedLooks_;
      status.state = DocumentStatus::State::Stopped;
      status.problem = spooler_.problem_;
      status.detail = "stopped for a moment";
    } else if (spooler_.printer_ == RecordingSpooler::Printer::Taking) {
      // Recorded, so later looks answer Delivered and Withdraw refuses.
      document.delivered = true;
      status.state = DocumentStatus::State::Delivered;
    } else if (spooler_.printer_ == RecordingSpooler::Printer::Stopped) {
      status.state = DocumentStatus::State::Stopped;
      status.problem = spooler_.problem_;
      status.detail = "stopped by the test";
    } else if (spooler_.printer_ == RecordingSpooler::Printer::Stalled) {
      status.sending = true;
      status.progressMark = "sending";
      status.detail = "Waiting for printer to finish.";
    }
    return status;
  }

  void Release() override {
    std::lock_guard lock(spooler_.mutex_);
    // Only marks the record; a document never held answers the same either way.
    spooler_.documents_[index_].released = true;
  }

  void Withdraw() override {
    std::lock_guard lock(spooler_.mutex_);
    RecordingSpooler::Document& document = spooler_.documents_[index_];
    // Delivery is checked before cancellation, so a document both delivered and cancelled
    // elsewhere reports already printed.
    if (document.delivered) throw SpoolerError(SpoolerError::Step::Withdraw, "already printed");
    if (document.cancelledElsewhere) throw SpoolerError(SpoolerError::Step::Withdraw, "already cancelled");
    document.withdrawn = true;
  }

 private:
  RecordingSpooler& spooler_;
  std::size_t index_;
};

namespace {

// Messages for scripted failures; a failure at Open reads as an offline printer.
std::string WordsFor(RecordingSpooler::Step step) {
  using Step = RecordingSpooler::Step;
  switch (step) {
    case Step::Open: return "the printer is offline";
    case Step::StartDocument: return "start document failed";
    case Step::StartPage: return "start page failed";
    case Step::Write: return "write failed";
    case Step::EndPage: return "end page failed";
    case Step::EndDocument: return "end document failed";
    case Step::Release: return "release failed";
    case Step::Withdraw: return "withdraw failed";
  }
  // Reached only for a value outside the enum.
  return "failed";
}

}  // namespace

void RecordingSpooler::FailOnce(Step step, std::size_t acceptedBytes) {
  std::lock_guard lock(mutex_);
  // Only one failure is armed at a time; a new call replaces the earlier one.
  failure_ = step;
  failureAccepted_ = acceptedBytes;
}

void RecordingSpooler::SetDefaultPrinter(std::optional<std::string> printer) {
  std::lock_guard lock(mutex_);
  defaultPrinter_ = std::move(printer);
}

void RecordingSpooler::FollowDocuments(bool canHold) {
  std::lock_guard lock(mutex_);
  follow_ = true;
  canHold_ = canHold;
}

void RecordingSpooler::SetPrinter(Printer printer, DocumentStatus::Problem problem) {
  std::lock_guard lock(mutex_);
  printer_ = printer;
  problem_ = problem;
}

void RecordingSpooler::StopForLooks(DocumentStatus::Problem problem, int looks) {
  std::lock_guard lock(mutex_);
  // Also replaces the problem a Stopped printer reports.
  problem_ = problem;
  stoppedLooks_ = looks;
}

void RecordingSpooler::CancelElsewhere(std::size_t document) {
  std::lock_guard lock(mutex_);
  // at() throws std::out_of_range for a document not yet submitted.
  documents_.at(document).cancelledElsewhere = true;
}

void RecordingSpooler::ShortWriteOnce(std::size_t acceptedBytes) {
  std::lock_guard lock(mutex_);
  shortWrite_ = acceptedBytes;
}

void RecordingSpooler::FailIfScripted(Step step) {
  std::lock_guard lock(mutex_);
  if (failure_ != step) return;
  // Cleared before throwing, so the failure fires once.
  failure_.reset();
  throw SpoolerError(step, WordsFor(step));
}

void RecordingSpooler::Write(std::size_t index, std::span<const std::uint8_t> bytes) {
  std::lock_guard lock(mutex_);
  // Taken and cleared in one step, so a short write affects a single write.
  std::optional<std::size_t> accepted = std::exchange(shortWrite_, std::nullopt);
  const bool fails = failure_ == Step::Write;
  // A scripted write failure overrides a short write, and both are spent by this write.
  if (fails) {
    failure_.reset();
    accepted = failureAccepted_;
  }
  const std::size_t taken = std::min(accepted.value_or(bytes.size()), bytes.size());
  documents_[index].writes.emplace_back(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(taken));
  // E.g. FailOnce(Write, 3) on a 10-byte block records 3 bytes and throws the write failure;
  // ShortWriteOnce(3) records 3 and throws ShortWrite(3, 10). With FailOnce(Write, 20) all 10
  // bytes are taken and nothing is thrown.
  if (fails && taken < bytes.size()) throw SpoolerError(Step::Write, WordsFor(Step::Write));
  if (taken < bytes.size()) throw SpoolerError::ShortWrite(taken, bytes.size());
}

std::vector<RecordingSpooler::Document> RecordingSpooler::Documents() const {
  std::lock_guard lock(mutex_);
  return documents_;
}

std::unique_ptr<ISpooledDocument> RecordingSpooler::Submit(const std::string& printerName,
                                                           const RawDocument& document) {
  // Steps consult the script in spooler order; Open is checked before the name lookup, so it fails
  // even for an unknown printer.
  FailIfScripted(Step::Open);
  std::string printer;
  {
    std::lock_guard lock(mutex_);
    for (const auto& installed : printers_) {
      // Case is ignored, and the installed spelling is recorded; among several matches the last
      // wins.
      if (SameTextIgnoringCase(installed, printerName)) printer = installed;
    }
  }
  if (printer.empty()) throw SpoolerError(Step::Open, "no such printer");
  FailIfScripted(Step::StartDocument);
  std::size_t index = 0;
  {
    std::lock_guard lock(mutex_);
    // Recorded before any write, so a submit that fails later still shows in Documents, marked
    // aborted.
    index = documents_.size();
    Document recorded;
    recorded.printer = printer;
    recorded.name = document.name;
    recorded.dataType = document.dataType;
    documents_.push_back(std::move(recorded));
  }
  try {
    FailIfScripted(Step::StartPage);
    // One recorded write per block; a failure stops the remaining blocks.
    for (const std::vector<std::uint8_t>& block : document.blocks) Write(index, block);
    FailIfScripted(Step::EndPage);
    FailIfScripted(Step::EndDocument);
  } catch (const SpoolerError&) {
    std::lock_guard lock(mutex_);
    documents_[index].aborted = true;
    throw;
  }
  std::lock_guard lock(mutex_);
  documents_[index].ended = true;
  // Until FollowDocuments the caller gets no handle, as from a spooler that cannot tell what
  // becomes of a job.
  if (!follow_) return nullptr;
  // A hold takes effect only when FollowDocuments allowed holding.
  documents_[index].held = document.hold && canHold_;
  return std::make_unique<RecordedDocument>(*this, index);
}

std::vector<std::string> RecordingSpooler::InstalledPrinters() {
  std::lock_guard lock(mutex_);
  return printers_;
}

std::optional<std::string> RecordingSpooler::DefaultPrinter() {
  std::lock_guard lock(mutex_);
  return defaultPrinter_;
}

void RecordingSpooler::SetPrinterInfo(std::uint32_t status, std::uint32_t attributes) {
  std::lock_guard lock(mutex_);
  // Replaces any earlier pair.
  printerInfo_.emplace(status, attributes);
}

void RecordingSpooler::ForgetPrinterInfo() {
  std::lock_guard lock(mutex_);
  printerInfo_.reset();
}

PrinterState RecordingSpooler::StateOf(const std::string& /*printerName*/) {
  std::lock_guard lock(mutex_);
  // Counted even when the answer is Unknown, so waiters see every question.
  ++stateQuestions_;
  asked_.notify_all();
  if (!printerInfo_) return PrinterState::Unknown;
  // Read through the same mapping the Windows back-end applies to real values.
  return WinspoolPrinterState({printerInfo_->first, printerInfo_->second});
}

bool RecordingSpooler::WaitForStateQuestions(int count, std::chrono::milliseconds timeout) const {
  std::unique_lock lock(mutex_);
  return asked_.wait_for(lock, timeout, [&] { return stateQuestions_ >= count; });
}

bool RecordingSpooler::WaitForLooks(std::size_t index, int count, std::chrono::milliseconds timeout) const {
  std::unique_lock lock(mutex_);
  // The index check lets a test wait for a document not yet submitted.
  return asked_.wait_for(lock, timeout, [&] { return index < documents_.size() && documents_[index].looks >= count; });
}

int RecordingSpooler::StateQuestions() const {
  std::lock_guard lock(mutex_);
  return stateQuestions_;
}

}  // namespace pavix::platform
