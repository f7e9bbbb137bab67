#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <stop_token>
#include <string>
#include <vector>

#include "PrintData.h"
#include "Spooler.h"

// From the spooler to the printer: a job counts as printed once the spooler
// says the printer has every copy, not when the copies are queued. A printer
// that is off would otherwise "print" a ticket hours later, or never.
namespace pavix {

struct DeliveryTiming {
  // How long a job may make no progress of its own before it counts as not
  // taken: its own documents advance, or a job ahead of it is delivered. It
  // bounds progress, not age: a long queue that moves is waited for, while
  // jobs that join behind, or are withdrawn ahead, buy no time.
  std::chrono::milliseconds stallBound{10000};
  // How long the spooler must keep saying that a document stopped before it
  // counts: a port that flags a write time-out for a moment retries by itself.
  std::chrono::milliseconds stopPersists{1000};
  // Asking the spooler after a job: often at first, where a healthy printer
  // answers, then less often.
  std::chrono::milliseconds firstPoll{5};
  std::chrono::milliseconds slowPoll{50};
  std::chrono::milliseconds slowAfter{2000};
};

// The copies of one job as the spooler holds them.
class SpooledJob {
 public:
  SpooledJob(std::string printer, std::int32_t copies) : printer_(std::move(printer)), copies_(copies) {}

  const std::string& Printer() const { return printer_; }
  std::int32_t Copies() const { return copies_; }
  // False where the spooler cannot tell what becomes of a document: the
  // copies then count as printed once they are queued.
  bool Followed() const { return !documents_.empty(); }

  void Add(std::unique_ptr<platform::ISpooledDocument> document) { documents_.push_back(std::move(document)); }
  // The documents followed, in the order they were spooled.
  std::size_t DocumentCount() const { return documents_.size(); }
  platform::DocumentStatus StatusOf(std::size_t document) const { return documents_.at(document)->Status(); }
  // Raise platform::SpoolerError where the spooler refused.
  void Release(std::size_t document) const { documents_.at(document)->Release(); }
  void Withdraw(std::size_t document) const { documents_.at(document)->Withdraw(); }

 private:
  std::string printer_;
  std::int32_t copies_;
  std::vector<std::unique_ptr<platform::ISpooledDocument>> documents_;
};

// Spools every copy of `data` to the printer the PrinterName setting names
// now. Where the spooler can hold documents, the copies wait until all of
// them are spooled, so a copy that cannot be spooled leaves none printed: the
// copies before it are withdrawn and the error says so.
SpooledJob SpoolCopies(platform::ISpooler& spooler, std::int32_t copies, const TPrintData& data);

// Waits until the printer has every copy. A copy that stops, or makes no
// progress for the stall bound, withdraws the copies still queued and raises
// NotDeliveredError; so does `stop`. The message says whether the printer
// was never reached, may have printed part of a copy, or whether someone
// cancelled a copy in the queue.
void AwaitDelivery(SpooledJob& job, std::stop_token stop, const DeliveryTiming& timing = {});

// Follows jobs that must not be withdrawn, because nobody could send them
// again, on a thread of its own: a job the printer does not take within the
// stall bound is reported once through `report` (the warning line, system
// code page) and stays queued; one cancelled in the queue is reported as
// such, since it will not print.
class DeliveryWatch {
 public:
  explicit DeliveryWatch(std::function<void(const std::string&)> report, DeliveryTiming timing = {});
  ~DeliveryWatch();
  DeliveryWatch(const DeliveryWatch&) = delete;
  DeliveryWatch& operator=(const DeliveryWatch&) = delete;

  void Follow(SpooledJob job);

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace pavix
