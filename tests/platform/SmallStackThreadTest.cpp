#include "SmallStackThread.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <chrono>
#include <thread>

namespace pavix::platform {
namespace {

using namespace std::chrono_literals;

// Long enough that a thread not joined would still be running when checked.
void SlowlySet(std::atomic<bool>& done) {
  std::this_thread::sleep_for(50ms);
  done = true;
}

TEST(SmallStackThread, EveryWayOfLettingGoJoinsTheThreadItHeld) {
  {
    std::atomic<bool> done{false};
    {
      SmallStackThread thread([&] { SlowlySet(done); });
    }
    EXPECT_TRUE(done) << "destruction";
  }
  {
    std::atomic<bool> done{false};
    SmallStackThread thread([&] { SlowlySet(done); });
    ASSERT_TRUE(thread.Joinable());
    thread.Join();
    EXPECT_TRUE(done) << "Join";
    EXPECT_FALSE(thread.Joinable());
    thread.Join();  // again: nothing to do
  }
  {
    std::atomic<bool> first{false};
    std::atomic<bool> second{false};
    SmallStackThread thread([&] { SlowlySet(first); });
    thread = SmallStackThread([&] { SlowlySet(second); });
    EXPECT_TRUE(first) << "move assignment joins the thread it replaces";
    EXPECT_TRUE(thread.Joinable());
    thread.Join();
    EXPECT_TRUE(second);
  }
}

TEST(SmallStackThread, MovingHandsOverTheThreadOnce) {
  std::atomic<bool> done{false};
  SmallStackThread from([&] { SlowlySet(done); });
  SmallStackThread to(std::move(from));
  EXPECT_FALSE(from.Joinable());  // NOLINT(bugprone-use-after-move): the moved-from state is what is checked
  EXPECT_TRUE(to.Joinable());
  from = SmallStackThread();  // holds nothing: joins nothing, waits for nothing
  EXPECT_TRUE(to.Joinable());
  SmallStackThread& same = to;
  to = std::move(same);  // a self-move must neither join nor drop the thread
  EXPECT_TRUE(to.Joinable());
  to.Join();
  EXPECT_TRUE(done);
  EXPECT_FALSE(SmallStackThread().Joinable());
}

// The work it is sized for fits: most of the promised stack in one frame.
TEST(SmallStackThread, TheBodyHasTheStackItIsSizedFor) {
  std::atomic<std::size_t> sum{0};
  SmallStackThread thread([&] {
    std::array<volatile unsigned char, SmallStackThread::kStackBytes * 3 / 4> buffer{};
    for (std::size_t i = 0; i < buffer.size(); i += 4096) buffer[i] = 1;
    std::size_t total = 0;
    for (std::size_t i = 0; i < buffer.size(); i += 4096) total += buffer[i];
    sum = total;
  });
  thread.Join();
  EXPECT_EQ(sum, (SmallStackThread::kStackBytes * 3 / 4 + 4095) / 4096);
}

}  // namespace
}  // namespace pavix::platform
