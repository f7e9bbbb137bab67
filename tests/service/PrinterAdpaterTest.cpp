// The service controller with recording channels: which channel a start
// picks, when it makes one, what it tells each channel and in what order,
// what it logs, and how a start that cannot serve tries again by itself.
// Every channel call, channel birth and death and log line goes into one
// journal, so a wrong order shows as plainly as a wrong call.
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "CodePage.h"
#include "EventLoopDispatcher.h"
#include "RecordingSpooler.h"
#include "TestSupport.h"
#include "WebSocketTestUi.h"
#include "uCommon.h"
#include "uPrinter.h"
#include "uTexts.h"

namespace pavix {
namespace {

using namespace std::chrono_literals;

using Journal = std::vector<std::string>;

std::string Logged(std::string_view text) { return "log " + texts::ToSystemCodePage(text); }
const std::string kStarted = Logged(texts::kServiceStarted);
const std::string kStopped = Logged(texts::kServiceStopped);
const std::string kConfigureFirst = Logged(texts::kConfigureFirst);
const std::string kPrinterNotFound = Logged(texts::kPrinterNotFound);
const std::string kWillRetry = Logged(texts::kServiceWillRetry);
const std::string kStartRefused = Logged(texts::kServiceStartFailedPrefix) + "start refused";
// Short, so that the tests see several retries; the product waits seconds.
constexpr std::chrono::milliseconds kRetry{20};
using State = TPrinterAdpater::ServiceState;

// A start that fails the way a taken port does.
class StartRefused : public Exception {
 public:
  StartRefused() : Exception("start refused") {}
};

// Writes each call into the journal together with what Running was then.
class RecordingChannel final : public TPrinterbase {
 public:
  RecordingChannel(std::string mode, LogFunction log, platform::IUiDispatcher& ui, Journal& journal,
                   int& startsToRefuse)
      : TPrinterbase(std::move(log), ui), mode_(std::move(mode)), journal_(journal), startsToRefuse_(startsToRefuse) {}
  ~RecordingChannel() override {
    TerminateAndWait();
    journal_.push_back(mode_ + " destroyed");
  }
  void StartChannel() override {
    Note("start");
    if (startsToRefuse_ > 0) {
      --startsToRefuse_;
      throw StartRefused();
    }
  }
  void StopChannel() override { Note("stop"); }

 protected:
  void Execute() override {
    while (!Terminated()) SleepUnlessTerminated(std::chrono::hours(1));
  }

 private:
  void Note(const std::string& call) { journal_.push_back(mode_ + " " + call + (Running ? " running" : " idle")); }

  const std::string mode_;
  Journal& journal_;
  int& startsToRefuse_;
};

// The spooler's printer list, counting how often it is asked for.
class CountingSpooler final : public platform::ISpooler {
 public:
  explicit CountingSpooler(std::vector<std::string> printers) : printers(std::move(printers)) {}
  std::unique_ptr<platform::ISpooledDocument> Submit(const std::string& name,
                                                     const platform::RawDocument& document) override {
    return documents_.Submit(name, document);
  }
  std::vector<std::string> InstalledPrinters() override {
    ++listed;
    return printers;
  }
  std::optional<std::string> DefaultPrinter() override { return std::nullopt; }

  std::vector<std::string> printers;
  int listed = 0;

 private:
  platform::RecordingSpooler documents_;
};

void Configure(const std::optional<std::string>& printerType, const std::optional<std::string>& printerName) {
  NameValueList settings;
  if (printerType) settings.Add("PrinterType", *printerType);
  if (printerName) settings.Add("PrinterName", *printerName);
  ASSERT_TRUE(WriteSettings(settings));
}

class PrinterAdpaterTest : public ::testing::Test {
 protected:
  PrinterAdpaterTest() { controller_ = NewController(); }

  std::unique_ptr<TPrinterAdpater> NewController() {
    auto made = std::make_unique<TPrinterAdpater>(TPrinterAdpater::ChannelFactory{
                                                      [this](LogFunction log) { return Make("cloud", std::move(log)); },
                                                      [this](LogFunction log) { return Make("local", std::move(log)); },
                                                  },
                                                  ui_, spooler_, kRetry);
    made->LogCallback = [this](const std::string& line) { journal_.push_back("log " + line); };
    return made;
  }

