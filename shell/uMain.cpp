#include "uMain.h"

#include "CodePage.h"
#include "Exception.h"
#include "ExecutablePath.h"
#include "PairingAddress.h"
#include "PrinterWatch.h"
#include "SettingsVocabulary.h"
#include "SingleInstance.h"
#include "uCommon.h"
#include "uConfig.h"
#include "uPrinter.h"
#include "uQrCode.h"
#include "uSystemEntries.h"

namespace pavix {

namespace {

constexpr int kServiceMeantToRun = 100;

}  // namespace

std::string LogLine(const platform::CalendarDateTime& moment, const std::string& text) {
  const bool midnight = moment.hour == 0 && moment.minute == 0 && moment.second == 0;
  const std::string stamp = midnight ? platform::ShortDateText(moment) : platform::ShortDateLongTimeText(moment);
  return stamp + "  " + text;
}

TfrmMain::TfrmMain(IShell& shell, Clock now) : shell_(shell), now_(std::move(now)) {}

IMainView& TfrmMain::View() const {
  if (view_ == nullptr) throw Exception("The main window has not been made");
  return *view_;
}

TPrinterAdpater& TfrmMain::Controller() const {
  if (controller_ == nullptr) throw Exception("The print service has not been made");
  return *controller_;
}

void TfrmMain::AddLog(const std::string& text) {
  if (logLines_ >= kLogLinesKept + kLogLinesDroppedAtOnce) {
    View().DropOldestLogLines(kLogLinesDroppedAtOnce);
    logLines_ -= kLogLinesDroppedAtOnce;
  }
  View().AppendLogLine(LogLine(now_(), text));
  ++logLines_;
  // The line shows at once even while the UI thread is busy with a long action.
  shell_.ProcessMessages();
}

void TfrmMain::FormShow() {
  if (firstShowDone_ || ending_) return;
  // Before the service starts, and once per run whatever the start does:
  // phones reach the local endpoint only through the firewall.
  if (!firewallChecked_) {
    firewallChecked_ = true;
    CheckFirewallRule(platform::ExecutablePath(), [this](const std::string& line) { AddLog(line); });
  }
  FlatButton1Click();
  RegisterAutoStart(platform::ExecutablePath(),
                    {[this](const std::string& message) { shell_.ShowMessage(message); },
                     [this](const std::string& url) { shell_.OpenWebAddress(url); }, [this] { shell_.Terminate(1); },
                     [this](const std::string& line) { AddLog(line); }});
  firstShowDone_ = true;
}

void TfrmMain::FlatButton1Click() { SetServiceRunning(tag_ != kServiceMeantToRun); }

void TfrmMain::SetServiceRunning(bool run) {
  if (ending_) return;
  std::string printerType;
  try {
    printerType = ReadSetting(settings::kPrinterType, "");
  } catch (const SettingsFileError& error) {
    // Said in the log like a missing setup, with the file and the line, so
    // that whoever reads the log knows what to fix before starting again.
    AddLog(error.what());
    return;
  }
  if (printerType.empty()) {
    AddLog(texts::ToSystemCodePage(texts::kConfigureFirst));
    return;
  }
  View().SetCaption(
      MainControl::lblModel,
      texts::ToSystemCodePage(printerType == settings::kCloudPrinting ? texts::kCloudMode : texts::kLocalMode));
  TPrinterAdpater& controller = Controller();
  if (!run) {
    tag_ = 0;
    View().SetCaption(MainControl::FlatButton1, texts::ToSystemCodePage(texts::kStartService));
    controller.StopService();
  } else {
    tag_ = kServiceMeantToRun;
    View().SetCaption(MainControl::FlatButton1, texts::ToSystemCodePage(texts::kStopService));
    controller.LogCallback = [this](const std::string& text) { AddLog(text); };
    controller.OnStateChanged = [this] { ShowServiceState(); };
    controller.OnPrinterStateChanged = [this] { ShowServiceState(); };
    controller.StartService();
  }
  CheckPairingAddress(true);
}

void TfrmMain::FlatButton2Click() {
  if (ending_) return;
  if (tag_ == kServiceMeantToRun) SetServiceRunning(false);
  if (ShowConfigDialog(shell_, Controller().Spooler()) && tag_ == 0) SetServiceRunning(true);
}

void TfrmMain::ApplyChangedSettings() {
  // Stopped first, so that the channels start again on the new settings.
  if (tag_ == kServiceMeantToRun) SetServiceRunning(false);
  if (tag_ == 0) SetServiceRunning(true);
}

void TfrmMain::FlatButton4Click() { ShowQrCodeDialog(shell_); }

bool TfrmMain::FormCloseQuery() {
  View().SetTrayIconVisible(true);
  View().SetWindowVisible(false);
  return false;
}

void TfrmMain::TrayIcon1DblClick() {
  View().SetWindowVisible(true);
  View().SetTrayIconVisible(false);
}

void TfrmMain::N1Click() {
  // No retry, click or reload still queued may start the service while the
  // program ends: the channels stop once the loop has ended.
  ending_ = true;
  if (controller_ != nullptr) controller_->CancelRetry();
  shell_.Terminate(0);
}

void TfrmMain::ShowServiceState() {
  using State = TPrinterAdpater::ServiceState;
  const State state = Controller().State();
  // Said only while serving: a stopped service watches no printer.
  const auto printer = Controller().PrinterState();
  const std::string printerText =
      printer ? texts::ToSystemCodePage(texts::kPrinterStateLabel) + platform::Utf8ToSystem(PrinterStateText(*printer))
              : std::string();
  View().SetCaption(MainControl::lblPrinterState, printerText);
  if (state == State::Stopped) {
    View().SetTrayTip(texts::ToSystemCodePage(texts::kTrayTip));
    return;
  }
  // Serving or trying to: the service is meant to run, and a click stops it.
  tag_ = kServiceMeantToRun;
  View().SetCaption(MainControl::FlatButton1, texts::ToSystemCodePage(texts::kStopService));
  const bool cloud = ReadSetting(settings::kPrinterType, "") == settings::kCloudPrinting;
  const bool retrying = state == State::Retrying;
  View().SetCaption(MainControl::lblModel,
                    texts::ToSystemCodePage(cloud ? (retrying ? texts::kCloudModeRetrying : texts::kCloudMode)
                                                  : (retrying ? texts::kLocalModeRetrying : texts::kLocalMode)));
  std::string tip = texts::ToSystemCodePage(retrying ? texts::kTrayTipRetrying : texts::kTrayTip);
  if (!printerText.empty()) tip += texts::ToSystemCodePage(texts::kTrayTipPrinterSeparator) + printerText;
  View().SetTrayTip(tip);
}

void TfrmMain::WatchPairingAddress(platform::IUiDispatcher& ui) {
  addressTimer_ = std::make_unique<UiTimer>(ui);
  const auto check = [this](const auto& again) -> void {
    if (ending_) return;
    CheckPairingAddress(false);
    addressTimer_->Schedule(kAddressCheckInterval, [again] { again(again); });
  };
  addressTimer_->Schedule(kAddressCheckInterval, [check] { check(check); });
}

void TfrmMain::CheckPairingAddress(bool atStart) {
  std::optional<std::vector<std::string>> current;
  std::string saved;
  if (tag_ == kServiceMeantToRun && !ending_) {
    try {
      if (ReadSetting(settings::kPrinterType, "") == settings::kLocalPrinting) {
        saved = ReadSetting(settings::kLocalAddr, "");
        current = AddressesWithout(saved);
      }
    } catch (const SettingsFileError&) {
      // The start has said what is wrong with the file.
    }
  }
  if (!current) {
    if (addressWarnedWith_) View().SetCaption(MainControl::lblAddressWarning, "");
    addressWarnedWith_.reset();
    return;
  }
  if (!atStart && addressWarnedWith_ == current) return;
  addressWarnedWith_ = current;
  View().SetCaption(MainControl::lblAddressWarning, texts::ToSystemCodePage(AddressGoneLabel(saved)));
  AddLog(texts::ToSystemCodePage(AddressGoneText(saved, *current)));
}

std::unique_ptr<TPrinterAdpater> MakeServiceController(platform::IUiDispatcher& ui, platform::ISpooler& spooler) {
  return std::make_unique<TPrinterAdpater>(ui, spooler);
}

int RunPrintServer(IProgramShell& shell, const ControllerMaker& makeController, StartKind start) {
  const auto claim = platform::ClaimSingleInstance(kSingleInstanceName);
  if (!claim) {
    // Where UAC is off the Run entry has started the program already.
    if (start == StartKind::ByLogonTask) return 0;
    shell.ShowMessage(texts::ToSystemCodePage(texts::kAlreadyRunning));
    return 1;
  }
  TfrmMain form(shell);
  form.Attach(shell.CreateMainWindow(form));
  std::unique_ptr<TPrinterAdpater> controller = makeController(shell.Ui());
  form.SetController(controller.get());
  form.WatchPairingAddress(shell.Ui());
  const int exitCode = shell.RunMessageLoop();
  form.StopWatchingPairingAddress();
  // The channels stop before the window goes: their last lines still have a log to go to.
  controller.reset();
  form.SetController(nullptr);
  shell.DestroyMainWindow();
  return exitCode;
}

}  // namespace pavix
