// The watchdog vouches for the UI thread: pings while it serves its queue,
// none while it is stuck, and no pile of them waiting when it comes back.
#include "WatchdogPinger.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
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

// The UI queue of the thread that makes it, telling when work was posted to
// it: proof that the pinger ran before a test says that nothing was sent.
class PostCountingDispatcher final : public platform::IUiDispatcher {
 public:
  bool IsUiThread() const override { return queue_.IsUiThread(); }
  void RunAndWait(std::function<void()> work) override { queue_.RunAndWait(std::move(work)); }
  void Post(std::function<void()> work) override {
    queue_.Post(std::move(work));
    Counted();
  }
  void PostAtTopLevel(std::function<void()> work) override {
    queue_.PostAtTopLevel(std::move(work));
    Counted();
  }
  bool ProcessPending() override { return queue_.ProcessPending(); }
  void ServeUntil(const std::function<bool()>& done) override { queue_.ServeUntil(done); }

  bool WaitForPosts(int count, std::chrono::milliseconds limit) {
    std::unique_lock lock(mutex_);
    return posted_.wait_for(lock, limit, [&] { return posts_ >= count; });
  }

 private:
  void Counted() {
    {
      const std::lock_guard lock(mutex_);
      ++posts_;
    }
    posted_.notify_all();
  }

  platform::EventLoopDispatcher queue_;
  std::mutex mutex_;
  std::condition_variable posted_;
  int posts_ = 0;
};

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
  PostCountingDispatcher ui;
  platform::RecordingServiceNotifier manager(40ms);
  WatchdogPinger pinger(ui, manager);
  ASSERT_TRUE(ui.WaitForPosts(1, 5s)) << "the pinger queued no ping";
  std::this_thread::sleep_for(300ms);  // the UI thread (this one) serves nothing for several periods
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
  PostCountingDispatcher ui;
  platform::RecordingServiceNotifier manager(20ms);
  {
    WatchdogPinger pinger(ui, manager);
    ASSERT_TRUE(ui.WaitForPosts(1, 5s)) << "the pinger queued no ping";
  }
  ui.ProcessPending();
  EXPECT_EQ(manager.Count("WATCHDOG=1"), 0u);
}

}  // namespace
}  // namespace pavix
