#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "IPrinter.h"
#include "PrinterWatch.h"
#include "UiDispatcher.h"
#include "UiTimer.h"

// The service controller: the one object through which the shell starts and
// stops the print service in the configured mode.
namespace pavix {

// How long a start that could not serve waits before it tries again.
inline constexpr std::chrono::milliseconds kStartRetryInterval{3000};

class TPrinterAdpater {
 public:
  // How the two channels are made; tests put recording channels here. Each
  // maker gets the controller's LogCallback at the time of the start that
  // makes the channel.
  struct ChannelFactory {
    std::function<std::unique_ptr<TPrinterbase>(LogFunction)> makeCloud;
    std::function<std::unique_ptr<TPrinterbase>(LogFunction)> makeLocal;
  };

  enum class ServiceState {
    Stopped,   // not started, stopped, or a start that cannot succeed by waiting
    Retrying,  // a start could not serve and is tried again every retry interval
    Serving,   // the current channel was started
  };

  // The real channels (TRuzadOridova, TLocalPrinter) on `ui`, printing to `spooler`.
  TPrinterAdpater(platform::IUiDispatcher& ui, platform::ISpooler& spooler,
                  std::chrono::milliseconds retryInterval = kStartRetryInterval);
  // Retries are handed to `ui`, the thread every call below runs on; the
  // printer is looked for and watched in `spooler`.
  TPrinterAdpater(ChannelFactory factory, platform::IUiDispatcher& ui, platform::ISpooler& spooler,
                  std::chrono::milliseconds retryInterval = kStartRetryInterval,
                  std::chrono::milliseconds printerWatchInterval = kPrinterWatchInterval);
  // Ends the retrying, then cloud channel first, then local: not running,
  // stopped, destroyed.
  ~TPrinterAdpater();
  TPrinterAdpater(const TPrinterAdpater&) = delete;
  TPrinterAdpater& operator=(const TPrinterAdpater&) = delete;

  // Set by the main window before every StartService.
  LogFunction LogCallback;
  // UI thread, after every start, retry and stop has settled (not after a
  // retry that fails again); State() says how.
  std::function<void()> OnStateChanged;
  // UI thread, each time a start (the first try or a retry) has the channel
  // serving, right after "服务成功启动" is logged.
  std::function<void()> OnServing;
  // UI thread, after every start, retry and stop has settled, also a retry
  // that fails again (its reason may have changed): for whoever reports the
  // service's state elsewhere, beside the window's OnStateChanged.
  std::function<void()> OnStatusChanged;
  // UI thread, when the watched printer's state changed (then
  // OnStatusChanged runs too).
  std::function<void()> OnPrinterStateChanged;

  // What the last start read and, while it retries, what it waits for.
  struct StartFacts {
    bool cloud = false;
    std::string port;     // the local channel's (the default when none is stored)
    std::string printer;  // as configured, system code page
    // While Retrying: the printer is not installed yet, or else the
    // channel's start raised this (system code page).
    bool printerMissing = false;
    std::string startError;
  };
  const StartFacts& LastStart() const { return lastStart_; }

  // UI thread. A start whose mode and printer name are set but that cannot
  // serve (the printer is not installed or the spooler does not answer yet,
  // the channel's start raised, for example on a taken port) logs its reason
  // once and tries again by itself every retry interval until it serves or
  // StopService, StartService or CancelRetry comes. A channel whose start
  // raised is left stopped (Running false, StopChannel called) but stays the
  // current one. Errors raised while making a channel reach the caller and
  // end the retrying; a channel that could not be made is tried again at the
  // next start. The channel stopped at the beginning of a start is marked not
  // running, so a start that ends in another mode or at a failed check never
  // leaves a stopped channel reconnecting by itself. A local channel made for
  // another LocalPort than the stored one is made anew.
  void StartService();
  void StopService();
  // UI thread: no further retry (a retrying service is then Stopped); the
  // channels are left as they are.
  void CancelRetry();

  ServiceState State() const { return state_; }
  // While serving: the configured printer's state once the watch has told
  // it; nullopt before, and while the service does not serve.
  std::optional<platform::PrinterState> PrinterState() const;

  // Where the service prints, for the settings dialog's list of printers.
  platform::ISpooler& Spooler() const { return spooler_; }

  // The channel last started (stays set after a stop), for the shell and tests.
  TPrinterbase* CurrentChannel() const { return currentChannel_; }

 private:
  void Start();
  void StopCurrentChannel();
  // Logs `reason` unless it was the last one logged, then waits to try again
  // unless another request came meanwhile.
  void RetryLater(const std::string& reason, std::uint64_t request);
  void Settle(ServiceState state);
  void Log(const std::string& text) const;
  bool PrinterInstalled(const std::string& name);
  void DropLocalChannel();
  void StartPrinterWatch(const std::string& printerName);
  void StopPrinterWatch();

  ChannelFactory factory_;
  TPrinterbase* currentChannel_ = nullptr;
  std::unique_ptr<TPrinterbase> cloudChannel_;
  std::unique_ptr<TPrinterbase> localChannel_;
  // The LocalPort setting localChannel_ was made with.
  std::string localChannelPort_;
  // Taken afresh whenever the configured printer is not in it.
  std::optional<std::vector<std::string>> installedPrinters_;
  const std::chrono::milliseconds retryInterval_;
  const std::chrono::milliseconds printerWatchInterval_;
  // Lives while the service serves, for the printer that start read.
  std::unique_ptr<PrinterWatch> printerWatch_;
  ServiceState state_ = ServiceState::Stopped;
  StartFacts lastStart_;
  // The failure last logged since the last start asked for; empty when none.
  std::string loggedReason_;
  // Counts StartService, StopService and CancelRetry calls.
  std::uint64_t requests_ = 0;
  platform::IUiDispatcher& ui_;
  platform::ISpooler& spooler_;
  // Retries queued at the top of the loop hold it weakly: they may outlive the controller.
  std::shared_ptr<void> alive_ = std::make_shared<int>(0);
  UiTimer retryTimer_;
};

}  // namespace pavix
