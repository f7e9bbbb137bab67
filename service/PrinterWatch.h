#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "IPrinter.h"
#include "Spooler.h"
#include "UiDispatcher.h"

// The configured printer's state while the service runs, so that the shop
// sees printer trouble before the next order fails.
namespace pavix {

inline constexpr std::chrono::milliseconds kPrinterWatchInterval{2000};

// Asks the spooler about one printer every interval on a thread of its own,
// which only ever posts to the UI thread, so the UI never waits for the
// spooler. A state counts once two looks in a row agree: a printer being
// dialled for a moment at each job is no change. Each change is logged once,
// on the UI thread, then OnChanged runs there; the first state is logged
// only when it is trouble.
class PrinterWatch {
 public:
  PrinterWatch(platform::IUiDispatcher& ui, platform::ISpooler& spooler, std::string printerName, LogFunction log,
               std::function<void()> onChanged, std::chrono::milliseconds interval = kPrinterWatchInterval);
  // Ends the wait at once and joins the thread; a question already put to
  // the spooler is answered first. Changes still queued are dropped.
  ~PrinterWatch();
  PrinterWatch(const PrinterWatch&) = delete;
  PrinterWatch& operator=(const PrinterWatch&) = delete;

  // UI thread: the state last reported; nullopt before the first.
  std::optional<platform::PrinterState> State() const { return state_; }

 private:
  void Watch(std::stop_token stop);
  void Report(platform::PrinterState state);

  platform::IUiDispatcher& ui_;
  platform::ISpooler& spooler_;
  const std::string printerName_;  // system code page
  LogFunction log_;
  std::function<void()> onChanged_;
  const std::chrono::milliseconds interval_;
  std::optional<platform::PrinterState> state_;
  // Changes queued to the UI thread hold it weakly: they may outlive the watch.
  std::shared_ptr<void> alive_ = std::make_shared<int>(0);
  std::jthread thread_;  // last: it starts once everything above is set
};

// The state in the log's language, UTF-8 ("缺纸").
std::string PrinterStateText(platform::PrinterState state);
// The log line for a change to `state` ("打印机【Receipt】：缺纸"), system code page.
std::string PrinterStateLine(const std::string& printerName, platform::PrinterState state);

}  // namespace pavix
