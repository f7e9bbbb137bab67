// Every thread of ours ends at a std::stop_token, and most wait for it in a
// std::condition_variable_any, which registers a stop callback for the wait.
// When the waiting thread leaves while the stopping thread is still running
// that callback, the callback's destructor must wait for the run to end and
// then go on. A wake-up lost there hangs the ending thread and whoever joins
// it: MinGW's standard library loses it unless it is built to use the
// system's semaphores.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <stop_token>
#include <thread>

namespace pavix {
namespace {

// Busy on purpose, here and in the loops below: the race lasts microseconds,
// and a thread put to sleep would step out of it.
void BusyFor(std::chrono::microseconds time) {
  const auto end = std::chrono::steady_clock::now() + time;
  while (std::chrono::steady_clock::now() < end) {
  }
}

TEST(StopCallbackTest, ACallbackLeftWhileAnotherThreadRunsItIsWaitedForAndTheOwnerGoesOn) {
  constexpr int kRounds = 2000;
  std::atomic<int> runs{0};
  for (int round = 0; round < kRounds; ++round) {
    std::stop_source source;
    std::atomic<bool> registered{false};
    // From no time to 0.2 ms: the run ends before, during and after the
    // destructor's own short spin, which hides the flaw.
    const std::chrono::microseconds runFor(round % 200);
    std::thread owner([&] {
      std::stop_callback callback(source.get_token(), [&] {
        BusyFor(runFor);
        ++runs;
      });
      registered = true;
      // Leaves as soon as the stop begins, mostly while the callback runs.
      while (!source.stop_requested()) {
      }
    });
    while (!registered) {
    }
    source.request_stop();
    owner.join();  // a lost wake-up hangs here, until the test's time-out
  }
  EXPECT_EQ(runs, kRounds);
}

}  // namespace
}  // namespace pavix
