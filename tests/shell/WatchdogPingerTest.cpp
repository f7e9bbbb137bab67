// The watchdog vouches for the UI thread: pings while it serves its queue,
// none while it is stuck, and no pile of them waiting when it comes back.
#include "WatchdogPinger.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "EventLoopDispatcher.h"
#include "RecordingServiceNotifier.h"

namespace pavix {
namespace {

using namespace std::chrono_literals;

void ServeFor(platform::EventLoopDispatcher& ui, std::chrono::milliseconds time) {
  const auto end = std::chrono::steady_clock::now() + time;
  std::jthread waker([&ui, time] {
    std::this_thread::sleep_for(time);
    ui.Post([] {});
  });
  ui.ServeUntil([end] { return std::chrono::steady_clock::now() >= end; });
}

TEST(WatchdogPinger, PingsAtHalfTheIntervalWhileTheUiThreadServes) {
  platform::EventLoopDispatcher ui;
  platform::RecordingServiceNotifier manager(100ms);
  WatchdogPinger pinger(ui, manager);
  ServeFor(ui, 520ms);
  // Every 50 ms: about ten; a loaded machine may lose a few, never all.
  EXPECT_GE(manager.Count("WATCHDOG=1"), 6u);
  EXPECT_LE(manager.Count("WATCHDOG=1"), 12u);
}

TEST(WatchdogPinger, AStuckUiThreadSendsNothingAndCatchesUpWithOnePing) {
  platform::EventLoopDispatcher ui;
  platform::RecordingServiceNotifier manager(40ms);
  WatchdogPinger pinger(ui, manager);
  std::this_thread::sleep_for(300ms);  // the UI thread (this one) serves nothing
  EXPECT_EQ(manager.Count("WATCHDOG=1"), 0u);
  ui.ProcessPending();
  EXPECT_EQ(manager.Count("WATCHDOG=1"), 1u) << "one ping waited, not one per period";
}

TEST(WatchdogPinger, NoIntervalNoPings) {
  platform::EventLoopDispatcher ui;
  platform::RecordingServiceNotifier manager;
  {
    WatchdogPinger pinger(ui, manager);
    ServeFor(ui, 100ms);
  }
  EXPECT_TRUE(manager.States().empty());
}

TEST(WatchdogPinger, APingStillQueuedWhenThePingerEndsSendsNothing) {
  platform::EventLoopDispatcher ui;
  platform::RecordingServiceNotifier manager(20ms);
  {
    WatchdogPinger pinger(ui, manager);
    std::this_thread::sleep_for(50ms);
  }
  ui.ProcessPending();
  EXPECT_EQ(manager.Count("WATCHDOG=1"), 0u);
}

}  // namespace
}  // namespace pavix
