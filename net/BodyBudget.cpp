#include "BodyBudget.h"

#include "FreeMemory.h"
#include "Socket.h"
#include "TimeLimit.h"

namespace pavix::net {

namespace {

// Bodies given back since the last trim before another trim is worth its
// time (a few milliseconds): receipts of a few kilobytes cost one in many
// hundreds. Trimming after every large body, not only when the server goes
// quiet, matters as much: each connection thread allocates from its own part
// of the heap, and a part keeps what its last job freed, for that thread
// only, so a burst of jobs on many threads would otherwise add up.
constexpr std::int64_t kTrimAfterBytes = 1024 * 1024;

}  // namespace

bool BodyBudget::Take(std::int64_t bytes, std::chrono::milliseconds wait, const StopSignal* stop) {
  if (bytes <= 0) return true;
  if (bytes > capacity_) return false;
  const auto deadline = DeadlineIn(wait);
  std::unique_lock lock(mutex_);
  for (;;) {
    if (stop != nullptr && stop->Raised()) return false;
    if (held_ + bytes <= capacity_) break;
    if (deadline == std::chrono::steady_clock::time_point::max()) {
      given_.wait(lock);
    } else if (given_.wait_until(lock, deadline) == std::cv_status::timeout) {
      if (held_ + bytes > capacity_) return false;
    }
  }
  held_ += bytes;
  return true;
}

void BodyBudget::Give(std::int64_t bytes) {
  if (bytes <= 0) return;
  bool trim = false;
  {
    const std::lock_guard lock(mutex_);
    held_ -= bytes;
    givenSinceTrim_ += bytes;
    if (givenSinceTrim_ >= kTrimAfterBytes) {
      trim = true;
      givenSinceTrim_ = 0;
    }
  }
  given_.notify_all();
  if (trim) platform::ReturnFreeMemoryToSystem();
}

void BodyBudget::Interrupt() {
  // Taking the lock orders this after any waiter's look at its stop signal:
  // one that looked before the raise is waiting by now and is woken.
  { const std::lock_guard lock(mutex_); }
  given_.notify_all();
}

std::int64_t BodyBudget::Held() const {
  const std::lock_guard lock(mutex_);
  return held_;
}

BodyReservation::~BodyReservation() {
  if (budget_ != nullptr) budget_->Give(held_);
}

bool BodyReservation::Grow(std::int64_t bytes) {
  if (budget_ == nullptr) return true;
  if (!budget_->Take(bytes, wait_, stop_)) return false;
  held_ += bytes;
  return true;
}

}  // namespace pavix::net
