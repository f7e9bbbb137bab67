#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <vector>

namespace pavix::net {

class StopSignal;
class BodyReservation;

// Whether a sender is slow: `bytes` in `age` is below `bytesPerSecond` on
// average, and `grace` has passed (the first moments of any connection are
// too short to judge).
struct SlowSenderRule {
  std::chrono::milliseconds grace{3000};
  std::int64_t bytesPerSecond = 1024;

  bool Slow(std::int64_t bytes, std::chrono::steady_clock::duration age) const;
};

struct BodyBudgetRules {
  std::int64_t largeBodies = 0;     // what bodies larger than receiptBody hold together
  std::int64_t receiptReserve = 0;  // on top, for the bodies up to receiptBody only
  std::int64_t receiptBody = 0;
  SlowSenderRule slow;
};

// The bytes of request bodies that the server holds at once, from the first
// byte read until the answer is written. What a handler makes of a body (a
// JSON tree costs many times its text) is in memory for as long, so the
// budget also bounds that; a request that finds no room waits a while and
// is then refused. Each body holds what has arrived of it, not what it
// declares: a large body sent slowly costs only what it has sent so far.
// Large bodies that together outgrow the room do not wait on one another:
// the oldest goes on, and the youngest are refused to make its room.
class BodyBudget {
 public:
  explicit BodyBudget(BodyBudgetRules rules) : rules_(rules) {}
  BodyBudget(const BodyBudget&) = delete;
  BodyBudget& operator=(const BodyBudget&) = delete;

  // Has every waiter look at its stop signal again: for after raising them.
  void Interrupt();
  std::int64_t Held() const;

 private:
  friend class BodyReservation;
  bool IsLarge(const BodyReservation& reservation, std::int64_t held) const;
  bool Fits(const BodyReservation& reservation, std::int64_t bytes) const;
  bool CouldEverFit(std::int64_t total) const;
  void Add(BodyReservation& reservation, std::int64_t bytes);
  void CloseSlowSenders(const BodyReservation& waiter, std::int64_t bytes);
  void MakeWayForTheOldest(const BodyReservation& waiter, std::int64_t bytes);
  bool Grow(BodyReservation& reservation, std::int64_t bytes);
  void Leave(BodyReservation& reservation);

  mutable std::mutex mutex_;
  std::condition_variable given_;
  const BodyBudgetRules rules_;
  std::int64_t held_ = 0;
  std::int64_t heldByLarge_ = 0;  // by bodies beyond rules_.receiptBody
  std::int64_t givenSinceTrim_ = 0;
  std::vector<BodyReservation*> reservations_;
};

// One request's share of a budget, given back when it dies. Without a
// budget every request is admitted. While it lasts, the budget may raise
// `stop` to close a slow sender's connection and take its share back.
class BodyReservation {
 public:
  BodyReservation(BodyBudget* budget, std::chrono::milliseconds wait, StopSignal* stop);
  ~BodyReservation();
  BodyReservation(const BodyReservation&) = delete;
  BodyReservation& operator=(const BodyReservation&) = delete;

  // Room for `bytes` more, that have arrived, waiting for it up to `wait`
  // and closing slow senders to make it; false when the budget has none by
  // then, when they could never fit, or when `stop` is raised.
  bool Grow(std::int64_t bytes);
  // The body's declared length, before its first byte: one that declares
  // more than a receipt counts as large from that byte on, so that many
  // large bodies just begun never take the room kept for receipts.
  void Declare(std::int64_t length);
  // The whole body is in and its request is being answered: however long
  // the answer takes (a printer that is slow to take the job), it is no
  // slow sender to be closed, or its answer would be lost.
  void Complete();

 private:
  friend class BodyBudget;
  BodyBudget* budget_;
  std::chrono::milliseconds wait_;
  StopSignal* stop_;
  const std::chrono::steady_clock::time_point started_;
  std::int64_t held_ = 0;  // under the budget's mutex
  bool closed_ = false;    // told to end by the budget; under its mutex
  bool complete_ = false;  // under the budget's mutex
  bool declaredLarge_ = false;
};

}  // namespace pavix::net
