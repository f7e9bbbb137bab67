// The main window's logic and the program's life, with an in-memory window
// and channels that only count what the controller asks of them.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <mutex>
#include <thread>

#include "FakeShell.h"
#include "HostAddresses.h"
#include "PairingAddress.h"
#include "PrinterWatch.h"
#include "RecordingSpooler.h"
#include "RecordingSystemEntries.h"
#include "SingleInstance.h"
#include "TestSupport.h"
#include "WinspoolJobStatus.h"
#include "uCommon.h"
#include "uMain.h"
#include "uPrinter.h"

namespace pavix {
namespace {

using namespace std::chrono_literals;

// A short retry delay keeps the retrying tests fast. It also sizes the 10 × kRetry = 200 ms quiet
// wait below.
constexpr std::chrono::milliseconds kRetry{20};

// Counters shared by the test and one kind of channel. `channel` points at the live channel and
// returns to null when it is destroyed.
struct Probe {
  int made = 0;
  int starts = 0;
  int stops = 0;
  int destroyed = 0;
  bool refuseStart = false;
  bool refuseMake = false;
  TPrinterbase* channel = nullptr;
};

class ProbeChannel final : public TPrinterbase {
 public:
  ProbeChannel(LogFunction log, platform::IUiDispatcher& ui, Probe& probe)
      : TPrinterbase(std::move(log), ui), probe_(probe) {
    // Counted in the constructor, so a factory that throws before construction leaves `made` at 0.
    ++probe_.made;
    probe_.channel = this;
  }
  ~ProbeChannel() override {
    // The thread is stopped before the probe is touched, so Execute no longer runs when the
    // counters change.
    TerminateAndWait();
    ++probe_.destroyed;
    probe_.channel = nullptr;
  }
  void StartChannel() override {
    // Counted before the throw, so refused attempts show up in `starts` too.
    ++probe_.starts;
    if (probe_.refuseStart) throw Exception("Could not bind socket. Address and port are already in use.");
  }
  void StopChannel() override { ++probe_.stops; }

 protected:
  // The thread only idles until it is terminated.
  void Execute() override {
    while (!Terminated()) SleepUnlessTerminated(std::chrono::hours(1));
  }

 private:
  Probe& probe_;
};

class MainWindow : public ::testing::Test {
 protected:
  // The controller gets two factories: the first builds channels counted in cloud_, the second in
  // local_. refuseMake throws before a channel exists.
  ControllerMaker Maker() {
    return [this](platform::IUiDispatcher& ui) {
      const auto make = [&ui](Probe& probe, LogFunction log) -> std::unique_ptr<TPrinterbase> {
        if (probe.refuseMake) throw Exception("'x' is not a valid port number");
        return MakeStarted<ProbeChannel>(std::move(log), ui, probe);
      };
      return std::make_unique<TPrinterAdpater>(
          TPrinterAdpater::ChannelFactory{
              [this, make](LogFunction log) { return make(cloud_, std::move(log)); },
              [this, make](LogFunction log) { return make(local_, std::move(log)); },
          },
          ui, spooler_, kRetry, printerWatchInterval_);
    };
  }
  // Serves the UI queue, where the controller's retries run, until `done`
  // or `limit`; true when `done`.
  bool ServeUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = 5s) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    std::jthread waker([this, deadline](std::stop_token stop) {
      while (!stop.stop_requested() && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(10ms);
      shell_.ui.Post([] {});
    });
    shell_.ui.ServeUntil([&] { return done() || std::chrono::steady_clock::now() >= deadline; });
    // Evaluated again, so a deadline hit reports false unless `done` became true at the last
    // moment.
    return done();
  }
  // The program as it runs, with `actions` as the user's while the loop runs.
  int Run(const std::function<void(TfrmMain&, MemoryMainView&)>& actions = nullptr) {
    // log_ and captions_ point into the live view for the actions. Copies are taken afterwards
    // because the view belongs to the shell, which frees it in DestroyMainWindow.
    shell_.whileRunning = [this, actions](TfrmMain& form, MemoryMainView& view) {
      log_ = &view.log;
      captions_ = &view.captions;
      if (actions) actions(form, view);
      logged_ = view.log;
      shownCaptions_ = view.captions;
    };
    return RunPrintServer(shell_, Maker());
  }
  // The texts of the log lines, without their time stamps.
  std::vector<std::string> LoggedTexts() const {
    std::vector<std::string> texts;
    // Keeps the text after the first double space, so "date time  text" gives "text".
    for (const auto& line : logged_) texts.push_back(line.substr(line.find("  ") + 2));
    return texts;
  }

