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

  platform::EventLoopDispatcher ui_;
  std::vector<int> ran_;
  std::unique_ptr<UiTimer> timer_ = std::make_unique<UiTimer>(ui_);
};

TEST_F(UiTimerTest, WorkRunsOnceOnTheUiThreadAfterTheDelay) {
  const auto scheduled = Clock::now();
  Clock::time_point ranAt;
  timer_->Schedule(50ms, [&] {
    EXPECT_TRUE(ui_.IsUiThread());
    ranAt = Clock::now();
    ran_.push_back(1);
  });
  EXPECT_TRUE(timer_->Pending());
  ASSERT_TRUE(test::ServeUntil(ui_, [&] { return !ran_.empty(); }));
  EXPECT_GE(ranAt - scheduled, 50ms);
  EXPECT_FALSE(timer_->Pending());
  test::ServeUntil(
      ui_, [] { return false; }, 200ms);
  EXPECT_EQ(ran_, std::vector<int>{1});
}

TEST_F(UiTimerTest, ANewScheduleReplacesTheOldAndTheTimerCanBeUsedAgain) {
  timer_->Schedule(1ms, [&] { ran_.push_back(1); });
  LetItQueue();  // the first is queued already
  timer_->Schedule(1ms, [&] { ran_.push_back(2); });
  ASSERT_TRUE(test::ServeUntil(ui_, [&] { return !ran_.empty(); }));
  timer_->Schedule(1ms, [&] { ran_.push_back(3); });
  ASSERT_TRUE(test::ServeUntil(ui_, [&] { return ran_.size() >= 2; }));
  test::ServeUntil(
      ui_, [] { return false; }, 100ms);
  EXPECT_EQ(ran_, (std::vector<int>{2, 3}));
}

TEST_F(UiTimerTest, CancelledOrOutlivedWorkNeverRunsEvenWhenQueued) {
  timer_->Schedule(1ms, [&] { ran_.push_back(1); });
  LetItQueue();
  timer_->Cancel();
  EXPECT_FALSE(timer_->Pending());
  ui_.ProcessPending();

  timer_->Schedule(1ms, [&] { ran_.push_back(2); });
  LetItQueue();
  timer_.reset();
  ui_.ProcessPending();
  EXPECT_TRUE(ran_.empty());
}

TEST_F(UiTimerTest, TheEndDoesNotWaitForALongDelay) {
  timer_->Schedule(1h, [&] { ran_.push_back(1); });
  const auto start = Clock::now();
  timer_.reset();
  EXPECT_LT(Clock::now() - start, 1s);
  EXPECT_TRUE(ran_.empty());
}

}  // namespace
}  // namespace pavix
