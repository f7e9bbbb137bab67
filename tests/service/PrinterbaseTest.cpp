// The channel base: log lines cross to the UI thread once each and in order,
// and a channel's thread ends when the channel dies.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "EventLoopDispatcher.h"
#include "IPrinter.h"
#include "uTexts.h"

namespace pavix {
namespace {

class IdleChannel final : public TPrinterbase {
 public:
  IdleChannel(LogFunction log, platform::IUiDispatcher& ui, std::chrono::milliseconds interval)
      : TPrinterbase(std::move(log), ui), interval_(interval) {}
  ~IdleChannel() override { TerminateAndWait(); }
  void StartChannel() override {}
  void StopChannel() override {}
  std::atomic<int> loops{0};

 protected:
  void Execute() override {
    while (!Terminated()) {
      ++loops;
      SleepUnlessTerminated(interval_);
    }
  }

 private:
  std::chrono::milliseconds interval_;
};

class PrinterbaseTest : public ::testing::Test {
 protected:
  std::unique_ptr<IdleChannel> MakeChannel(std::chrono::milliseconds interval = std::chrono::hours(1)) {
    return MakeStarted<IdleChannel>(
        [this](const std::string& line) {
          EXPECT_TRUE(ui_.IsUiThread());
          lines_.push_back(line);
        },
        ui_, interval);
  }

  platform::EventLoopDispatcher ui_;
  std::vector<std::string> lines_;  // touched on the UI thread only
};

TEST_F(PrinterbaseTest, LogOnTheUiThreadAppendsBeforeItReturns) {
  auto channel = MakeChannel();
  channel->Log("one");
  EXPECT_EQ(lines_, (std::vector<std::string>{"one"}));
}

TEST_F(PrinterbaseTest, ThreadsLoggingAtOnceDeliverEachLineOnceInTheirOwnOrder) {
  auto channel = MakeChannel();
  constexpr int kThreads = 8;
  constexpr int kLines = 50;
  // Not a std::barrier: MinGW's waits on atomics can lose a wake-up.
  std::promise<void> go;
  const std::shared_future<void> start = go.get_future().share();
  std::atomic<int> finished{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      start.wait();
      for (int i = 0; i < kLines; ++i) channel->Log(std::to_string(t) + ":" + std::to_string(i));
      ++finished;
      ui_.Post([] {});
    });
  }
  go.set_value();
  ui_.ServeUntil([&] { return finished == kThreads; });
  for (auto& thread : threads) thread.join();
  ASSERT_EQ(lines_.size(), static_cast<std::size_t>(kThreads * kLines));
  std::vector<int> next(kThreads, 0);
  for (const std::string& line : lines_) {
    const int t = std::stoi(line.substr(0, line.find(':')));
    EXPECT_EQ(line, std::to_string(t) + ":" + std::to_string(next[t]++));
  }
}

TEST_F(PrinterbaseTest, DestroyingASleepingChannelEndsItsLoopAtOnce) {
  // With an hour between passes, only a wake-up on termination lets the
  // destructor return this soon; a destructor that never returns fails by
  // the test program's time-out.
  auto channel = MakeChannel(std::chrono::hours(1));
  while (channel->loops == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  const auto started = std::chrono::steady_clock::now();
  channel.reset();
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(2));
}