  test::FreshSettingsStore store_;
  test::TempDir dir_;
  // Autostart entries and the single-instance files go into the test's temporary folder.
  test::ScopedEnv autostart_{"PAVIX_AUTOSTART_DIR", (dir_ / "autostart").string()};
  test::ScopedEnv instances_{"XDG_RUNTIME_DIR", dir_.Path().string()};
  platform::RecordingSpooler spooler_{{"Receipt"}};
  platform::RecordingLogonTasks tasks_;
  // Log-on tasks and firewall rules go to the recorders for the fixture's life. The overrides are
  // declared after the recorders, so they are destroyed first.
  platform::ScopedLogonTasksOverride useTasks_{tasks_};
  platform::RecordingFirewall firewall_;
  platform::ScopedFirewallOverride useFirewall_{firewall_};
  test::FakeShell shell_;
  Probe cloud_, local_;
  // Lowered by a test before Run for quicker printer polling.
  std::chrono::milliseconds printerWatchInterval_ = kPrinterWatchInterval;
  std::vector<std::string>* log_ = nullptr;
  std::map<MainControl, std::string>* captions_ = nullptr;
  std::vector<std::string> logged_;
  std::map<MainControl, std::string> shownCaptions_;
};

// Without settings no channel is made and the log asks for configuration, but the autostart task
// and firewall rule are still registered.
TEST_F(MainWindow, AFirstStartWithoutSettingsAsksForThemAndStillRegistersAutostart) {
  EXPECT_EQ(Run(), 0);
  EXPECT_EQ(LoggedTexts(), std::vector<std::string>{texts::ToSystemCodePage(texts::kConfigureFirst)});
  EXPECT_EQ(shownCaptions_[MainControl::FlatButton1], texts::ToSystemCodePage(texts::kStartService));
  EXPECT_EQ(shownCaptions_[MainControl::lblModel], "");
  EXPECT_EQ(local_.made + cloud_.made, 0);
  EXPECT_TRUE(shell_.messages.empty()) << "the autostart entry was written";
  EXPECT_FALSE(shell_.terminated.has_value());
  EXPECT_EQ(tasks_.tasks.size(), 1u) << "the log-on task with the Run entry";
  EXPECT_EQ(firewall_.rules.size(), 1u) << "the firewall rule for the phones";
}

TEST_F(MainWindow, TheFirstDisplayStartsTheConfiguredModeAndTheButtonToggles) {
  test::StoreSettings({{"PrinterType", "1"}, {"PrinterName", "receipt"}});
  Run([&](TfrmMain& form, MemoryMainView&) {
    // Tag 100 marks the service as running and 0 as stopped, as the assertions below show.
    EXPECT_EQ(form.Tag(), 100);
    EXPECT_TRUE(form.FirstShowDone());
    EXPECT_EQ((*captions_)[MainControl::lblModel], texts::ToSystemCodePage(texts::kCloudMode));
    EXPECT_EQ((*captions_)[MainControl::FlatButton1], texts::ToSystemCodePage(texts::kStopService));
    ASSERT_NE(cloud_.channel, nullptr);
    EXPECT_TRUE(cloud_.channel->Running);
    // starts stays 1 because only the first display starts the service.
    form.FormShow();  // a later display does nothing
    EXPECT_EQ(cloud_.starts, 1);

    form.FlatButton1Click();
    EXPECT_EQ(form.Tag(), 0);
    EXPECT_EQ((*captions_)[MainControl::FlatButton1], texts::ToSystemCodePage(texts::kStartService));
    EXPECT_FALSE(cloud_.channel->Running);
    // Each start reads the mode again, so a changed PrinterType starts the local channel.
    test::StoreSettings({{"PrinterType", "2"}});
    form.FlatButton1Click();
    EXPECT_EQ((*captions_)[MainControl::lblModel], texts::ToSystemCodePage(texts::kLocalMode));
    EXPECT_EQ(local_.starts, 1);
  });
  EXPECT_EQ(LoggedTexts(), (std::vector<std::string>{texts::ToSystemCodePage(texts::kServiceStarted),
                                                     texts::ToSystemCodePage(texts::kServiceStopped),
                                                     texts::ToSystemCodePage(texts::kServiceStarted)}));
  // Both channels were stopped and destroyed once the loop had ended.
  EXPECT_EQ(cloud_.destroyed, 1);
  EXPECT_EQ(local_.destroyed, 1);
}

// Channel creation throws, which is shown as an error. The first display is not marked done, and
// autostart is not registered yet.
TEST_F(MainWindow, AnErrorOnTheFirstDisplayEndsItEarlyAndTheNextDisplayTriesAgain) {
  test::StoreSettings({{"PrinterType", "2"}, {"PrinterName", "Receipt"}});
  local_.refuseMake = true;  // a stored port that is no port: only the settings can mend it
  firewall_.failWith = "denied";
  Run([&](TfrmMain& form, MemoryMainView&) {
    EXPECT_EQ(shell_.errors, std::vector<std::string>{"'x' is not a valid port number"});
    EXPECT_FALSE(form.FirstShowDone());
    EXPECT_EQ((*captions_)[MainControl::FlatButton1], texts::ToSystemCodePage(texts::kStopService))
        << "switched before the start";
    EXPECT_TRUE(tasks_.tasks.empty()) << "no autostart entry yet";
    local_.refuseMake = false;
    RunUiAction(shell_, [&] { form.FormShow(); });
    // Tag was 100, so this display's click stopped the service.
    EXPECT_EQ(form.Tag(), 0);
    // The repeated display's click stopped the service, so no local channel was made.
    EXPECT_EQ(local_.made, 0);
    EXPECT_TRUE(form.FirstShowDone());
  });
  EXPECT_EQ(shell_.errors.size(), 1u);
  // The firewall failure is logged once although the first display ran twice.
  const auto lines = LoggedTexts();
  EXPECT_EQ(std::count(lines.begin(), lines.end(), texts::ToSystemCodePage(texts::kFirewallRuleFailed) + "denied"), 1);
  EXPECT_EQ(lines.front(), texts::ToSystemCodePage(texts::kFirewallRuleFailed) + "denied")
      << "before the service starts";
}

// A refused start is logged and retried without a message box. The captions and tray tip say
// "retrying" until a start succeeds.
TEST_F(MainWindow, AStartThatCannotServeShowsRetryingUntilARetryServes) {
  test::StoreSettings({{"PrinterType", "2"}, {"PrinterName", "Receipt"}});
  local_.refuseStart = true;  // the port is held by another program for a while
  Run([&](TfrmMain& form, MemoryMainView& view) {
    EXPECT_TRUE(shell_.errors.empty()) << "nobody may have to close a message box";
    EXPECT_TRUE(form.FirstShowDone());
    // The first display went on to the autostart entry (on every platform
    // the log-on task follows the Run entry).
    EXPECT_EQ(tasks_.tasks.size(), 1u);
    EXPECT_EQ(form.Tag(), 100);
    EXPECT_EQ((*captions_)[MainControl::FlatButton1], texts::ToSystemCodePage(texts::kStopService));
    EXPECT_EQ((*captions_)[MainControl::lblModel], texts::ToSystemCodePage(texts::kLocalModeRetrying));
    EXPECT_EQ(view.trayTip, texts::ToSystemCodePage(texts::kTrayTipRetrying));
    // Retries run on the UI queue, so they happen only while ServeUntil serves it.
    ASSERT_TRUE(ServeUntil([&] { return local_.starts >= 3; }));
    local_.refuseStart = false;
    ASSERT_TRUE(ServeUntil([&] { return local_.channel->Running.load(); }));
    EXPECT_EQ(form.Tag(), 100);
    EXPECT_EQ((*captions_)[MainControl::FlatButton1], texts::ToSystemCodePage(texts::kStopService));
    EXPECT_EQ((*captions_)[MainControl::lblModel], texts::ToSystemCodePage(texts::kLocalMode));
    EXPECT_EQ(view.trayTip, texts::ToSystemCodePage(texts::kTrayTip));
  });
  EXPECT_EQ(LoggedTexts(), (std::vector<std::string>{texts::ToSystemCodePage(texts::kServiceStartFailedPrefix) +
                                                         "Could not bind socket. Address and port are already in use.",
                                                     texts::ToSystemCodePage(texts::kServiceWillRetry),
                                                     texts::ToSystemCodePage(texts::kServiceStarted)}));
}

// The spooler's word on the printer (winspool's bits, read as on Windows)
// beside the mode and after the tray's tip while serving; nothing once stopped.
TEST_F(MainWindow, ThePrinterStateShowsBesideTheModeAndInTheTrayTip) {
  test::StoreSettings({{"PrinterType", "2"}, {"PrinterName", "Receipt"}});
  printerWatchInterval_ = 10ms;
  spooler_.SetPrinterInfo(0);
  const auto shown = [](std::string_view state) {
    return texts::ToSystemCodePage(texts::kPrinterStateLabel) + texts::ToSystemCodePage(state);
  };
  const auto tip = [&](std::string_view state) {
    return texts::ToSystemCodePage(texts::kTrayTip) + texts::ToSystemCodePage(texts::kTrayTipPrinterSeparator) +
           shown(state);
  };
  Run([&](TfrmMain& form, MemoryMainView& view) {
    ASSERT_TRUE(
        ServeUntil([&] { return (*captions_)[MainControl::lblPrinterState] == shown(texts::kPrinterStateReady); }));
    EXPECT_EQ(view.trayTip, tip(texts::kPrinterStateReady));
    spooler_.SetPrinterInfo(platform::winspool::kPrinterPaperOut);
    ASSERT_TRUE(ServeUntil(
        [&] { return (*captions_)[MainControl::lblPrinterState] == shown(texts::kPrinterStateOutOfPaper); }));
    EXPECT_EQ(view.trayTip, tip(texts::kPrinterStateOutOfPaper));
    form.FlatButton1Click();
    // Stopping clears the printer state and restores the plain tray tip.
    EXPECT_EQ((*captions_)[MainControl::lblPrinterState], "");
    EXPECT_EQ(view.trayTip, texts::ToSystemCodePage(texts::kTrayTip));
  });
  const auto lines = LoggedTexts();
  // Repeated polls of the same paper-out state log it only once.
  EXPECT_EQ(std::count(lines.begin(), lines.end(), PrinterStateLine("Receipt", platform::PrinterState::OutOfPaper)), 1);
}

TEST_F(MainWindow, TheButtonTheSettingsDialogAndExitEachEndTheRetryingAtOnce) {
  struct Case {
    const char* what;
    std::function<void(TfrmMain&)> act;
    bool stopped;  // the window shows the service stopped
  };
  // The button and the cancelled settings dialog leave the service shown as stopped. Exit ends the
  // loop, so its window state is not checked.
  const Case cases[] = {
      {"start/stop button", [](TfrmMain& form) { form.FlatButton1Click(); }, true},
      {"settings dialog (cancelled)", [](TfrmMain& form) { form.FlatButton2Click(); }, true},
      {"exit", [](TfrmMain& form) { form.N1Click(); }, false},
  };
  for (const Case& c : cases) {
    test::StoreSettings({{"PrinterType", "1"}, {"PrinterName", "Receipt"}});
    cloud_.refuseStart = true;
    Run([&](TfrmMain& form, MemoryMainView& view) {
      ASSERT_TRUE(ServeUntil([&] { return cloud_.starts >= 2; })) << c.what;
      EXPECT_EQ((*captions_)[MainControl::lblModel], texts::ToSystemCodePage(texts::kCloudModeRetrying)) << c.what;
      // The action runs as a UI event, the same path the user's click takes.
      RunUiAction(shell_, [&] { c.act(form); });
      const int starts = cloud_.starts;
      // Nothing counts as done, so this serves the queue for the whole 200 ms. Any pending retry
      // would raise `starts`.
      ServeUntil([] { return false; }, 10 * kRetry);
      EXPECT_EQ(cloud_.starts, starts) << c.what << ": a start was tried after it";
      if (c.stopped) {
        EXPECT_EQ(form.Tag(), 0) << c.what;
        EXPECT_EQ((*captions_)[MainControl::FlatButton1], texts::ToSystemCodePage(texts::kStartService)) << c.what;
        EXPECT_EQ((*captions_)[MainControl::lblModel], texts::ToSystemCodePage(texts::kCloudMode)) << c.what;
        EXPECT_EQ(view.trayTip, texts::ToSystemCodePage(texts::kTrayTip)) << c.what;
      }
    });
    // The channels died with Run's loop, so the counters start again for the next case.
    cloud_ = Probe{};
  }
}

TEST_F(MainWindow, ClosingHidesToTheTrayAndTheTrayBringsItBack) {
  Run([&](TfrmMain& form, MemoryMainView& view) {
    EXPECT_TRUE(view.windowVisible && view.trayIconVisible);
    // FormCloseQuery returns false: closing is refused, and the window hides to the tray.
    EXPECT_FALSE(form.FormCloseQuery());
    EXPECT_FALSE(view.windowVisible);
    EXPECT_TRUE(view.trayIconVisible);
    // Lines logged while hidden still reach the log.
    form.AddLog("while hidden");
    form.TrayIcon1DblClick();
    EXPECT_TRUE(view.windowVisible);
    EXPECT_FALSE(view.trayIconVisible);
  });
  EXPECT_EQ(LoggedTexts().back(), "while hidden");
}

// Opening the settings stops the service first. A cancel leaves it stopped, and a save starts the
// same channel again: one made, two starts.
TEST_F(MainWindow, TheSettingsButtonStopsTheServiceAndOnlyASaveStartsItAgain) {
  test::StoreSettings({{"PrinterType", "2"}, {"PrinterName", "Receipt"}});
  spooler_.SetDefaultPrinter("Receipt");
  Run([&](TfrmMain& form, MemoryMainView&) {
    form.FlatButton2Click();  // cancelled: the fake closes it unsaved
    EXPECT_EQ(form.Tag(), 0);
    EXPECT_FALSE(local_.channel->Running);
    EXPECT_EQ((*captions_)[MainControl::FlatButton1], texts::ToSystemCodePage(texts::kStartService));

    shell_.configScript = [](TfrmConfig& config, MemoryConfigView& view) {
      // An address is typed because local mode refuses to save without one.
      view.SetText(ConfigControl::edtip, "192.168.1.5");
      config.FlatButton3Click();
    };
    form.FlatButton2Click();
    EXPECT_EQ(form.Tag(), 100);
    EXPECT_TRUE(local_.channel->Running);
  });
  EXPECT_EQ(shell_.configShown, 2);
  EXPECT_EQ(local_.made, 1);
  EXPECT_EQ(local_.starts, 2);
}

// ApplyChangedSettings starts the service in the stored mode, whether it was running or stopped by
// hand. A running cloud channel is stopped first.
TEST_F(MainWindow, ChangedSettingsRestartTheServiceInTheNewModeWhetherItRanOrNot) {
  test::StoreSettings({{"PrinterType", "1"}, {"PrinterName", "Receipt"}});
  Run([&](TfrmMain& form, MemoryMainView&) {
    test::StoreSettings({{"PrinterType", "2"}});
    form.ApplyChangedSettings();
    EXPECT_EQ(form.Tag(), 100);
    EXPECT_EQ((*captions_)[MainControl::lblModel], texts::ToSystemCodePage(texts::kLocalMode));
    EXPECT_FALSE(cloud_.channel->Running);
    EXPECT_TRUE(local_.channel->Running);

    form.FlatButton1Click();  // stopped by hand: a reload starts it, as a save does
    form.ApplyChangedSettings();
    EXPECT_EQ(form.Tag(), 100);
    EXPECT_EQ(local_.starts, 2);
  });
  EXPECT_EQ(cloud_.starts, 1);
  EXPECT_EQ(LoggedTexts(),
            (std::vector<std::string>{
                texts::ToSystemCodePage(texts::kServiceStarted), texts::ToSystemCodePage(texts::kServiceStopped),
                texts::ToSystemCodePage(texts::kServiceStarted), texts::ToSystemCodePage(texts::kServiceStopped),
                texts::ToSystemCodePage(texts::kServiceStarted)}));
}

// A new port cannot reuse the old channel, so the old one is destroyed and a second one made.
TEST_F(MainWindow, SavingANewPortMakesTheLocalChannelAnew) {
  test::StoreSettings({{"PrinterType", "2"}, {"PrinterName", "Receipt"}, {"LocalPort", "8212"}});
  spooler_.SetDefaultPrinter("Receipt");
  Run([&](TfrmMain& form, MemoryMainView&) {
    shell_.configScript = [](TfrmConfig& config, MemoryConfigView& view) {
      view.SetText(ConfigControl::edtport, "9100");
      config.FlatButton3Click();
    };
    form.FlatButton2Click();
    EXPECT_EQ(local_.made, 2);
    EXPECT_EQ(local_.destroyed, 1);
    EXPECT_TRUE(local_.channel->Running);
  });
}

// Clicks and reloads wait for the top of the loop, so they may come after
// "退出"; the channels are the controller's to stop as the program ends.
TEST_F(MainWindow, AfterExitNoQueuedClickOrReloadStartsOrStopsTheService) {
  test::StoreSettings({{"PrinterType", "2"}, {"PrinterName", "Receipt"}});
  Run([&](TfrmMain& form, MemoryMainView&) {
    ASSERT_EQ(local_.starts, 1);
    form.N1Click();
    form.FlatButton1Click();
    form.FlatButton2Click();
    form.ApplyChangedSettings();
    EXPECT_EQ(local_.starts, 1);
    EXPECT_EQ(local_.stops, 0);
    EXPECT_EQ(form.Tag(), 100);
    EXPECT_EQ(shell_.terminated, 0);
  });
}

// While one copy runs, a second start returns 1 with kAlreadyRunning. A log-on-task start returns
// 0 silently. Neither creates a window. Once the first copy ends, the next one runs.
TEST_F(MainWindow, TheExitMenuEndsTheLoopAndASecondCopyIsRefused) {
  EXPECT_EQ(Run([&](TfrmMain& form, MemoryMainView&) {
              form.N1Click();
              EXPECT_EQ(shell_.terminated, 0);
              // While this copy runs, another is refused without a window.
              test::FakeShell second;
              EXPECT_EQ(RunPrintServer(second, Maker()), 1);
              EXPECT_EQ(second.messages, std::vector<std::string>{texts::ToSystemCodePage(texts::kAlreadyRunning)});
              EXPECT_EQ(second.mainView, nullptr);
              // The log-on task's copy, where the Run entry started one already: not a word.
              test::FakeShell autostarted;
              EXPECT_EQ(RunPrintServer(autostarted, Maker(), StartKind::ByLogonTask), 0);
              EXPECT_TRUE(autostarted.messages.empty());
              EXPECT_EQ(autostarted.mainView, nullptr);
            }),
            0);
  // The first copy has ended: the next one runs.
  test::FakeShell next;
  EXPECT_EQ(RunPrintServer(next, Maker()), 0);
  EXPECT_TRUE(next.messages.empty());
}

// Only exactly 00:00:00 drops the time. One second later, or noon, shows date and long time.
TEST(LogLine, TheTimeIsLeftOutExactlyAtMidnight) {
  const platform::CalendarDateTime midnight{2026, 12, 10, 0, 0, 0};
  EXPECT_EQ(LogLine(midnight, "text"), platform::ShortDateText(midnight) + "  text");
  for (const platform::CalendarDateTime moment :
       {platform::CalendarDateTime{2026, 12, 10, 0, 0, 1}, platform::CalendarDateTime{2026, 12, 10, 12, 0, 0}}) {
    EXPECT_EQ(LogLine(moment, "text"), platform::ShortDateLongTimeText(moment) + "  text");
  }
}

// Each AddLog appends one stamped line and processes messages once, hence 2 for two lines.
TEST(AddLog, EachLineIsStampedAppendedAndPaintedAtOnce) {
  test::FakeShell shell;
  MemoryMainView view;
  // 00:00:00 and a half: the clock has no milliseconds for the rule to see.
  const platform::CalendarDateTime midnight{2026, 12, 10, 0, 0, 0};
  TfrmMain form(shell, [&] { return midnight; });
  form.Attach(view);
  form.AddLog("one");
  form.AddLog("two");
  EXPECT_EQ(view.log, (std::vector<std::string>{platform::ShortDateText(midnight) + "  one",
                                                platform::ShortDateText(midnight) + "  two"}));
  EXPECT_EQ(shell.processed, 2);
}

// The log is trimmed so it never holds more than kLogLinesKept + kLogLinesDroppedAtOnce lines and
// never fewer than kLogLinesKept at the end.
TEST(AddLog, ThePaneKeepsAboutTheNewestLinesWhateverHowManyWereWritten) {
  test::FakeShell shell;
  MemoryMainView view;
  TfrmMain form(shell, [] { return platform::CalendarDateTime{2026, 12, 10, 9, 30, 0}; });
  form.Attach(view);
  std::size_t mostHeld = 0;
  std::size_t bytesAtTenThousand = 0;
  constexpr int kLines = 60000;  // months of a busy shop's lines, in miniature
  for (int number = 0; number < kLines; ++number) {
    form.AddLog("line " + std::to_string(number));
    mostHeld = std::max(mostHeld, view.log.size());
    if (number == 10000) {
      for (const auto& line : view.log) bytesAtTenThousand += line.size();
    }
  }
  EXPECT_LE(mostHeld, kLogLinesKept + kLogLinesDroppedAtOnce);
  ASSERT_GE(view.log.size(), kLogLinesKept);
  // The newest lines, in order, none missing between them.
  for (std::size_t index = 0; index < view.log.size(); ++index) {
    const int number = kLines - static_cast<int>(view.log.size() - index);
    ASSERT_TRUE(view.log[index].ends_with("  line " + std::to_string(number))) << view.log[index];
  }
  // What the pane holds stays the same size from ten thousand lines to sixty
  // thousand (the numbers grow by a digit, nothing more).
  std::size_t bytesAtEnd = 0;
  for (const auto& line : view.log) bytesAtEnd += line.size();
  EXPECT_LT(bytesAtEnd, bytesAtTenThousand + bytesAtTenThousand / 5);
}

// The PC's addresses as the test sets them, counting the look-ups.
struct StandInAddresses {
  std::mutex mutex;
  std::vector<std::string> addresses;
  int lookUps = 0;

