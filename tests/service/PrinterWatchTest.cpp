// The printer watch against the recording spooler, which reads winspool's
// PRINTER_INFO_2 bits as the Windows back-end does: one log line per change,
// none while the state stays, a stop that does not wait out the interval,
// and the controller starting and ending the watch with the service.
#include "PrinterWatch.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "CodePage.h"
#include "EventLoopDispatcher.h"
#include "RecordingSpooler.h"
#include "TestSupport.h"
#include "WebSocketTestUi.h"
#include "WinspoolJobStatus.h"
#include "uCommon.h"
#include "uPrinter.h"

namespace pavix {
namespace {

using namespace std::chrono_literals;
using namespace platform::winspool;
using platform::PrinterState;

constexpr std::chrono::milliseconds kInterval{10};

// Holds everything a watch needs and collects what it reports. The watch reaches `lines` and
// `changes` only through posts to `ui`, so they change only while a test serves or pumps `ui`.
struct WatchFixture {
  platform::RecordingSpooler spooler;
  platform::EventLoopDispatcher ui;
  // Each reported line is turned from the system code page into UTF-8, so it can be compared with
  // the literals in the tests.
  std::vector<std::string> lines;  // UTF-8
  int changes = 0;

  // The callbacks capture `this`, so the fixture must outlive every watch made here. The default
  // 10 ms interval keeps the looks coming fast enough for the 5 s limits.
  std::unique_ptr<PrinterWatch> Watch(std::chrono::milliseconds interval = kInterval) {
    return std::make_unique<PrinterWatch>(
        ui, spooler, "Receipt", [this](const std::string& line) { lines.push_back(platform::SystemToUtf8(line)); },
        [this] { ++changes; }, interval);
  }
  // Waits until the spooler was asked `more` more times (the watch looked),
  // then runs what it posted meanwhile.
  bool Looked(int more) {
    // The target is the current count plus `more`, so only new looks count. The method returns
    // false if they do not come within 5 s.
    if (!spooler.WaitForStateQuestions(spooler.StateQuestions() + more, 5s)) return false;
    // Runs the watch's pending posts, so a line sent by one of those looks is already in `lines`
    // for the checks that follow.
    ui.ProcessPending();
    return true;
  }
};

TEST(PrinterWatchTest, LogsEachChangeOnceAndNothingWhileTheStateStays) {
  WatchFixture f;
  // Zero status and zero attributes read as Ready.
  f.spooler.SetPrinterInfo(0);
  auto watch = f.Watch();
  // The first report raises `changes` to 1. The checks that follow rely on the watch having looked
  // once already.
  ASSERT_TRUE(test::ServeUntil(
      f.ui, [&] { return f.changes == 1; }, 5s));
  EXPECT_EQ(watch->State(), PrinterState::Ready);
  EXPECT_TRUE(f.lines.empty()) << "a printer that is fine at the start is not worth a line";

  // Pairs the PRINTER_INFO_2 status and attribute bits with the state and the log line they must
  // produce.
  struct Step {
    std::uint32_t status;
    std::uint32_t attributes;
    PrinterState state;
    std::string line;
  };
  // Each step's state differs from the one before it, so every step must yield exactly one line.
  // The door-open step also sets the error bit, yet it must read DoorOpen and not Error. The
  // offline step sets the attribute, not a status bit.
  const std::vector<Step> steps = {
      {kPrinterPaperOut, 0, PrinterState::OutOfPaper, "打印机【Receipt】：缺纸"},
      {0, 0, PrinterState::Ready, "打印机【Receipt】：已恢复正常"},
      {0, kPrinterAttributeWorkOffline, PrinterState::Offline, "打印机【Receipt】：脱机"},
      {kPrinterPaused, 0, PrinterState::Paused, "打印机【Receipt】：已暂停"},
      {kPrinterDoorOpen | kPrinterError, 0, PrinterState::DoorOpen, "打印机【Receipt】：舱门或机盖未关"},
      {kPrinterPaperJam, 0, PrinterState::Error, "打印机【Receipt】：故障"},
      {kPrinterServerUnknown, 0, PrinterState::Unknown, "打印机【Receipt】：状态未知"},
  };
  for (const Step& step : steps) {
    // Clearing first means the check below sees only the line caused by this step.
    f.lines.clear();
    f.spooler.SetPrinterInfo(step.status, step.attributes);
    ASSERT_TRUE(test::ServeUntil(
        f.ui, [&] { return !f.lines.empty(); }, 5s))
        << step.line;
    EXPECT_EQ(f.lines, std::vector<std::string>{step.line});
    EXPECT_EQ(watch->State(), step.state) << step.line;
    // Many more looks at the same state say nothing more.
    ASSERT_TRUE(f.Looked(10));
    // After ten more looks at the unchanged state, still only the one line.
    EXPECT_EQ(f.lines, std::vector<std::string>{step.line});
  }
}

TEST(PrinterWatchTest, TroubleAtTheStartIsLoggedAndAnUntoldStateIsNot) {
  {
    WatchFixture f;
    // Here offline comes from the status bit, whereas the step in the test above used the
    // work-offline attribute. Both must give the same line.
    f.spooler.SetPrinterInfo(kPrinterOffline);
    auto watch = f.Watch();
    ASSERT_TRUE(test::ServeUntil(
        f.ui, [&] { return f.changes == 1; }, 5s));
    EXPECT_EQ(f.lines, std::vector<std::string>{"打印机【Receipt】：脱机"});
  }
  {
    // No printer info is set. The first report is Unknown, and unlike the later change to Unknown
    // above, it logs nothing.
    WatchFixture f;  // the spooler cannot tell
    auto watch = f.Watch();
    ASSERT_TRUE(test::ServeUntil(
        f.ui, [&] { return f.changes == 1; }, 5s));
    EXPECT_EQ(watch->State(), PrinterState::Unknown);
    EXPECT_TRUE(f.lines.empty());
  }
}

// A state seen at one look only (a printer being dialled as a job starts) is no change.
TEST(PrinterWatchTest, AStateMustLastTwoLooksToCount) {
  WatchFixture f;
  f.spooler.SetPrinterInfo(0);
  // A 300 ms interval leaves time to put the state back before the next look.
  auto watch = f.Watch(300ms);
  ASSERT_TRUE(test::ServeUntil(
      f.ui, [&] { return f.changes == 1; }, 5s));
  const int asked = f.spooler.StateQuestions();
  f.spooler.SetPrinterInfo(kPrinterOffline);
  // One more question means the watch has seen Offline at exactly one look.
  ASSERT_TRUE(f.spooler.WaitForStateQuestions(asked + 1, 5s));
  f.spooler.SetPrinterInfo(0);  // well before the next look
  // Three later looks all see Ready. Offline lasted a single look, so `changes` stays at the one
  // from the start.
  ASSERT_TRUE(f.Looked(3));
  EXPECT_EQ(f.changes, 1);
  EXPECT_TRUE(f.lines.empty());
  EXPECT_EQ(watch->State(), PrinterState::Ready);
}

TEST(PrinterWatchTest, AStopEndsTheWaitAtOnce) {
  WatchFixture f;
  // With an hour's interval, the reset below can return within a second only if the stop cuts the
  // wait short.
  auto watch = f.Watch(1h);
  const auto before = std::chrono::steady_clock::now();
  watch.reset();
  EXPECT_LT(std::chrono::steady_clock::now() - before, 1s);
  // No questions at all shows the reset came while the watch was still waiting before its first
  // look.
  EXPECT_EQ(f.spooler.StateQuestions(), 0) << "the first look waits one interval too";
}

// A UI thread that has gone: every post is refused, as at the program's end.
class ClosedDispatcher final : public platform::IUiDispatcher {
 public:
  bool IsUiThread() const override { return false; }
  void RunAndWait(std::function<void()>) override { throw platform::DispatcherClosedError(); }
  // Counts and signals the attempt before refusing it, so the test can see that the watch tried to
  // report.
  void Post(std::function<void()>) override {
    {
      // The lock guards `posts_`, which WaitForPost reads on the test's thread while the watch
      // posts from its own.
      const std::lock_guard lock(mutex_);
      ++posts_;
    }
    posted_.notify_all();
    throw platform::DispatcherClosedError();
  }
  // Routed through Post, so top-level posts are counted and refused too.
  void PostAtTopLevel(std::function<void()> work) override { Post(std::move(work)); }
  bool ProcessPending() override { return false; }
  void ServeUntil(const std::function<bool()>&) override {}
  // The predicate also catches a post made before the wait began.
  bool WaitForPost(std::chrono::milliseconds limit) {
    std::unique_lock lock(mutex_);
    return posted_.wait_for(lock, limit, [this] { return posts_ > 0; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable posted_;
  int posts_ = 0;
};

TEST(PrinterWatchTest, AChangeSeenAfterTheUiThreadHasGoneEndsTheWatchQuietly) {
  platform::RecordingSpooler spooler;
  // Paper out at the start is trouble, so the watch's first report must try to post.
  spooler.SetPrinterInfo(kPrinterPaperOut);
  ClosedDispatcher ui;
  auto watch = std::make_unique<PrinterWatch>(
      ui, spooler, "Receipt", [](const std::string&) {}, [] {}, kInterval);
  ASSERT_TRUE(ui.WaitForPost(5s)) << "the watch never reported the paper";
  const auto before = std::chrono::steady_clock::now();
  // After a refused post, destroying the watch must still finish within a second.
  watch.reset();
  EXPECT_LT(std::chrono::steady_clock::now() - before, 1s);
}

// Serves nothing: the controller's side is what is tested.
class IdleChannel final : public TPrinterbase {
 public:
  IdleChannel(LogFunction log, platform::IUiDispatcher& ui) : TPrinterbase(std::move(log), ui) {}
  // Ends the thread before the object is torn down, since Execute runs on it.
  ~IdleChannel() override { TerminateAndWait(); }
  void StartChannel() override {}
  void StopChannel() override {}

 protected:
  // Does no channel work, only loops until told to stop.
  void Execute() override {
    while (!Terminated()) SleepUnlessTerminated(std::chrono::hours(1));
  }
};

TEST(PrinterWatchTest, TheControllerWatchesTheConfiguredPrinterWhileServing) {
  test::FreshSettingsStore store;
  WatchFixture f;
  f.spooler.SetPrinterInfo(kPrinterPaperOut);
  NameValueList settings;
  settings.Add("PrinterType", "2");
  settings.Add("PrinterName", "Receipt");
  settings.Add("LocalPort", "0");
  ASSERT_TRUE(WriteSettings(settings));
  TPrinterAdpater controller(TPrinterAdpater::ChannelFactory{nullptr,
                                                             [&](LogFunction log) -> std::unique_ptr<TPrinterbase> {
                                                               return MakeStarted<IdleChannel>(std::move(log), f.ui);
                                                             }},
                             f.ui, f.spooler, 20ms, kInterval);
  // Converts lines to UTF-8 as the fixture does, so they compare with the same literals.
  controller.LogCallback = [&](const std::string& line) { f.lines.push_back(platform::SystemToUtf8(line)); };
  int printerChanges = 0;
  int statusChanges = 0;
  controller.OnPrinterStateChanged = [&] { ++printerChanges; };
  controller.OnStatusChanged = [&] { ++statusChanges; };
  controller.StartService();
  ASSERT_EQ(controller.State(), TPrinterAdpater::ServiceState::Serving);
  ASSERT_TRUE(test::ServeUntil(
      f.ui, [&] { return printerChanges == 1; }, 5s));
  EXPECT_EQ(controller.PrinterState(), PrinterState::OutOfPaper);
  EXPECT_EQ(f.lines.back(), "打印机【Receipt】：缺纸");
  // The first status change comes from the service starting, the second from the printer's report.
  EXPECT_EQ(statusChanges, 2) << "the start, then the printer";

  controller.StopService();
  // Once stopped, the controller reports no printer state at all.
  EXPECT_FALSE(controller.PrinterState().has_value());
  const int asked = f.spooler.StateQuestions();
  f.spooler.SetPrinterInfo(0);
  // The predicate is never true, so this pumps the UI for the full 100 ms, about ten intervals,
  // giving any watch still running time to ask.
  test::ServeUntil(
      f.ui, [] { return false; }, 100ms);
  EXPECT_EQ(f.spooler.StateQuestions(), asked) << "a stopped service watches no printer";
  // The state was changed back to Ready, yet no further change was reported.
  EXPECT_EQ(printerChanges, 1);
}

}  // namespace
}  // namespace pavix
