#include "TerminalShell.h"

#include <ostream>

#include "Browser.h"
#include "TerminationRequests.h"
#include "WatchdogPinger.h"

namespace pavix {

class TerminalShell::LogPane final : public IMainView {
 public:
  explicit LogPane(const LogLineSink& append) : append_(append) {}
  void SetCaption(MainControl, const std::string&) override {}
  void AppendLogLine(const std::string& line) override { append_(line); }
  void SetWindowVisible(bool) override {}
  void SetTrayIconVisible(bool) override {}
  void SetTrayTip(const std::string&) override {}

 private:
  const LogLineSink& append_;
};

TerminalShell::TerminalShell(std::ostream& log, std::ostream& messages, std::ostream& errors)
    // One line at a time, at once: whoever reads the stream sees it when it happens.
    : TerminalShell([&log](const std::string& line) { log << line << std::endl; }, messages, errors) {}

TerminalShell::TerminalShell(LogLineSink appendLogLine, std::ostream& messages, std::ostream& errors)
    : log_(std::move(appendLogLine)), messages_(messages), errors_(errors) {}

TerminalShell::~TerminalShell() = default;

void TerminalShell::ShowMessage(const std::string& text) { messages_ << text << std::endl; }

void TerminalShell::ShowError(const std::string& message) { errors_ << message << std::endl; }

void TerminalShell::Terminate(int exitCode) {
  exitCode_ = exitCode;
  terminated_ = true;
  ui_.Post([] {});  // wakes the loop to see it
}

void TerminalShell::OpenWebAddress(const std::string& url) { platform::OpenWebAddress(url); }

bool TerminalShell::RunConfigDialog(TfrmConfig& form) { return configDialog ? configDialog(form) : false; }

bool TerminalShell::RunQrCodeDialog(TfrmQrCode& form) { return qrCodeDialog ? qrCodeDialog(form) : false; }

IMainView& TerminalShell::CreateMainWindow(TfrmMain& form) {
  mainForm_ = &form;
  mainView_ = std::make_unique<LogPane>(log_);
  return *mainView_;
}

int TerminalShell::RunMessageLoop() {
  const auto watch = platform::WatchTerminationRequests([this] {
    ui_.Post([this] {
      if (mainForm_ != nullptr) RunUiAction(*this, [this] { mainForm_->N1Click(); });
    });
  });
  std::unique_ptr<WatchdogPinger> watchdog;
  if (serviceNotifier != nullptr) watchdog = std::make_unique<WatchdogPinger>(ui_, *serviceNotifier);
  // The first start runs inside the loop, as every later one: a reload or
  // a stop asked for meanwhile waits for it.
  ui_.PostAtTopLevel([this] {
    if (mainForm_ != nullptr) RunUiAction(*this, [this] { mainForm_->FormShow(); });
    Ready();
  });
  while (!terminated_) {
    // Queued work that raises is reported as a window's event would be, and the loop goes on.
    RunUiAction(*this, [this] { ui_.ServeUntil([this] { return terminated_.load(); }); });
  }
  if (serviceNotifier != nullptr) serviceNotifier->Stopping();
  return exitCode_;
}

void TerminalShell::RequestReload() {
  // Requests that come while one waits are one reload: it reads the settings as they are then.
  if (reloadQueued_.exchange(true)) return;
  ui_.PostAtTopLevel([this] {
    reloadQueued_ = false;
    if (mainForm_ == nullptr || terminated_) return;
    if (serviceNotifier != nullptr) serviceNotifier->Reloading();
    RunUiAction(*this, [this] { mainForm_->ApplyChangedSettings(); });
    Ready();
  });
}

void TerminalShell::ReportServiceStatus() {
  // The controller behind serviceStatus goes before the main window does.
  if (serviceNotifier == nullptr || !serviceStatus || terminated_) return;
  std::string status = serviceStatus();
  if (status == sentStatus_) return;
  serviceNotifier->Notify("STATUS=" + status);
  sentStatus_ = std::move(status);
}

void TerminalShell::Ready() {
  if (serviceNotifier == nullptr) return;
  ReportServiceStatus();
  serviceNotifier->Ready();
}

void TerminalShell::DestroyMainWindow() {
  serviceStatus = nullptr;
  mainForm_ = nullptr;
  mainView_.reset();
}

}  // namespace pavix
