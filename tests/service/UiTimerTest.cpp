// The controller's retry timer: its work runs once, on the UI thread, after
// the delay; a cancel, a new schedule or the timer's end keeps work from
// running even when it is already queued.
#include "UiTimer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "EventLoopDispatcher.h"
#include "WebSocketTestUi.h"

namespace pavix {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

class UiTimerTest : public ::testing::Test {
 protected:
  // Long enough for the timer's thread to have queued work that is due.
  static void LetItQueue() { std::this_thread::sleep_for(100ms); }

  platform::EventLoopDispatcher ui;
  std::vector<int> ran;
  std::unique_ptr<UiTimer> timer = std::make_unique<UiTimer>(ui);
};

TEST_F(UiTimerTest, WorkRunsOnceOnTheUiThreadAfterTheDelay) {
  const auto scheduled = Clock::now();
  Clock::time_point ranAt;
  timer->Schedule(50ms, [&] {
    EXPECT_TRUE(ui.IsUiThread());
    ranAt = Clock::now();
    ran.push_back(1);
  });
  EXPECT_TRUE(timer->Pending());
  ASSERT_TRUE(test::ServeUntil(ui, [&] { return !ran.empty(); }));
  EXPECT_GE(ranAt - scheduled, 50ms);
  EXPECT_FALSE(timer->Pending());
  test::ServeUntil(
      ui, [] { return false; }, 200ms);
  EXPECT_EQ(ran, std::vector<int>{1});
}

TEST_F(UiTimerTest, ANewScheduleReplacesTheOldAndTheTimerCanBeUsedAgain) {
  timer->Schedule(1ms, [&] { ran.push_back(1); });
  LetItQueue();  // the first is queued already
  timer->Schedule(1ms, [&] { ran.push_back(2); });
  ASSERT_TRUE(test::ServeUntil(ui, [&] { return !ran.empty(); }));
  timer->Schedule(1ms, [&] { ran.push_back(3); });
  ASSERT_TRUE(test::ServeUntil(ui, [&] { return ran.size() >= 2; }));
  test::ServeUntil(
      ui, [] { return false; }, 100ms);
  EXPECT_EQ(ran, (std::vector<int>{2, 3}));
}

TEST_F(UiTimerTest, CancelledOrOutlivedWorkNeverRunsEvenWhenQueued) {
  timer->Schedule(1ms, [&] { ran.push_back(1); });
  LetItQueue();
  timer->Cancel();
  EXPECT_FALSE(timer->Pending());
  ui.ProcessPending();

  timer->Schedule(1ms, [&] { ran.push_back(2); });
  LetItQueue();
  timer.reset();
  ui.ProcessPending();
  EXPECT_TRUE(ran.empty());
}

TEST_F(UiTimerTest, TheEndDoesNotWaitForALongDelay) {
  timer->Schedule(1h, [&] { ran.push_back(1); });
  const auto start = Clock::now();
  timer.reset();
  EXPECT_LT(Clock::now() - start, 1s);
  EXPECT_TRUE(ran.empty());
}

}  // namespace
}  // namespace pavix
