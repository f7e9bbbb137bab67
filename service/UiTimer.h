#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <stop_token>
#include <thread>

#include "UiDispatcher.h"

namespace pavix {

// A one-shot timer whose work runs on the UI thread. Its own thread, made at
// the first Schedule, only sleeps until the time is due and then queues the
// work, so the UI thread never waits for it. Work that is cancelled, replaced or outlived by the
// timer never runs, even when it was queued already.
class UiTimer {
 public:
  explicit UiTimer(platform::IUiDispatcher& ui);
  // Cancels, then ends and joins the thread.
  ~UiTimer();
  UiTimer(const UiTimer&) = delete;
  UiTimer& operator=(const UiTimer&) = delete;

  // UI thread: `work` runs once `delay` has passed, in place of any work
  // scheduled before.
  void Schedule(std::chrono::milliseconds delay, std::function<void()> work);
  // UI thread: the scheduled work, queued or not, will not run.
  void Cancel();
  // Work is scheduled and has not run yet.
  bool Pending() const;

 private:
  // Shared with queued work, which may outlive the timer.
  struct State;
  using Clock = std::chrono::steady_clock;

  void Run(std::stop_token stop);

  platform::IUiDispatcher& ui_;
  std::shared_ptr<State> state_;
  std::condition_variable_any changed_;
  std::jthread thread_;  // from the first Schedule on
};

}  // namespace pavix
