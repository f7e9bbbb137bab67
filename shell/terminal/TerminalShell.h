#pragma once

#include <atomic>
#include <functional>
#include <iosfwd>
#include <memory>
#include <string>

#include "EventLoopDispatcher.h"
#include "ServiceNotifier.h"
#include "uMain.h"

// The program without a desktop: the log pane is standard output, message
// boxes go to a stream of their own, the UI thread is a plain event loop, and
// the dialogs are whatever the terminal command makes of them.
namespace pavix {

class TerminalShell final : public IProgramShell {
 public:
  // Each log line goes to `log`, at once, from the UI thread.
  TerminalShell(std::ostream& log, std::ostream& messages, std::ostream& errors);
  // Each log line is handed to `appendLogLine` on the UI thread.
  using LogLineSink = std::function<void(std::string line)>;
  TerminalShell(LogLineSink appendLogLine, std::ostream& messages, std::ostream& errors);
  ~TerminalShell() override;

  void ShowMessage(const std::string& text) override;
  void ShowError(const std::string& message) override;
  void ProcessMessages() override { ui_.ProcessPending(); }
  // From the UI thread or any other.
  void Terminate(int exitCode) override;
  void OpenWebAddress(const std::string& url) override;

  // The terminal commands set these; unset, a dialog cannot be shown here.
  std::function<bool(TfrmConfig&)> configDialog;
  std::function<bool(TfrmQrCode&)> qrCodeDialog;
  bool RunConfigDialog(TfrmConfig& form) override;
  bool RunQrCodeDialog(TfrmQrCode& form) override;

  IMainView& CreateMainWindow(TfrmMain& form) override;
  platform::IUiDispatcher& Ui() override { return ui_; }
  // SIGINT and SIGTERM act as the tray menu's "退出".
  int RunMessageLoop() override;

  // The service manager to keep informed while the message loop runs: the
  // watchdog from this UI thread, "STOPPING=1" when the loop ends, and
  // "RELOADING=1" before a reload. Unset: nobody is told. It must outlive
  // this shell.
  platform::IServiceNotifier* serviceNotifier = nullptr;
  // The service's state for the manager (STATUS=), asked by
  // ReportServiceStatus; unset, no status is sent.
  std::function<std::string()> serviceStatus;
  // UI thread: sends the service's state when it differs from the last sent.
  // "READY=1" follows the status once the message loop runs and after each
  // reload, whether the service then serves, retries by itself or is
  // stopped: the program works either way, and a start that waits for its
  // printer must not look like a start that hangs.
  void ReportServiceStatus();
  // Any thread: the stored settings changed; the running service stops and
  // starts again with them once the message loop's top gets to it (never
  // inside a log line or another reload). Requests made before it starts
  // are merged into it.
  void RequestReload();
  void DestroyMainWindow() override;

 private:
  class LogPane;
  void Ready();

  LogLineSink log_;
  std::ostream& messages_;
  std::ostream& errors_;
  platform::EventLoopDispatcher ui_;
  std::unique_ptr<LogPane> mainView_;
  TfrmMain* mainForm_ = nullptr;
  std::atomic<bool> terminated_{false};
  std::atomic<int> exitCode_{0};
  std::atomic<bool> reloadQueued_{false};
  std::string sentStatus_;
};

}  // namespace pavix
