#pragma once

#include <array>
#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ControlLayout.h"
#include "LocalDateTime.h"
#include "Shell.h"
#include "ShellTexts.h"
#include "UiDispatcher.h"
#include "UiTimer.h"
#include "uPrinter.h"

// The main window: the service mode, the start/stop, settings and pairing
// buttons, the log, and the tray icon it hides into. Also the program's life
// from the single-instance check to the last window.
namespace pavix {

enum class MainControl {
  FlatPanel1,
  Label1,
  lblModel,
  FlatButton4,
  FlatButton2,
  FlatButton1,
  Panel1,
  Memo,
  lblAddressWarning,  // empty while the saved address is one of the PC's
  lblPrinterState,
};

inline constexpr WindowLayout kMainWindow{texts::kMainCaption, 440, 533};
inline constexpr std::array<ControlLayout<MainControl>, 10> kMainLayout{{
    {MainControl::FlatPanel1, "FlatPanel1", ControlKind::Panel, "", 0, 0, 440, 77},
    {MainControl::Label1, "Label1", ControlKind::Label, texts::kModeLabel, 12, 15, 75, 13},
    {MainControl::lblModel, "lblModel", ControlKind::Label, "", 81, 15, 97, 13},
    {MainControl::FlatButton4, "FlatButton4", ControlKind::Button, texts::kPairingButton, 13, 47, 70, 25},
    {MainControl::FlatButton2, "FlatButton2", ControlKind::Button, texts::kSettingsButton, 116, 47, 75, 25},
    {MainControl::FlatButton1, "FlatButton1", ControlKind::Button, texts::kStartService, 353, 46, 70, 25},
    {MainControl::Panel1, "Panel1", ControlKind::Panel, "", 0, 77, 440, 2},
    {MainControl::Memo, "Memo", ControlKind::Memo, "", 0, 79, 440, 454},
    {MainControl::lblAddressWarning, "lblAddressWarning", ControlKind::Label, "", 12, 30, 416, 13},
    {MainControl::lblPrinterState, "lblPrinterState", ControlKind::Label, "", 184, 15, 240, 13},
}};
// The log pane holds about the newest kLogLinesKept lines: the oldest go a
// chunk at a time, so that an append stays cheap after months of running.
inline constexpr std::size_t kLogLinesKept = 5000;
inline constexpr std::size_t kLogLinesDroppedAtOnce = 500;
// How often the saved address is compared with the PC's while serving locally.
inline constexpr std::chrono::seconds kAddressCheckInterval{5};

class IMainView {
 public:
  virtual ~IMainView() = default;
  virtual void SetCaption(MainControl control, const std::string& caption) = 0;
  // Appends one line at the end of the log pane.
  virtual void AppendLogLine(const std::string& line) = 0;
  // Removes the first `count` lines of the log pane; a view that keeps no
  // lines has nothing to do.
  virtual void DropOldestLogLines(std::size_t /*count*/) {}
  virtual void SetWindowVisible(bool visible) = 0;
  virtual void SetTrayIconVisible(bool visible) = 0;
  virtual void SetTrayTip(const std::string& tip) = 0;
};

// "<short date> <long time>  <text>"; the time is left out at 00:00:00.
std::string LogLine(const platform::CalendarDateTime& moment, const std::string& text);

class TfrmMain {
 public:
  using Clock = std::function<platform::CalendarDateTime()>;

  explicit TfrmMain(IShell& shell, Clock now = platform::LocalNow);

  // The window's controls; the controller comes after the window is made.
  void Attach(IMainView& view) { view_ = &view; }
  void SetController(TPrinterAdpater* controller) { controller_ = controller; }

  // The log callback of the whole print service; UI thread.
  void AddLog(const std::string& text);

  void FormShow();
  void FlatButton1Click();  // start / stop
  void FlatButton2Click();  // settings
  void FlatButton4Click();  // pairing code
  // Any request to close the window: it hides to the tray. Always false (refused).
  bool FormCloseQuery();
  void TrayIcon1DblClick();
  // "退出": ends the message loop; from then on the start, stop, settings
  // and reload actions do nothing.
  void N1Click();
  // The settings changed outside the window (a reload request): the service
  // stops and starts again with them, as after a save in the settings dialog.
  void ApplyChangedSettings();
  // The mode label, the button and the tray's tip after the controller's
  // state changed, also by a retry of its own.
  void ShowServiceState();
  // While the local service is meant to run: compares the saved address with
  // the PC's now and every kAddressCheckInterval, logging a warning when it
  // is not among them (again at each start, or when the PC's addresses
  // change) and showing it until it is resolved. The setting stays as it is.
  void WatchPairingAddress(platform::IUiDispatcher& ui);
  void CheckPairingAddress(bool atStart);
  // Once the message loop has ended: no check runs while the program ends.
  void StopWatchingPairingAddress() { addressTimer_.reset(); }

  // 100 while the service is meant to run, else 0 (FlatButton1's Tag).
  int Tag() const { return tag_; }
  bool FirstShowDone() const { return firstShowDone_; }
  bool FirewallChecked() const { return firewallChecked_; }

 private:
  IMainView& View() const;
  TPrinterAdpater& Controller() const;
  // Starts or stops the service with the stored settings; nothing once
  // "退出" was chosen, and only a log line when the settings say no mode.
  void SetServiceRunning(bool run);

  IShell& shell_;
  Clock now_;
  IMainView* view_ = nullptr;
  TPrinterAdpater* controller_ = nullptr;
  int tag_ = 0;
  bool firstShowDone_ = false;
  bool firewallChecked_ = false;
  bool ending_ = false;  // "退出" was chosen
  std::size_t logLines_ = 0;
  // The PC's addresses when the missing saved address was last warned of.
  std::optional<std::vector<std::string>> addressWarnedWith_;
  std::unique_ptr<UiTimer> addressTimer_;
};

// A toolkit's side of the program: the main window and its message loop.
class IProgramShell : public IShell {
 public:
  // Makes the main window, its events going to `form`.
  virtual IMainView& CreateMainWindow(TfrmMain& form) = 0;
  virtual platform::IUiDispatcher& Ui() = 0;
  // Shows the main window (which runs its FormShow) and handles messages
  // until Terminate; returns the exit status given there.
  virtual int RunMessageLoop() = 0;
  virtual void DestroyMainWindow() = 0;
};

using ControllerMaker = std::function<std::unique_ptr<TPrinterAdpater>(platform::IUiDispatcher&)>;
// The controller with the real channels, printing to `spooler`.
std::unique_ptr<TPrinterAdpater> MakeServiceController(platform::IUiDispatcher& ui, platform::ISpooler& spooler);

inline constexpr const char* kSingleInstanceName = "RazODAVezev";

// How the program was started: by someone, or by the log-on task (with
// kAutostartArgument), whose copy leaves quietly when another already runs.
enum class StartKind { ByUser, ByLogonTask };

// The program: refuses a second copy, makes the window and the controller,
// runs the message loop, then destroys the controller (stopping the
// channels) and the window. Returns the exit status.
int RunPrintServer(IProgramShell& shell, const ControllerMaker& makeController, StartKind start = StartKind::ByUser);

}  // namespace pavix
