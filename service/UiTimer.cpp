#include "UiTimer.h"

#include <cstdint>
#include <optional>
#include <utility>

namespace pavix {

struct UiTimer::State {
  std::mutex mutex;
  // Counts schedules and cancels: queued work of an older count is stale.
  std::uint64_t generation = 0;
  std::optional<Clock::time_point> due;
  std::function<void()> work;

  // On the UI thread, for work queued at `queuedGeneration`.
  void RunIfCurrent(std::uint64_t queuedGeneration) {
    std::function<void()> current;
    {
      std::lock_guard lock(mutex);
      if (queuedGeneration != generation || !work) return;
      current = std::exchange(work, nullptr);
    }
    current();
  }
};

UiTimer::UiTimer(platform::IUiDispatcher& ui) : ui_(ui), state_(std::make_shared<State>()) {}

UiTimer::~UiTimer() {
  Cancel();
  if (!thread_.joinable()) return;
  thread_.request_stop();
  thread_.join();
}

void UiTimer::Schedule(std::chrono::milliseconds delay, std::function<void()> work) {
  {
    std::lock_guard lock(state_->mutex);
    ++state_->generation;
    state_->due = Clock::now() + delay;
    state_->work = std::move(work);
  }
  // Made at the first use, on the UI thread: it takes that thread's signal
  // mask, which by then leaves the termination signals to their watcher.
  if (!thread_.joinable()) thread_ = std::jthread([this](std::stop_token stop) { Run(stop); });
  changed_.notify_all();
}

void UiTimer::Cancel() {
  {
    std::lock_guard lock(state_->mutex);
    ++state_->generation;
    state_->due.reset();
    state_->work = nullptr;
  }
  changed_.notify_all();
}

bool UiTimer::Pending() const {
  std::lock_guard lock(state_->mutex);
  return static_cast<bool>(state_->work);
}

void UiTimer::Run(std::stop_token stop) {
  std::unique_lock lock(state_->mutex);
  while (!stop.stop_requested()) {
    if (!state_->due) {
      changed_.wait(lock, stop, [this] { return state_->due.has_value(); });
      continue;
    }
    const std::uint64_t generation = state_->generation;
    const Clock::time_point due = *state_->due;
    // Woken early by a new schedule, a cancel or the end: look again.
    if (changed_.wait_until(lock, stop, due, [&] { return state_->generation != generation; })) continue;
    if (stop.stop_requested()) break;
    state_->due.reset();
    lock.unlock();
    try {
      ui_.Post([state = state_, generation] { state->RunIfCurrent(generation); });
    } catch (...) {
      // The UI thread is gone: nobody is left to run the work.
    }
    lock.lock();
  }
}

}  // namespace pavix
