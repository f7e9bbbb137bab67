// The line the service manager shows for each state of the controller, and
// how it follows a start that retries by itself until it serves.
#include "ServiceStatus.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "CodePage.h"
#include "EventLoopDispatcher.h"
#include "Spooler.h"
#include "TestSupport.h"
#include "uCommon.h"
#include "uPrinter.h"

namespace pavix {
namespace {

using namespace std::chrono_literals;

// A channel whose start fails with `refusal` while there is one.
class RefusingChannel final : public TPrinterbase {
 public:
  // The refusal is held by reference, so the test can change it between starts and retries and
  // each StartChannel sees the current value.
  RefusingChannel(LogFunction log, platform::IUiDispatcher& ui, std::optional<std::string>& refusal)
      : TPrinterbase(std::move(log), ui), refusal_(refusal) {}
  // The thread is stopped here, before refusal_ and the UI dispatcher it refers to can go away.
  ~RefusingChannel() override { TerminateAndWait(); }
  void StartChannel() override {
    if (refusal_) throw Exception(*refusal_);
  }
  void StopChannel() override {}

 protected:
  // The channel's thread only waits to be terminated; the tests need a channel that starts or
  // refuses, not one that works.
  void Execute() override {
    while (!Terminated()) SleepUnlessTerminated(std::chrono::hours(1));
  }

 private:
  std::optional<std::string>& refusal_;
};

// A spooler that only lists printers and reports one state for all of them; any print job throws.
class PrinterList final : public platform::ISpooler {
 public:
  std::unique_ptr<platform::ISpooledDocument> Submit(const std::string&, const platform::RawDocument&) override {
    throw platform::SpoolerError(platform::SpoolerError::Step::Open, "not in these tests");
  }
  std::vector<std::string> InstalledPrinters() override { return printers; }
  std::optional<std::string> DefaultPrinter() override { return std::nullopt; }
  platform::PrinterState StateOf(const std::string&) override { return state; }
  std::vector<std::string> printers;
  // Atomic because the test changes the state while the running service reads it.
  std::atomic<platform::PrinterState> state = platform::PrinterState::Unknown;
};

class ServiceStatusTest : public ::testing::Test {
 protected:
  ServiceStatusTest() {
    const auto make = [this](LogFunction log) -> std::unique_ptr<TPrinterbase> {
      // The same maker serves both slots of the factory, so every mode gets a RefusingChannel.
      return MakeStarted<RefusingChannel>(std::move(log), ui_, refusal_);
    };
    controller_ = std::make_unique<TPrinterAdpater>(TPrinterAdpater::ChannelFactory{make, make}, ui_, spooler_, 20ms);
    // Each status text is recorded as it changes, so tests can check the whole sequence and not
    // only the last line.
    controller_->OnStatusChanged = [this] { statuses_.push_back(ServiceStatusText(*controller_)); };
  }
  // The controller goes before any member does, since its channels use ui_, refusal_ and spooler_.
  ~ServiceStatusTest() override { controller_.reset(); }

  // The settings not given are cleared. Values are given in UTF-8 and stored
  // in the system code page, as the settings dialog stores them.
  static void Configure(const std::vector<std::pair<std::string, std::string>>& values) {
    NameValueList settings;
    // Each of the three fields takes the last value given for it, or an empty string, so a field
    // left out is cleared.
    for (const char* name : {"PrinterType", "LocalPort", "PrinterName"}) {
      std::string value;
      for (const auto& given : values) {
        if (given.first == name) value = given.second;
      }
      settings.Add(name, platform::Utf8ToSystem(value));
    }
    ASSERT_TRUE(WriteSettings(settings));
  }

  // Serves the UI queue, which runs the retries, until `done` or 5 s.
  bool ServeUntil(const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + 5s;
    ui_.ServeUntil([&] { return done() || std::chrono::steady_clock::now() >= deadline; });
    // Checked once more so that reaching the deadline returns false.
    return done();
  }