  std::unique_ptr<TPrinterbase> Make(const std::string& mode, LogFunction log) {
    journal_.push_back(mode + " made");
    if (refuseNextMake_) {
      refuseNextMake_ = false;
      throw StartRefused();
    }
    return MakeStarted<RecordingChannel>(mode, std::move(log), ui_, journal_, startsToRefuse_);
  }

  // What has happened since the last look.
  Journal Take() { return std::exchange(journal_, {}); }

  test::FreshSettingsStore store_;
  CountingSpooler spooler_{{"Receipt", "Kitchen Printer"}};
  platform::EventLoopDispatcher ui_;
  Journal journal_;
  bool refuseNextMake_ = false;
  int startsToRefuse_ = 0;
  std::unique_ptr<TPrinterAdpater> controller_;
};

TEST_F(PrinterAdpaterTest, OnlyTheText1MeansCloud) {
  struct Case {
    std::string printerType;
    std::string mode;
  };
  for (const Case& c : {Case{"1", "cloud"}, Case{"2", "local"}, Case{"x", "local"}, Case{"0", "local"},
                        Case{"01", "local"}, Case{" 1", "local"}}) {
    controller_ = NewController();
    Take();
    Configure(c.printerType, "Receipt");
    controller_->StartService();
    EXPECT_EQ(Take(), (Journal{c.mode + " made", c.mode + " start running", kStarted})) << c.printerType;
    ASSERT_NE(controller_->CurrentChannel(), nullptr);
    EXPECT_TRUE(controller_->CurrentChannel()->Running);
    // The channel was given the controller's log callback.
    controller_->CurrentChannel()->Log("from the channel");
    EXPECT_EQ(Take(), Journal{"log from the channel"}) << c.printerType;
  }
}

// Without a mode or a printer name only the settings can help: the start
// stops there. A printer that is not installed may be installed later (or
// the spooler may come up): the start is tried again.
TEST(PrinterAdpaterChecks, AStartWithoutModeOrKnownPrinterLogsWhyAndRetriesOnlyForAMissingPrinter) {
  struct Case {
    std::optional<std::string> printerType;  // nullopt: never stored
    std::optional<std::string> printerName;
    Journal lines;
    State state;
  };
  const Case cases[] = {
      {std::nullopt, std::nullopt, {kConfigureFirst}, State::Stopped},
      {std::nullopt, "Receipt", {kConfigureFirst}, State::Stopped},
      {"", "Receipt", {kConfigureFirst}, State::Stopped},
      {"", "Bar", {kConfigureFirst}, State::Stopped},  // the mode is checked first
      {"2", std::nullopt, {kPrinterNotFound}, State::Stopped},
      {"1", "", {kPrinterNotFound}, State::Stopped},
      {"2", "Bar", {kPrinterNotFound, kWillRetry}, State::Retrying},
      {"2", "Receipt ", {kPrinterNotFound, kWillRetry}, State::Retrying},
      {"1", "Receip", {kPrinterNotFound, kWillRetry}, State::Retrying},
  };
  for (const Case& c : cases) {
    const std::string label = c.printerType.value_or("<none>") + " / " + c.printerName.value_or("<none>");
    test::FreshSettingsStore store;
    CountingSpooler spooler{{"Receipt", "Kitchen Printer"}};
    platform::EventLoopDispatcher ui;
    Journal journal;
    TPrinterAdpater controller(TPrinterAdpater::ChannelFactory{
                                   [&](const LogFunction&) -> std::unique_ptr<TPrinterbase> {
                                     journal.push_back("cloud made");
                                     return nullptr;
                                   },
                                   [&](const LogFunction&) -> std::unique_ptr<TPrinterbase> {
                                     journal.push_back("local made");
                                     return nullptr;
                                   },
                               },
                               ui, spooler, kRetry);
    controller.LogCallback = [&](const std::string& line) { journal.push_back("log " + line); };
    Configure(c.printerType, c.printerName);
    controller.StartService();
    EXPECT_EQ(journal, c.lines) << label;
    EXPECT_EQ(controller.State(), c.state) << label;
    EXPECT_EQ(controller.CurrentChannel(), nullptr) << label;
    // Retries of the same failure add no line.
    const int listed = spooler.listed;
    test::ServeUntil(
        ui, [&] { return spooler.listed >= listed + 3; }, c.state == State::Retrying ? 5s : 100ms);
    EXPECT_EQ(journal, c.lines) << label;
  }
}

TEST_F(PrinterAdpaterTest, ThePrinterNameIsComparedWithoutLetterCase) {
  for (const char* name : {"receipt", "RECEIPT", "kitchen PRINTER"}) {
    Configure("2", name);
    controller_->StartService();
    EXPECT_EQ(Take().back(), kStarted) << name;
  }
}

TEST_F(PrinterAdpaterTest, TheSecondByteOfADoubleBytePrinterNameKeepsItsCase) {
  if (!platform::IsSystemLeadByte(0x81)) GTEST_SKIP() << "needs a double-byte system code page such as GBK";
  // 0x81 0x41 and 0x81 0x61 are two different characters whose second bytes
  // have the values of "A" and "a".
  spooler_.printers = {"Receipt \x81\x41", "Bar"};
  Configure("2", "RECEIPT \x81\x61");
  controller_->StartService();
  EXPECT_EQ(Take(), (Journal{kPrinterNotFound, kWillRetry}));
  Configure("2", "RECEIPT \x81\x41");
  controller_->StartService();
  EXPECT_EQ(Take().back(), kStarted);
}

TEST_F(PrinterAdpaterTest, TheInstalledPrintersAreTakenAfreshOnlyWhenThePrinterIsNotAmongThem) {
  Configure("2", std::nullopt);
  controller_->StartService();
  EXPECT_EQ(spooler_.listed, 0);  // no name, nothing to look up
  Configure("2", "Receipt");
  controller_->StartService();
  controller_->StopService();
  controller_->StartService();
  EXPECT_EQ(spooler_.listed, 1);
  // A printer installed meanwhile is seen at the next start.
  spooler_.printers.push_back("Label");
  Configure("2", "Label");
  Take();
  controller_->StartService();
  EXPECT_EQ(Take(), (Journal{"local stop idle", "local start running", kStarted}));
  EXPECT_EQ(spooler_.listed, 2);
  // A printer in the list is not looked up again; one that is not, each time.
  spooler_.printers = {"Receipt"};
  Configure("2", "Kitchen Printer");
  controller_->StartService();
  EXPECT_EQ(spooler_.listed, 2);
  Configure("2", "Bar");
  controller_->StartService();
  EXPECT_EQ(controller_->State(), State::Retrying);
  EXPECT_EQ(spooler_.listed, 3);
  ASSERT_TRUE(test::ServeUntil(ui_, [&] { return spooler_.listed >= 5; }));
  // The fresh list is the one checked: the removed printer is gone from it.
  Configure("2", "Kitchen Printer");
  controller_->StartService();
  EXPECT_EQ(controller_->State(), State::Retrying);
}

TEST_F(PrinterAdpaterTest, StartStopStartInOneModeReusesTheChannel) {
  Configure("2", "Receipt");
  controller_->StartService();
  TPrinterbase* const first = controller_->CurrentChannel();
  controller_->StopService();
  EXPECT_EQ(controller_->CurrentChannel(), first);  // stays set after a stop
  EXPECT_FALSE(first->Running);
  controller_->StartService();
  EXPECT_EQ(controller_->CurrentChannel(), first);
  EXPECT_EQ(Take(), (Journal{"local made", "local start running", kStarted,  //
                             "local stop idle", kStopped,                    //
                             "local stop idle", "local start running", kStarted}));
}

TEST_F(PrinterAdpaterTest, SwitchingModesLeavesTheOtherChannelIdle) {
  Configure("1", "Receipt");
  controller_->StartService();
  TPrinterbase* const cloud = controller_->CurrentChannel();
  controller_->StopService();
  Configure("2", "Receipt");
  controller_->StartService();
  EXPECT_NE(controller_->CurrentChannel(), cloud);
  EXPECT_FALSE(cloud->Running);
  EXPECT_TRUE(controller_->CurrentChannel()->Running);
  // Back to cloud: the same cloud channel again, the local one left idle.
  Configure("1", "Receipt");
  controller_->StartService();
  EXPECT_EQ(controller_->CurrentChannel(), cloud);
  EXPECT_EQ(Take(), (Journal{"cloud made", "cloud start running", kStarted,                     //
                             "cloud stop idle", kStopped,                                       //
                             "cloud stop idle", "local made", "local start running", kStarted,  //
                             "local stop idle", "cloud start running", kStarted}));
}

TEST_F(PrinterAdpaterTest, AStartWhileRunningStopsTheRunningChannelForGood) {
  // Without a stop in between: the channel stopped by the new start must not
  // stay marked running, or it would keep reconnecting beside the new one.
  Configure("1", "Receipt");
  controller_->StartService();
  TPrinterbase* const cloud = controller_->CurrentChannel();
  Configure("2", "Receipt");
  controller_->StartService();
  EXPECT_FALSE(cloud->Running);
  EXPECT_EQ(Take(), (Journal{"cloud made", "cloud start running", kStarted,  //
                             "cloud stop idle", "local made", "local start running", kStarted}));
  // Same when the new start stops at a check: the channel is stopped.
  Configure("2", "Bar");
  controller_->StartService();
  EXPECT_FALSE(controller_->CurrentChannel()->Running);
  EXPECT_EQ(Take(), (Journal{"local stop idle", kPrinterNotFound, kWillRetry}));
}

TEST_F(PrinterAdpaterTest, StopBeforeAnyStartOnlyLogs) {
  controller_->StopService();
  EXPECT_EQ(Take(), Journal{kStopped});
  EXPECT_EQ(controller_->CurrentChannel(), nullptr);
}

TEST_F(PrinterAdpaterTest, AChannelThatFailsToStartIsLeftStoppedAndCurrentAndTriedAgain) {
  Configure("2", "Receipt");
  startsToRefuse_ = 1;
  controller_->StartService();
  TPrinterbase* const local = controller_->CurrentChannel();
  ASSERT_NE(local, nullptr);
  EXPECT_FALSE(local->Running);
  EXPECT_EQ(controller_->State(), State::Retrying);
  EXPECT_EQ(Take(), (Journal{"local made", "local start running", "local stop idle", kStartRefused, kWillRetry}));
  // The retry, on the UI thread: the same channel, now serving.
  ASSERT_TRUE(test::ServeUntil(ui_, [&] { return controller_->State() == State::Serving; }));
  EXPECT_EQ(controller_->CurrentChannel(), local);
  EXPECT_TRUE(local->Running);
  EXPECT_EQ(Take(), (Journal{"local stop idle", "local start running", kStarted}));
}

TEST_F(PrinterAdpaterTest, AChannelThatCannotBeMadeIsMadeAtTheNextStart) {
  Configure("1", "Receipt");
  controller_->StartService();
  TPrinterbase* const cloud = controller_->CurrentChannel();
  Configure("2", "Receipt");
  refuseNextMake_ = true;
  EXPECT_THROW(controller_->StartService(), StartRefused);
  EXPECT_EQ(controller_->CurrentChannel(), cloud);  // stopped, still the one a stop deals with
  EXPECT_FALSE(cloud->Running);
  controller_->StartService();
  EXPECT_TRUE(controller_->CurrentChannel()->Running);
  EXPECT_EQ(Take(), (Journal{"cloud made", "cloud start running", kStarted,  //
                             "cloud stop idle", "local made",                //
                             "cloud stop idle", "local made", "local start running", kStarted}));
}

TEST_F(PrinterAdpaterTest, EachChannelGetsTheLogCallbackOfItsFirstStart) {
  Journal first, second;
  controller_->LogCallback = [&](const std::string& line) { first.push_back(line); };
  Configure("2", "Receipt");
  controller_->StartService();
  TPrinterbase* const local = controller_->CurrentChannel();
  controller_->LogCallback = [&](const std::string& line) { second.push_back(line); };
  controller_->StartService();
  Configure("1", "Receipt");
  controller_->StartService();
  TPrinterbase* const cloud = controller_->CurrentChannel();
  local->Log("local");
  cloud->Log("cloud");
  EXPECT_EQ(first, (Journal{texts::ToSystemCodePage(texts::kServiceStarted), "local"}));
  EXPECT_EQ(second, (Journal{texts::ToSystemCodePage(texts::kServiceStarted),
                             texts::ToSystemCodePage(texts::kServiceStarted), "cloud"}));
}

TEST_F(PrinterAdpaterTest, WithoutLogCallbackNothingIsDeliveredAndAllStillWorks) {
  controller_->LogCallback = nullptr;
  controller_->StopService();
  controller_->StartService();  // not configured
  Configure("2", "Receipt");
  controller_->StartService();
  ASSERT_NE(controller_->CurrentChannel(), nullptr);
  EXPECT_TRUE(controller_->CurrentChannel()->Running);
  controller_->CurrentChannel()->Log("nobody listens");
  controller_->StopService();
  EXPECT_FALSE(controller_->CurrentChannel()->Running);
  EXPECT_EQ(Take(), (Journal{"local made", "local start running", "local stop idle"}));
}

TEST_F(PrinterAdpaterTest, DestructionStopsAndDestroysCloudThenLocalWithoutLogging) {
  Configure("2", "Receipt");
  controller_->StartService();
  Configure("1", "Receipt");
  controller_->StartService();
  Take();
  controller_.reset();
  EXPECT_EQ(Take(), (Journal{"cloud stop idle", "cloud destroyed", "local stop idle", "local destroyed"}));
}

void StorePort(const std::string& port) {
  NameValueList settings;
  settings.Add("LocalPort", port);
  ASSERT_TRUE(WriteSettings(settings));
}

TEST_F(PrinterAdpaterTest, ARetryingStartLogsEachNewReasonOnceAndServesAsSoonAsItCan) {
  std::vector<State> states;
  int serving = 0;
  controller_->OnStateChanged = [&] { states.push_back(controller_->State()); };
  controller_->OnServing = [&] {
    ++serving;
    journal_.push_back("serving");
  };
  spooler_.printers.clear();  // the spooler is not up yet
  Configure("2", "Receipt");
  startsToRefuse_ = 2;  // then the port is still taken for two tries
  controller_->StartService();
  ASSERT_TRUE(test::ServeUntil(ui_, [&] { return spooler_.listed >= 3; }));
  EXPECT_EQ(Take(), (Journal{kPrinterNotFound, kWillRetry}));
  spooler_.printers = {"Receipt"};
  ASSERT_TRUE(test::ServeUntil(ui_, [&] { return controller_->State() == State::Serving; }));
  EXPECT_EQ(Take(), (Journal{"local made", "local start running", "local stop idle", kStartRefused,  //
                             "local stop idle", "local start running", "local stop idle",            //
                             "local stop idle", "local start running", kStarted, "serving"}));
  EXPECT_EQ(serving, 1);
  EXPECT_EQ(states, (std::vector<State>{State::Retrying, State::Serving}));
  // Serving, it stays so: no retry is left behind.
  test::ServeUntil(
      ui_, [] { return false; }, 10 * kRetry);
  EXPECT_TRUE(Take().empty());
  // A later failure is told again, from its first line.
  controller_->StopService();
  Configure("2", "Bar");
  controller_->StartService();
  EXPECT_EQ(Take(), (Journal{"local stop idle", kStopped, "local stop idle", kPrinterNotFound, kWillRetry}));
}

TEST_F(PrinterAdpaterTest, StopStartCancelAndDestructionEachEndTheRetryingAtOnce) {
  struct Case {
    const char* what;
    std::function<void()> end;
  };
  const Case cases[] = {
      {"StopService", [&] { controller_->StopService(); }},
      {"CancelRetry", [&] { controller_->CancelRetry(); }},
      {"StartService without a printer name",
       [&] {
         Configure("2", "");
         controller_->StartService();
       }},
      {"destruction", [&] { controller_.reset(); }},
  };
  for (const Case& c : cases) {
    controller_ = NewController();
    Configure("2", "Receipt");
    startsToRefuse_ = 1000;
    controller_->StartService();
    ASSERT_TRUE(test::ServeUntil(ui_, [&] { return startsToRefuse_ <= 997; })) << c.what;
    c.end();
    const int refusedLeft = startsToRefuse_;
    test::ServeUntil(
        ui_, [] { return false; }, 10 * kRetry);
    EXPECT_EQ(startsToRefuse_, refusedLeft) << c.what << ": a start was tried after the end";
    if (controller_) {
      EXPECT_NE(controller_->State(), State::Retrying) << c.what;
    }
  }
  startsToRefuse_ = 0;
}

// The log line pumps the UI queue, where a click may stop the service: the
// start that was logging must then leave it stopped, not retry or serve.
TEST_F(PrinterAdpaterTest, AStopWhileAStartLogsIsTheLastWord) {
  for (const std::string& line : {kPrinterNotFound, kStarted}) {
    controller_ = NewController();
    bool stopped = false;
    controller_->LogCallback = [&](const std::string& text) {
      journal_.push_back("log " + text);
      if ("log " + text == line && !stopped) {
        stopped = true;
        controller_->StopService();
      }
    };
    Configure("2", line == kStarted ? "Receipt" : "Bar");
    controller_->StartService();
    EXPECT_TRUE(stopped) << line;
    EXPECT_EQ(controller_->State(), State::Stopped) << line;
    const std::size_t logged = journal_.size();
    test::ServeUntil(
        ui_, [] { return false; }, 10 * kRetry);
    EXPECT_EQ(journal_.size(), logged) << line << ": something went on after the stop";
    Take();
  }
}

// A log line pumps the UI queue; a retry that falls due meanwhile stops and
// starts a channel, so it waits until the line is out.
TEST_F(PrinterAdpaterTest, ARetryDueWhileALogLinePumpsRunsAfterTheLine) {
  Configure("2", "Receipt");
  startsToRefuse_ = 1;
  controller_->StartService();
  ASSERT_EQ(controller_->State(), State::Retrying);
  Take();
  ui_.Post([&] {
    journal_.push_back("line begins");
    // As the window's AddLog does, for several retry intervals.
    const auto end = std::chrono::steady_clock::now() + 10 * kRetry;
    while (std::chrono::steady_clock::now() < end) {
      if (!ui_.ProcessPending()) std::this_thread::sleep_for(1ms);
    }
    journal_.push_back("line ends");
  });
  ASSERT_TRUE(test::ServeUntil(ui_, [&] { return controller_->State() == State::Serving; }));
  EXPECT_EQ(Take(), (Journal{"line begins", "line ends", "local stop idle", "local start running", kStarted}));
}

TEST_F(PrinterAdpaterTest, OnServingFollowsTheStartedLineOfEveryStart) {
  controller_->OnServing = [&] { journal_.push_back("serving"); };
  Configure("1", "Receipt");
  controller_->StartService();
  controller_->StartService();
  controller_->StopService();
  Configure("1", "Bar");
  controller_->StartService();
  EXPECT_EQ(Take(), (Journal{"cloud made", "cloud start running", kStarted, "serving",       //
                             "cloud stop idle", "cloud start running", kStarted, "serving",  //
                             "cloud stop idle", kStopped,                                    //
                             "cloud stop idle", kPrinterNotFound, kWillRetry}));
}

TEST_F(PrinterAdpaterTest, ALocalChannelMadeForAnotherPortIsMadeAnewAtTheNextStart) {
  Configure("2", "Receipt");
  controller_->StartService();
  TPrinterbase* const first = controller_->CurrentChannel();
  controller_->StopService();
  StorePort("8212");  // what no stored port means: the same port, the same channel
  controller_->StartService();
  EXPECT_EQ(controller_->CurrentChannel(), first);
  controller_->StopService();
  StorePort("9002");
  Take();
  controller_->StartService();
  EXPECT_EQ(Take(), (Journal{"local stop idle", "local stop idle", "local destroyed", "local made",
                             "local start running", kStarted}));
  // The cloud channel has no port: a change leaves it as it is.
  Configure("1", "Receipt");
  controller_->StartService();
  StorePort("9003");
  controller_->StartService();
  EXPECT_EQ(Take(), (Journal{"local stop idle", "cloud made", "cloud start running", kStarted,  //
                             "cloud stop idle", "cloud start running", kStarted}));
  // Back in local mode the new port makes a new local channel.
  Configure("2", "Receipt");
  controller_->StartService();
  EXPECT_EQ(Take(), (Journal{"cloud stop idle", "local stop idle", "local destroyed", "local made",
                             "local start running", kStarted}));
}

}  // namespace
}  // namespace pavix
