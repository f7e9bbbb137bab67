#include "uPrinter.h"

#include <exception>
#include <stdexcept>
#include <utility>

#include "SettingsVocabulary.h"
#include "Spooler.h"
#include "SystemText.h"
#include "uCommon.h"
#include "uLocalPrinter.h"
#include "uRuzadOridova.h"
#include "uTexts.h"

namespace pavix {

namespace {

// Best effort where an error is already on its way or none may leave.
void StopQuietly(TPrinterbase& channel) noexcept {
  try {
    channel.StopChannel();
  } catch (...) {
  }
}

bool Contains(const std::vector<std::string>& printers, const std::string& name) {
  for (const std::string& printer : printers) {
    if (platform::SameSystemTextIgnoringCase(printer, name)) return true;
  }
  return false;
}

}  // namespace

TPrinterAdpater::TPrinterAdpater(platform::IUiDispatcher& ui, platform::ISpooler& spooler,
                                 std::chrono::milliseconds retryInterval)
    : TPrinterAdpater(ChannelFactory{
                          [&ui, &spooler](LogFunction log) -> std::unique_ptr<TPrinterbase> {
                            return MakeStarted<TRuzadOridova>(std::move(log), ui, spooler);
                          },
                          [&ui, &spooler](LogFunction log) -> std::unique_ptr<TPrinterbase> {
                            return MakeStarted<TLocalPrinter>(std::move(log), ui, spooler);
                          },
                      },
                      ui, spooler, retryInterval) {}

TPrinterAdpater::TPrinterAdpater(ChannelFactory factory, platform::IUiDispatcher& ui, platform::ISpooler& spooler,
                                 std::chrono::milliseconds retryInterval,
                                 std::chrono::milliseconds printerWatchInterval)
    : factory_(std::move(factory)),
      retryInterval_(retryInterval),
      printerWatchInterval_(printerWatchInterval),
      ui_(ui),
      spooler_(spooler),
      retryTimer_(ui) {}

TPrinterAdpater::~TPrinterAdpater() {
  // Stopping a channel serves the UI queue: a retry must not run in there.
  ++requests_;
  retryTimer_.Cancel();
  printerWatch_.reset();
  currentChannel_ = nullptr;
  for (std::unique_ptr<TPrinterbase>* channel : {&cloudChannel_, &localChannel_}) {
    if (!*channel) continue;
    (*channel)->Running = false;
    StopQuietly(**channel);
    channel->reset();
  }
}

void TPrinterAdpater::Log(const std::string& text) const {
  if (LogCallback) LogCallback(text);
}

bool TPrinterAdpater::PrinterInstalled(const std::string& name) {
  if (installedPrinters_ && Contains(*installedPrinters_, name)) return true;
  // Installed since the list was taken, or the spooler was not up then.
  installedPrinters_ = spooler_.InstalledPrinters();
  return Contains(*installedPrinters_, name);
}

void TPrinterAdpater::StartService() {
  ++requests_;
  retryTimer_.Cancel();
  loggedReason_.clear();
  Start();
}

void TPrinterAdpater::StopService() {
  ++requests_;
  retryTimer_.Cancel();
  loggedReason_.clear();
  StopCurrentChannel();
  Log(texts::ToSystemCodePage(texts::kServiceStopped));
  Settle(ServiceState::Stopped);
}

void TPrinterAdpater::CancelRetry() {
  ++requests_;
  retryTimer_.Cancel();
  if (state_ == ServiceState::Retrying) Settle(ServiceState::Stopped);
}

std::optional<platform::PrinterState> TPrinterAdpater::PrinterState() const {
  if (!printerWatch_) return std::nullopt;
  return printerWatch_->State();
}

void TPrinterAdpater::StartPrinterWatch(const std::string& printerName) {
  printerWatch_ = std::make_unique<PrinterWatch>(
      ui_, spooler_, printerName, [this](const std::string& line) { Log(line); },
      [this] {
        if (OnPrinterStateChanged) OnPrinterStateChanged();
        if (OnStatusChanged) OnStatusChanged();
      },
      printerWatchInterval_);
}

void TPrinterAdpater::StopPrinterWatch() { printerWatch_.reset(); }

void TPrinterAdpater::StopCurrentChannel() {
  StopPrinterWatch();
  if (currentChannel_ == nullptr) return;
  currentChannel_->Running = false;
  currentChannel_->StopChannel();
}

void TPrinterAdpater::DropLocalChannel() {
  if (currentChannel_ == localChannel_.get()) currentChannel_ = nullptr;
  localChannel_->Running = false;
  StopQuietly(*localChannel_);
  localChannel_.reset();
}

void TPrinterAdpater::Start() {
  // Log lines and channel stops serve the UI queue, so a click can stop or
  // restart the service in the middle of this start; from then on that
  // request decides, and this start leaves everything to it.
  const std::uint64_t request = requests_;
  const auto superseded = [this, request] { return requests_ != request; };
  StopCurrentChannel();
  if (superseded()) return;

  const NameValueList settings = ReadSettings({settings::kPrinterType, settings::kPrinterModelType,
                                               settings::kLocalPort, settings::kLocalAddr, settings::kPrinterName});
  const std::string printerType = settings.Value(settings::kPrinterType);
  if (printerType.empty()) {
    Log(texts::ToSystemCodePage(texts::kConfigureFirst));
    if (!superseded()) Settle(ServiceState::Stopped);
    return;
  }
  const std::string printerName = settings.Value(settings::kPrinterName);
  if (printerName.empty()) {
    // Waiting cannot help: only the settings can.
    Log(texts::ToSystemCodePage(texts::kPrinterNotFound));
    if (!superseded()) Settle(ServiceState::Stopped);
    return;
  }
  const bool cloud = printerType == settings::kCloudPrinting;
  // As the local channel reads it: no port stored is the default port.
  const std::string storedPort = settings.Value(settings::kLocalPort);
  const std::string localPort = storedPort.empty() ? settings::kDefaultLocalPort : storedPort;
  lastStart_ = StartFacts{cloud, localPort, printerName, false, ""};
  if (!PrinterInstalled(printerName)) {
    lastStart_.printerMissing = true;
    RetryLater(texts::ToSystemCodePage(texts::kPrinterNotFound), request);
    return;
  }
  // The local channel listens on the port it was made with.
  if (!cloud && localChannel_ && localPort != localChannelPort_) {
    DropLocalChannel();
    if (superseded()) return;
  }
  std::unique_ptr<TPrinterbase>& channel = cloud ? cloudChannel_ : localChannel_;
  if (!channel) {
    const auto& make = cloud ? factory_.makeCloud : factory_.makeLocal;
    auto made = [&] {
      try {
        return make(LogCallback);
      } catch (...) {
        Settle(ServiceState::Stopped);
        throw;
      }
    }();
    if (!made) throw std::logic_error("The channel factory made no channel");
    channel = std::move(made);
    if (!cloud) localChannelPort_ = localPort;
  }
  currentChannel_ = channel.get();

  currentChannel_->Running = true;
  try {
    currentChannel_->StartChannel();
  } catch (const std::exception& error) {
    currentChannel_->Running = false;
    lastStart_.startError = error.what();
    StopQuietly(*currentChannel_);
    RetryLater(texts::ToSystemCodePage(texts::kServiceStartFailedPrefix) + error.what(), request);
    return;
  }
  if (superseded()) return;
  loggedReason_.clear();
  Log(texts::ToSystemCodePage(texts::kServiceStarted));
  if (superseded()) return;
  // The printer as this start read it: a changed setting is a new start.
  StartPrinterWatch(printerName);
  Settle(ServiceState::Serving);
  if (OnServing) OnServing();
}

void TPrinterAdpater::RetryLater(const std::string& reason, std::uint64_t request) {
  if (reason != loggedReason_) {
    const bool firstFailure = loggedReason_.empty();
    loggedReason_ = reason;
    Log(reason);
    if (firstFailure) Log(texts::ToSystemCodePage(texts::kServiceWillRetry));
  }
  if (requests_ != request) return;
  Settle(ServiceState::Retrying);
  // The timer's work may run inside a log line's pump; the start it retries
  // stops a channel, so it goes to the top of the loop first. A request
  // that came meanwhile, or the controller's end, makes it moot.
  retryTimer_.Schedule(retryInterval_, [this, request] {
    ui_.PostAtTopLevel([this, alive = std::weak_ptr<void>(alive_), request] {
      if (!alive.expired() && requests_ == request) Start();
    });
  });
}

void TPrinterAdpater::Settle(ServiceState state) {
  // Each retry that fails again changes nothing the window shows.
  const bool again = state == ServiceState::Retrying && state_ == ServiceState::Retrying;
  state_ = state;
  if (OnStateChanged && !again) OnStateChanged();
  if (OnStatusChanged) OnStatusChanged();
}

}  // namespace pavix