  test::FreshSettingsStore store_;
  PrinterList spooler_;
  platform::EventLoopDispatcher ui_;
  std::optional<std::string> refusal_;
  std::vector<std::string> statuses_;
  std::unique_ptr<TPrinterAdpater> controller_;
};

TEST_F(ServiceStatusTest, EachStateSaysWhatTheServiceDoesOrWaitsFor) {
  struct Case {
    const char* name;
    std::vector<std::pair<std::string, std::string>> settings;
    std::vector<std::string> installed;
    std::optional<std::string> refusal;
    std::string status;
  };
  // Worth noting: an empty port shows as 8212, a printer named in another letter case still counts
  // as installed and is shown as configured, and a newline in the refusal becomes a space.
  const std::vector<Case> cases = {
      {"local",
       {{"PrinterType", "2"}, {"LocalPort", "9100"}, {"PrinterName", "Receipt"}},
       {"Receipt"},
       std::nullopt,
       "服务运行中：本地打印，端口 9100，打印机“Receipt”"},
      {"local on the default port, printer named in another case",
       {{"PrinterType", "2"}, {"PrinterName", "receipt"}},
       {"Receipt"},
       std::nullopt,
       "服务运行中：本地打印，端口 8212，打印机“receipt”"},
      {"cloud",
       {{"PrinterType", "1"}, {"LocalPort", "9100"}, {"PrinterName", "厨房打印机"}},
       {"厨房打印机"},
       std::nullopt,
       "服务运行中：云打印，打印机“厨房打印机”"},
      {"printer not installed yet",
       {{"PrinterType", "2"}, {"PrinterName", "Receipt"}},
       {"Kitchen"},
       std::nullopt,
       "等待打印机安装，每隔几秒自动重试：本地打印，端口 8212，打印机“Receipt”"},
      {"start failed, on two lines",
       {{"PrinterType", "2"}, {"LocalPort", "9100"}, {"PrinterName", "Receipt"}},
       {"Receipt"},
       "Port 9100 is in use\nby another program",
       "服务启动失败，每隔几秒自动重试：Port 9100 is in use by another program；本地打印，端口 9100，打印机“Receipt”"},
      {"no mode", {{"PrinterName", "Receipt"}}, {"Receipt"}, std::nullopt, "服务未运行"},
      {"no printer name", {{"PrinterType", "1"}}, {"Receipt"}, std::nullopt, "服务未运行"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Configure(c.settings);
    spooler_.printers.clear();
    // Installed names are stored in the system code page, as the spooler would report them.
    for (const std::string& printer : c.installed) spooler_.printers.push_back(platform::Utf8ToSystem(printer));
    refusal_ = c.refusal;
    statuses_.clear();
    controller_->StartService();
    // Starting reports at least one status, whatever the outcome.
    ASSERT_FALSE(statuses_.empty());
    EXPECT_EQ(statuses_.back(), c.status);
    EXPECT_EQ(ServiceStatusText(*controller_), c.status);
    controller_->StopService();
    EXPECT_EQ(statuses_.back(), "服务未运行");
  }
}

// The line changes with the reason while the start retries, before the
// window's state would: the printer appears, then the port is taken, then
// the service serves.
TEST_F(ServiceStatusTest, ARetryingStartReportsEachNewReasonAndThenServing) {
  Configure({{"PrinterType", "2"}, {"LocalPort", "9100"}, {"PrinterName", "Receipt"}});
  int stateChanges = 0;
  controller_->OnStateChanged = [&] { ++stateChanges; };
  controller_->StartService();
  // The printer is not installed yet, so the first start only waits.
  const std::string waiting = "等待打印机安装，每隔几秒自动重试：本地打印，端口 9100，打印机“Receipt”";
  ASSERT_EQ(statuses_, std::vector<std::string>{waiting});
  refusal_ = "Port 9100 is in use";
  // Both are changed before the queue is served again, so the next retry finds the printer and is
  // refused the port.
  spooler_.printers = {"Receipt"};
  const std::string failed =
      "服务启动失败，每隔几秒自动重试：Port 9100 is in use；本地打印，端口 9100，打印机“Receipt”";
  ASSERT_TRUE(ServeUntil([&] { return statuses_.back() == failed; }));
  refusal_.reset();
  const std::string serving = "服务运行中：本地打印，端口 9100，打印机“Receipt”";
  ASSERT_TRUE(ServeUntil([&] { return statuses_.back() == serving; }));
  // Only the switch to retrying and the one to serving change the state; the waiting reason giving
  // way to the failure does not.
  EXPECT_EQ(stateChanges, 2) << "retrying, then serving";
}

// Once the watch has told it, the printer's state follows the printer.
TEST_F(ServiceStatusTest, ServingSaysThePrinterStateOnceItIsKnown) {
  const auto make = [this](LogFunction log) -> std::unique_ptr<TPrinterbase> {
    return MakeStarted<RefusingChannel>(std::move(log), ui_, refusal_);
  };
  // The fixture's controller is replaced by one given a further 10 ms argument, so the status
  // callback has to be attached again.
  controller_ =
      std::make_unique<TPrinterAdpater>(TPrinterAdpater::ChannelFactory{make, make}, ui_, spooler_, 20ms, 10ms);
  controller_->OnStatusChanged = [this] { statuses_.push_back(ServiceStatusText(*controller_)); };
  Configure({{"PrinterType", "2"}, {"LocalPort", "9100"}, {"PrinterName", "Receipt"}});
  spooler_.printers = {"Receipt"};
  spooler_.state = platform::PrinterState::Paused;
  controller_->StartService();
  const std::string serving = "服务运行中：本地打印，端口 9100，打印机“Receipt”";
  // The printer is already paused, yet the first serving line has no printer state: it appears
  // only once it has been reported.
  ASSERT_EQ(statuses_, std::vector<std::string>{serving});
  ASSERT_TRUE(ServeUntil([&] { return statuses_.back() == serving + "；打印机状态：已暂停"; }));
  spooler_.state = platform::PrinterState::OutOfPaper;
  ASSERT_TRUE(ServeUntil([&] { return statuses_.back() == serving + "；打印机状态：缺纸"; }));
  controller_->StopService();
  EXPECT_EQ(statuses_.back(), "服务未运行");
}

}  // namespace
}  // namespace pavix
