#include "PrinterWatch.h"

#include <condition_variable>
#include <mutex>
#include <utility>

#include "CodePage.h"
#include "uTexts.h"

namespace pavix {

using platform::PrinterState;

std::string PrinterStateText(PrinterState state) {
  switch (state) {
    case PrinterState::Ready: return std::string(texts::kPrinterStateReady);
    case PrinterState::Offline: return std::string(texts::kPrinterStateOffline);
    case PrinterState::Paused: return std::string(texts::kPrinterStatePaused);
    case PrinterState::OutOfPaper: return std::string(texts::kPrinterStateOutOfPaper);
    case PrinterState::DoorOpen: return std::string(texts::kPrinterStateDoorOpen);
    case PrinterState::Error: return std::string(texts::kPrinterStateError);
    case PrinterState::Unknown: break;
  }
  return std::string(texts::kPrinterStateUnknown);
}

std::string PrinterStateLine(const std::string& printerName, PrinterState state) {
  const std::string_view what = state == PrinterState::Ready ? texts::kPrinterBackToNormal : "";
  const std::string text = what.empty() ? PrinterStateText(state) : std::string(what);
  return texts::FillIn(texts::kPrinterLine, {printerName, platform::Utf8ToSystem(text)});
}

PrinterWatch::PrinterWatch(platform::IUiDispatcher& ui, platform::ISpooler& spooler, std::string printerName,
                           LogFunction log, std::function<void()> onChanged, std::chrono::milliseconds interval)
    : ui_(ui),
      spooler_(spooler),
      printerName_(std::move(printerName)),
      log_(std::move(log)),
      onChanged_(std::move(onChanged)),
      interval_(interval),
      thread_([this](std::stop_token stop) { Watch(std::move(stop)); }) {}

PrinterWatch::~PrinterWatch() {
  alive_.reset();
  thread_.request_stop();
  // The thread never waits for the UI thread, so this join waits at most
  // for one answer of the spooler.
  if (thread_.joinable()) thread_.join();
}

void PrinterWatch::Watch(std::stop_token stop) {
  std::mutex mutex;
  std::condition_variable_any wakeUp;
  std::optional<PrinterState> counted;
  std::optional<PrinterState> lastLook;
  const auto pause = [&] {
    std::unique_lock lock(mutex);
    wakeUp.wait_for(lock, stop, interval_, [] { return false; });
    return !stop.stop_requested();
  };
  // The first look waits too: a start has the channel to bring up, and
  // asking the spooler at that moment would only compete with it.
  while (pause()) {
    const PrinterState look = spooler_.StateOf(printerName_);
    if (look == lastLook && look != counted) {
      counted = look;
      try {
        ui_.Post([this, alive = std::weak_ptr<void>(alive_), look] {
          if (!alive.expired()) Report(look);
        });
      } catch (const platform::DispatcherClosedError&) {
        return;  // the UI thread has gone: nobody is left to tell
      }
    }
    lastLook = look;
  }
}

void PrinterWatch::Report(PrinterState state) {
  const bool first = !state_;
  state_ = state;
  // Nothing to say of a printer that is fine, or that the spooler cannot tell of, at the start.
  const bool worthSaying = !first || (state != PrinterState::Ready && state != PrinterState::Unknown);
  if (worthSaying && log_) log_(PrinterStateLine(printerName_, state));
  if (onChanged_) onChanged_();
}

}  // namespace pavix
