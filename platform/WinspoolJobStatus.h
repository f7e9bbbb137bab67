#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <string>

#include "Spooler.h"

// What winspool's answers about one job mean for the document that made it.
// Plain values in, so the reading can be checked on every system; the
// Windows back-end asks the spooler and feeds them in.
namespace pavix::platform {

// The winspool status bits, as <winspool.h> defines them (the Windows back-end
// checks each against the header).
namespace winspool {
inline constexpr std::uint32_t kJobPaused = 0x0001;
inline constexpr std::uint32_t kJobError = 0x0002;
inline constexpr std::uint32_t kJobDeleting = 0x0004;
inline constexpr std::uint32_t kJobSpooling = 0x0008;
inline constexpr std::uint32_t kJobPrinting = 0x0010;
inline constexpr std::uint32_t kJobOffline = 0x0020;
inline constexpr std::uint32_t kJobPaperOut = 0x0040;
inline constexpr std::uint32_t kJobPrinted = 0x0080;
inline constexpr std::uint32_t kJobDeleted = 0x0100;
inline constexpr std::uint32_t kJobBlockedDevq = 0x0200;
inline constexpr std::uint32_t kJobUserIntervention = 0x0400;
inline constexpr std::uint32_t kJobRestart = 0x0800;
inline constexpr std::uint32_t kJobComplete = 0x1000;

inline constexpr std::uint32_t kPrinterPaused = 0x00000001;
inline constexpr std::uint32_t kPrinterError = 0x00000002;
inline constexpr std::uint32_t kPrinterPaperJam = 0x00000008;
inline constexpr std::uint32_t kPrinterPaperOut = 0x00000010;
inline constexpr std::uint32_t kPrinterPaperProblem = 0x00000040;
inline constexpr std::uint32_t kPrinterOffline = 0x00000080;
inline constexpr std::uint32_t kPrinterNotAvailable = 0x00001000;
inline constexpr std::uint32_t kPrinterNoToner = 0x00040000;
inline constexpr std::uint32_t kPrinterUserIntervention = 0x00100000;
inline constexpr std::uint32_t kPrinterDoorOpen = 0x00400000;
inline constexpr std::uint32_t kPrinterServerUnknown = 0x00800000;

inline constexpr std::uint32_t kPrinterAttributeWorkOffline = 0x00000400;
}  // namespace winspool

// One look at the spooler: GetJob level 2 for our job, GetPrinter level 2,
// and the first job of the queue.
struct WinspoolLook {
  struct Job {
    std::uint32_t status = 0;
    std::uint32_t position = 0;  // 1 is the head of the queue; 0 where not told
    std::uint32_t pagesPrinted = 0;
    std::string statusText;
  };
  struct Printer {
    std::uint32_t status = 0;
    std::uint32_t attributes = 0;
  };
  struct QueueHead {
    std::uint32_t jobId = 0;
    std::uint32_t status = 0;
  };
  std::optional<Job> job;  // nullopt: the spooler knows the job no more
  std::optional<Printer> printer;
  std::optional<QueueHead> head;  // nullopt: empty queue, or not asked
  std::string jobFailure;         // why GetJob failed
};

// One job followed through the looks and the spooler's change notifications,
// keeping what it needs of the past: how the job was last seen, whether the
// printer was sent part of it, which jobs ahead of it were printed.
class WinspoolJobStatus {
 public:
  WinspoolJobStatus(std::uint32_t jobId, bool held);

  // A change notification about some job of the printer, ours or another.
  void NotedStatus(std::uint32_t jobId, std::uint32_t status);
  void NotedBytesPrinted(std::uint32_t jobId, std::uint32_t bytes);
  void NotedPagesPrinted(std::uint32_t jobId, std::uint32_t pages);

  DocumentStatus Look(const WinspoolLook& look);

  // The pause we asked for was lifted.
  void Released();
  // We deleted the job: gone from now on, it never printed whole.
  void Withdrawn();
  // A job counted as printed is never withdrawn: it is on paper, or will be.
  bool MayWithdraw() const { return ended_ != DocumentStatus::State::Delivered; }
  bool Held() const { return held_; }

 private:
  void Remember(const WinspoolLook::Job& job);
  void CountHeadLeaving(const std::optional<WinspoolLook::QueueHead>& head);
  void CountPrintedAhead(std::uint32_t jobId, std::uint32_t status);
  std::optional<DocumentStatus::State> Ending(const WinspoolLook& look) const;
  DocumentStatus Ended() const;
  std::string ProgressMark() const;

  std::uint32_t jobId_;
  bool held_;
  bool seen_ = false;  // by a look or a notification
  bool withdrawn_ = false;
  bool sending_ = false;
  std::uint32_t status_ = 0;  // as last seen
  std::uint32_t position_ = 0;
  std::uint32_t pagesPrinted_ = 0;
  std::uint32_t bytesPrinted_ = 0;
  std::string statusText_;
  std::optional<DocumentStatus::State> ended_;
  std::optional<WinspoolLook::QueueHead> head_;
  bool headSeenPrinting_ = false;
  std::set<std::uint32_t> printedAhead_;
  std::set<std::uint32_t> discardedOthers_;
};

}  // namespace pavix::platform