  HostAddressLister Lister() {
    return [this](std::vector<std::string>& out) {
      std::lock_guard lock(mutex);
      ++lookUps;
      out = addresses;
      // Always reports success, with whatever addresses were set last.
      return true;
    };
  }
  void Set(std::vector<std::string> now) {
    std::lock_guard lock(mutex);
    addresses = std::move(now);
  }
  int LookUps() {
    std::lock_guard lock(mutex);
    return lookUps;
  }
};

// Converted the same way the log lines are.
std::string AddressWarning(const std::string& saved, const std::vector<std::string>& current) {
  return texts::ToSystemCodePage(AddressGoneText(saved, current));
}

// An address the PC lacks is warned of once, in the log and in the label. Empty, a host name,
// loopback and the PC's own address are not warned of. The stored setting is never rewritten.
TEST_F(MainWindow, ALocalStartWarnsOfASavedAddressThePcDoesNotHaveAndLeavesTheSettingAlone) {
  std::vector<std::string> own;
  ASSERT_TRUE(platform::ListHostIPv4Addresses(own));
  struct Case {
    std::string saved;
    bool warned;
  };
  std::vector<Case> cases{{"203.0.113.5", true}, {"", false}, {"pc.local", false}, {"127.0.0.1", false}};
  // A test machine may have no address but loopback; the one it has must pass.
  if (!own.empty()) cases.push_back({own.front(), false});
  for (const auto& [saved, warned] : cases) {
    SCOPED_TRACE("LocalAddr=" + saved);
    // A fresh store and cleared log for each case, so earlier cases leave nothing behind.
    test::FreshSettingsStore fresh;
    test::StoreSettings({{"PrinterType", "2"}, {"PrinterName", "Receipt"}, {"LocalAddr", saved.c_str()}});
    logged_.clear();
    Run();
    const auto lines = LoggedTexts();
    const std::string warning = AddressWarning(saved, own);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), warning), warned ? 1 : 0);
    EXPECT_EQ(shownCaptions_[MainControl::lblAddressWarning],
              warned ? texts::ToSystemCodePage(AddressGoneLabel(saved)) : "");
    if (warned) {
      EXPECT_NE(warning.find("203.0.113.5"), std::string::npos);
      for (const auto& address : own) EXPECT_NE(warning.find(address), std::string::npos) << address;
    }
    EXPECT_EQ(ReadSetting("LocalAddr", ""), saved);
  }
}