TEST_F(PrinterbaseTest, AStuckLogHoldsAThreadForTheBoundOnlyAndCountsTheLinesItCannotTake) {
  using Clock = std::chrono::steady_clock;
  struct Case {
    const char* what;
    bool stuckInsideALine;  // else the UI thread serves nothing at all for a while
  };
  for (const Case c : {Case{"a UI thread that does not serve", false}, Case{"a line that does not finish", true}}) {
    lines_.clear();
    std::promise<void> phaseOne;
    std::shared_future<void> phaseOneDone = phaseOne.get_future().share();
    const std::string leftOutPrefix = texts::ToSystemCodePage(texts::kLogLinesNotShownPrefix);
    std::promise<void> moved;  // the count is out: the log moves again
    std::future<void> movedSeen = moved.get_future();
    auto channel = MakeStarted<IdleChannel>(
        [&](const std::string& line) {
          lines_.push_back(line);
          if (line.starts_with(leftOutPrefix)) moved.set_value();
          // A pipe nobody reads: the write returns once the worker has gone on.
          if (c.stuckInsideALine && line == "first") phaseOneDone.wait_for(std::chrono::seconds(10));
        },
        ui_, std::chrono::hours(1));
    const int kMore = static_cast<int>(kLogLinesWaiting) + 4;
    Clock::duration firstTook{};
    Clock::duration restTook{};
    std::atomic<bool> finished{false};
    std::thread worker([&] {
      const auto started = Clock::now();
      channel->Log("first");
      firstTook = Clock::now() - started;
      for (int i = 0; i < kMore; ++i) channel->Log(std::to_string(i));
      restTook = Clock::now() - started - firstTook;
      phaseOne.set_value();
      movedSeen.wait_for(std::chrono::seconds(10));
      channel->Log("after");
      finished = true;
      ui_.Post([] {});
    });
    if (!c.stuckInsideALine) {
      ASSERT_EQ(phaseOneDone.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    }
    ui_.ServeUntil([&] { return finished && !lines_.empty() && lines_.back() == "after"; });
    worker.join();

    EXPECT_GE(firstTook, kLogShowWait * 9 / 10) << c.what;
    EXPECT_LT(firstTook, kLogShowWait + std::chrono::seconds(2)) << c.what;
    EXPECT_LT(restTook, kLogShowWait / 2) << c.what << ": the later lines must not wait for a stuck log";
    // While "first" is being shown it no longer takes a place in the queue.
    const int taken = static_cast<int>(kLogLinesWaiting) - (c.stuckInsideALine ? 0 : 1);
    std::vector<std::string> expected{"first"};
    for (int i = 0; i < taken; ++i) expected.push_back(std::to_string(i));
    expected.push_back(leftOutPrefix + std::to_string(kMore - taken));
    expected.push_back("after");
    EXPECT_EQ(lines_, expected) << c.what;
  }
}

// Windows' pump runs everything queued, also what was queued while it ran.
class DrainingDispatcher final : public platform::IUiDispatcher {
 public:
  bool IsUiThread() const override { return inner_.IsUiThread(); }
  void RunAndWait(std::function<void()> work) override { inner_.RunAndWait(std::move(work)); }
  void Post(std::function<void()> work) override { inner_.Post(std::move(work)); }
  void PostAtTopLevel(std::function<void()> work) override { inner_.PostAtTopLevel(std::move(work)); }
  bool ProcessPending() override {
    bool ran = false;
    while (inner_.ProcessPending()) ran = true;
    return ran;
  }
  void ServeUntil(const std::function<bool()>& done) override { inner_.ServeUntil(done); }

 private:
  platform::EventLoopDispatcher inner_;
};

TEST(PrinterbaseLog, ALineThatPumpsTheQueueNeverNestsTheShowingOfTheNext) {
  DrainingDispatcher ui;
  std::vector<std::string> lines;
  int depth = 0;
  int deepest = 0;
  // As the window's AddLog: append, then pump the queue.
  auto channel = MakeStarted<IdleChannel>(
      [&](const std::string& line) {
        deepest = std::max(deepest, ++depth);
        lines.push_back(line);
        ui.ProcessPending();
        --depth;
      },
      ui, std::chrono::hours(1));
  constexpr int kLines = 300;
  std::atomic<bool> finished{false};
  std::thread worker([&] {
    for (int i = 0; i < kLines; ++i) channel->Log(std::to_string(i));
    finished = true;
    ui.Post([] {});
  });
  ui.ServeUntil([&] { return finished && lines.size() == kLines; });
  worker.join();
  EXPECT_EQ(deepest, 1);
  ASSERT_EQ(lines.size(), static_cast<std::size_t>(kLines));
  for (int i = 0; i < kLines; ++i) EXPECT_EQ(lines[i], std::to_string(i));
}

}  // namespace
}  // namespace pavix
