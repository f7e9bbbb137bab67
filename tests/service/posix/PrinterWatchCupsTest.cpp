// The printer watch against a private CUPS scheduler with a raw queue that
// ends at a socket printer on loopback, at the product's own interval.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "CodePage.h"
#include "CupsSandbox.h"
#include "EventLoopDispatcher.h"
#include "PrinterWatch.h"
#include "Spooler.h"
#include "WebSocketTestUi.h"

namespace pavix {
namespace {

using namespace std::chrono_literals;
using platform::PrinterState;

// Two looks at the product's interval, and the scheduler's answers.
constexpr auto kFewSeconds = 8s;

struct WatchedQueue {
  test::SocketPrinter printer;
  test::CupsSandbox cups;
  const std::unique_ptr<platform::ISpooler> spooler = platform::MakeSystemSpooler();
  platform::EventLoopDispatcher ui;
  std::vector<std::string> lines;  // UTF-8
  int changes = 0;
  std::unique_ptr<PrinterWatch> watch;

  bool Start() {
    if (!cups.Running() || !cups.AddRawQueue("Receipt", printer.DeviceUri())) return false;
    watch = std::make_unique<PrinterWatch>(
        ui, *spooler, "Receipt", [this](const std::string& line) { lines.push_back(platform::SystemToUtf8(line)); },
        [this] { ++changes; });
    return test::ServeUntil(
        ui, [&] { return changes == 1; }, kFewSeconds);
  }
  bool LineWithin(std::chrono::milliseconds limit) {
    const std::size_t before = lines.size();
    return test::ServeUntil(
        ui, [&] { return lines.size() > before; }, limit);
  }
};

TEST(PrinterWatchCupsTest, DisableAndEnableEachGiveOneLine) {
  WatchedQueue q;
  ASSERT_TRUE(q.Start());
  EXPECT_EQ(q.watch->State(), PrinterState::Ready);
  EXPECT_TRUE(q.lines.empty());

  ASSERT_TRUE(q.cups.Disable("Receipt"));
  ASSERT_TRUE(q.LineWithin(kFewSeconds));
  EXPECT_EQ(q.lines, std::vector<std::string>{"打印机【Receipt】：已暂停"});
  EXPECT_EQ(q.watch->State(), PrinterState::Paused);

  ASSERT_TRUE(q.cups.Enable("Receipt"));
  ASSERT_TRUE(q.LineWithin(kFewSeconds));
  EXPECT_EQ(q.lines.back(), "打印机【Receipt】：已恢复正常");

  // Several more looks at the same state: nothing more.
  EXPECT_FALSE(q.LineWithin(5s));
  EXPECT_EQ(q.lines.size(), 2U);
  EXPECT_EQ(q.changes, 3);
}

// CUPS asks a raw queue's printer nothing while it has no job: switched off,
// it still looks ready. Once a job is sent to it, the scheduler finds it
// unreachable, and the watch says so then.
TEST(PrinterWatchCupsTest, APrinterSwitchedOffIsSeenOnlyWhenAJobIsSentToIt) {
  WatchedQueue q;
  ASSERT_TRUE(q.Start());
  q.printer.SwitchOff();
  EXPECT_FALSE(q.LineWithin(5s));
  EXPECT_EQ(q.watch->State(), PrinterState::Ready);

  const std::vector<std::vector<std::uint8_t>> ticket{{0x1B, 0x40, 'o', 'k', 0x0A}};
  q.spooler->Submit("Receipt", platform::RawDocument{"ticket", "RAW", ticket});
  ASSERT_TRUE(q.LineWithin(15s));
  EXPECT_EQ(q.lines, std::vector<std::string>{"打印机【Receipt】：脱机"});

  q.printer.SwitchOn();
  EXPECT_EQ(q.printer.WaitForJobs(1, 60s).size(), 1U);
  ASSERT_TRUE(q.LineWithin(kFewSeconds));
  EXPECT_EQ(q.lines.back(), "打印机【Receipt】：已恢复正常");
}

}  // namespace
}  // namespace pavix
