#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace pavix::net {

class StopSignal;

// The bytes of request bodies that the server holds at once, from the first
// byte read until the answer is written. What a handler makes of a body (a
// JSON tree costs many times its text) is in memory for as long, so the
// budget also bounds that; a request that finds no room waits a while and
// is then refused.
class BodyBudget {
 public:
  explicit BodyBudget(std::int64_t capacity) : capacity_(capacity) {}
  BodyBudget(const BodyBudget&) = delete;
  BodyBudget& operator=(const BodyBudget&) = delete;

  // Takes `bytes`, waiting up to `wait` for them to be given back by other
  // requests; false when they are not by then, when they could never fit or
  // when `stop` is raised (see Interrupt).
  bool Take(std::int64_t bytes, std::chrono::milliseconds wait, const StopSignal* stop);
  // Gives `bytes` back. After every megabyte or so of bodies, the memory
  // that their requests freed goes back to the system.
  void Give(std::int64_t bytes);
  // Has every waiter look at its stop signal again: for after raising them.
  void Interrupt();
  std::int64_t Held() const;

 private:
  mutable std::mutex mutex_;
  std::condition_variable given_;
  const std::int64_t capacity_;
  std::int64_t held_ = 0;
  std::int64_t givenSinceTrim_ = 0;
};

// One request's share of a budget, given back when it dies. Without a
// budget every request is admitted.
class BodyReservation {
 public:
  BodyReservation(BodyBudget* budget, std::chrono::milliseconds wait, const StopSignal* stop)
      : budget_(budget), wait_(wait), stop_(stop) {}
  ~BodyReservation();
  BodyReservation(const BodyReservation&) = delete;
  BodyReservation& operator=(const BodyReservation&) = delete;

  // Room for `bytes` more; false when the budget has none.
  bool Grow(std::int64_t bytes);

 private:
  BodyBudget* budget_;
  std::chrono::milliseconds wait_;
  const StopSignal* stop_;
  std::int64_t held_ = 0;
};

}  // namespace pavix::net