TEST_F(MainWindow, AnAddressThatGoesWhileServingIsWarnedOfOnceAndTheWarningClearsWhenItComesBack) {
  StandInAddresses host;
  host.Set({"192.168.1.5"});
  ScopedHostAddressesOverride useHost(host.Lister());
  test::StoreSettings({{"PrinterType", "2"}, {"PrinterName", "Receipt"}, {"LocalAddr", "192.168.1.5"}});
  // Built with the addresses the host has once the saved one is gone.
  const std::string warning = AddressWarning("192.168.1.5", {"192.168.1.9"});
  const auto warned = [&] {
    return std::any_of(log_->begin(), log_->end(), [&](const std::string& line) { return line.ends_with(warning); });
  };
  const auto warningsLogged = [&] {
    return std::count_if(log_->begin(), log_->end(), [&](const std::string& line) { return line.ends_with(warning); });
  };
  Run([&](TfrmMain&, MemoryMainView&) {
    EXPECT_FALSE(warned()) << "the saved address is the PC's at the start";
    host.Set({"192.168.1.9"});  // the router handed out another one
    // The address check runs periodically, so the test serves the queue until the warning appears.
    ASSERT_TRUE(ServeUntil(warned, 20s));
    EXPECT_EQ((*captions_)[MainControl::lblAddressWarning], texts::ToSystemCodePage(AddressGoneLabel("192.168.1.5")));
    // Another look at the same addresses says nothing new.
    const int seen = host.LookUps();
    // Waiting for at least one more look-up with the same addresses proves the repeat stays
    // silent.
    ASSERT_TRUE(ServeUntil([&] { return host.LookUps() > seen; }, 20s));
    EXPECT_EQ(warningsLogged(), 1);

    host.Set({"192.168.1.9", "192.168.1.5"});
    // Once the saved address is back, the label clears, and no second warning is logged.
    ASSERT_TRUE(ServeUntil([&] { return (*captions_)[MainControl::lblAddressWarning].empty(); }, 20s));
    EXPECT_EQ(warningsLogged(), 1);
  });
  EXPECT_EQ(ReadSetting("LocalAddr", ""), "192.168.1.5");
}

}  // namespace
}  // namespace pavix
