#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>

#include "Thread.h"
#include "UiDispatcher.h"

// The print channel base: what the service controller sees of the local
// endpoint and the cloud channel.
namespace pavix {

// Receives each log line on the UI thread; the main window's AddLog.
using LogFunction = std::function<void(const std::string& text)>;

// How long a channel's thread waits for its log line to be shown before it
// goes on without it, and how many lines may wait for the UI thread at once.
inline constexpr std::chrono::milliseconds kLogShowWait{1000};
inline constexpr std::size_t kLogLinesWaiting = 512;

class TPrinterbase : public TThread {
 public:
  ~TPrinterbase() override;

  // The channel is meant to run: written by the controller on the UI thread,
  // read by the channel's loop and transport threads.
  std::atomic<bool> Running{false};

  // UI thread only. StartChannel (re)starts the transport, also when it runs
  // already; StopChannel stops it and leaves the thread idling.
  virtual void StartChannel() = 0;
  virtual void StopChannel() = 0;

  // From any thread: hands `text` to the log callback on the UI thread, in
  // the order the calls came, and returns once the callback has run (at once
  // on the UI thread). A UI thread that does not get to it within
  // kLogShowWait (a full output pipe, a window that does not answer) is not
  // waited for any longer: the line stays queued, the following lines do not
  // wait until the UI thread has shown a line again, and lines beyond
  // kLogLinesWaiting are left out. Where lines were left out, the log says
  // how many once it moves again. So a stuck log never holds up a job.
  void Log(const std::string& text);

 protected:
  TPrinterbase(LogFunction logCallback, platform::IUiDispatcher& ui);

  // For stopping a transport whose threads may be waiting in Log: on the UI
  // thread the queue keeps being served until `stop` returns, so neither
  // waits for the other for ever and no line is lost.
  void StopServingLog(const std::function<void()>& stop);

  platform::IUiDispatcher& Ui() const { return ui_; }

 private:
  // The lines on their way; shared with the work that shows them, which
  // may still be queued when the channel has gone.
  class LogQueue;

  const std::shared_ptr<LogQueue> log_;
  platform::IUiDispatcher& ui_;
};

}  // namespace pavix
