#include "BodyBudget.h"

#include <algorithm>

#include "FreeMemory.h"
#include "Socket.h"
#include "TimeLimit.h"

namespace pavix::net {

namespace {

using Clock = std::chrono::steady_clock;

// Bodies given back since the last trim before another trim is worth its
// time (a few milliseconds): receipts of a few kilobytes cost one in many
// hundreds. Trimming after every large body, not only when the server goes
// quiet, matters as much: each connection thread allocates from its own part
// of the heap, and a part keeps what its last job freed, for that thread
// only, so a burst of jobs on many threads would otherwise add up.
constexpr std::int64_t kTrimAfterBytes = 1024 * 1024;

}  // namespace

bool SlowSenderRule::Slow(std::int64_t bytes, Clock::duration age) const {
  if (age < grace) return false;
  const auto ageMs = std::chrono::duration_cast<std::chrono::milliseconds>(age).count();
  return bytes * 1000 < bytesPerSecond * ageMs;
}

bool BodyBudget::CouldEverFit(std::int64_t total) const {
  return total <= (total > rules_.receiptBody ? rules_.largeBodies : rules_.largeBodies + rules_.receiptReserve);
}

bool BodyBudget::IsLarge(const BodyReservation& reservation, std::int64_t held) const {
  return reservation.declaredLarge_ || held > rules_.receiptBody;
}

bool BodyBudget::Fits(const BodyReservation& reservation, std::int64_t bytes) const {
  if (held_ + bytes > rules_.largeBodies + rules_.receiptReserve) return false;
  const std::int64_t after = reservation.held_ + bytes;
  if (!IsLarge(reservation, after)) return true;
  // A body that outgrows a receipt counts whole against the large bodies.
  const std::int64_t largeBefore = IsLarge(reservation, reservation.held_) ? reservation.held_ : 0;
  return heldByLarge_ - largeBefore + after <= rules_.largeBodies;
}

void BodyBudget::Add(BodyReservation& reservation, std::int64_t bytes) {
  if (IsLarge(reservation, reservation.held_)) heldByLarge_ -= reservation.held_;
  reservation.held_ += bytes;
  held_ += bytes;
  if (IsLarge(reservation, reservation.held_)) heldByLarge_ += reservation.held_;
}

// Under mutex_: closes the slowest senders, as many as it takes to make
// room for `bytes` more of `waiter` once they are gone. Their bytes come
// back when their connections have ended.
void BodyBudget::CloseSlowSenders(const BodyReservation& waiter, std::int64_t bytes) {
  const auto isLarge = [this](const BodyReservation* r) { return IsLarge(*r, r->held_); };
  std::int64_t missing = held_ + bytes - (rules_.largeBodies + rules_.receiptReserve);
  std::int64_t missingLarge = 0;
  if (IsLarge(waiter, waiter.held_ + bytes)) {
    missingLarge = heldByLarge_ - (isLarge(&waiter) ? waiter.held_ : 0) + waiter.held_ + bytes - rules_.largeBodies;
  }
  const auto now = Clock::now();
  std::vector<BodyReservation*> slow;
  for (BodyReservation* r : reservations_) {
    if (r->closed_) {
      // Already on its way out: what it holds is as good as given back.
      missing -= r->held_;
      if (isLarge(r)) missingLarge -= r->held_;
    } else if (r != &waiter && !r->complete_ && r->stop_ != nullptr && r->held_ > 0 &&
               rules_.slow.Slow(r->held_, now - r->started_)) {
      slow.push_back(r);
    }
  }
  // Slowest first: bytes per time, compared without dividing.
  std::sort(slow.begin(), slow.end(), [now](const BodyReservation* a, const BodyReservation* b) {
    return static_cast<double>(a->held_) * static_cast<double>((now - b->started_).count()) <
           static_cast<double>(b->held_) * static_cast<double>((now - a->started_).count());
  });
  bool closed = false;
  for (BodyReservation* r : slow) {
    if (missing <= 0 && missingLarge <= 0) break;
    if (missing <= 0 && !isLarge(r)) continue;  // it would not help
    r->closed_ = true;
    r->stop_->Raise();
    closed = true;
    missing -= r->held_;
    if (isLarge(r)) missingLarge -= r->held_;
  }
  // One that waits for room itself learns here that it is to end.
  if (closed) given_.notify_all();
}

// Under mutex_: large bodies that each hold part of the room wait on one
// another until all are refused. The oldest unfinished one goes first: as
// many of the youngest large bodies as it takes are told to end, which
// refuses them, and their bytes come back once they are answered.
void BodyBudget::MakeWayForTheOldest(const BodyReservation& waiter, std::int64_t bytes) {
  const auto isLarge = [this](const BodyReservation* r) { return IsLarge(*r, r->held_); };
  const auto competing = [&](const BodyReservation* r) { return isLarge(r) && !r->complete_ && !r->closed_; };
  if (!IsLarge(waiter, waiter.held_ + bytes)) return;
  const auto waiterAt = std::find(reservations_.begin(), reservations_.end(), &waiter);
  if (std::any_of(reservations_.begin(), waiterAt, competing)) return;  // an older one goes first
  std::int64_t missingLarge =
      heldByLarge_ - (isLarge(&waiter) ? waiter.held_ : 0) + waiter.held_ + bytes - rules_.largeBodies;
  for (const BodyReservation* r : reservations_) {
    if (r->closed_ && isLarge(r)) missingLarge -= r->held_;
  }
  bool displaced = false;
  for (auto it = reservations_.rbegin(); it != reservations_.rend() && missingLarge > 0 && *it != &waiter; ++it) {
    if (!competing(*it)) continue;
    (*it)->closed_ = true;
    missingLarge -= (*it)->held_;
    displaced = true;
  }
  if (displaced) given_.notify_all();
}

bool BodyBudget::Grow(BodyReservation& reservation, std::int64_t bytes) {
  if (bytes <= 0) return true;
  if (!CouldEverFit(reservation.held_ + bytes)) return false;
  const auto deadline = DeadlineIn(reservation.wait_);
  const StopSignal* stop = reservation.stop_;
  std::unique_lock lock(mutex_);
  for (;;) {
    if (reservation.closed_ || (stop != nullptr && stop->Raised())) return false;
    if (Fits(reservation, bytes)) break;
    CloseSlowSenders(reservation, bytes);
    MakeWayForTheOldest(reservation, bytes);
    if (deadline == Clock::time_point::max()) {
      given_.wait(lock);
    } else if (given_.wait_until(lock, deadline) == std::cv_status::timeout) {
      if (!Fits(reservation, bytes)) return false;
    }
  }
  Add(reservation, bytes);
  return true;
}

void BodyBudget::Leave(BodyReservation& reservation) {
  bool trim = false;
  {
    const std::lock_guard lock(mutex_);
    reservations_.erase(std::find(reservations_.begin(), reservations_.end(), &reservation));
    if (IsLarge(reservation, reservation.held_)) heldByLarge_ -= reservation.held_;
    held_ -= reservation.held_;
    givenSinceTrim_ += reservation.held_;
    // Also when the last body has gone: what the others freed since the
    // last trim would otherwise stay with the process until the next load.
    if (givenSinceTrim_ >= kTrimAfterBytes || (held_ == 0 && givenSinceTrim_ > 0)) {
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

BodyReservation::BodyReservation(BodyBudget* budget, std::chrono::milliseconds wait, StopSignal* stop)
    : budget_(budget), wait_(wait), stop_(stop), started_(Clock::now()) {
  if (budget_ == nullptr) return;
  const std::lock_guard lock(budget_->mutex_);
  budget_->reservations_.push_back(this);
}

BodyReservation::~BodyReservation() {
  if (budget_ != nullptr) budget_->Leave(*this);
}

void BodyReservation::Declare(std::int64_t length) {
  if (budget_ == nullptr) return;
  const std::lock_guard lock(budget_->mutex_);
  // Before the first byte only: what it already holds is counted as it was.
  if (held_ == 0) declaredLarge_ = length > budget_->rules_.receiptBody;
}

void BodyReservation::Complete() {
  if (budget_ == nullptr) return;
  const std::lock_guard lock(budget_->mutex_);
  complete_ = true;
}

bool BodyReservation::Grow(std::int64_t bytes) { return budget_ == nullptr || budget_->Grow(*this, bytes); }

}  // namespace pavix::net
