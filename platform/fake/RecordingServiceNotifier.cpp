/*
 * Records each state sent, under one mutex, and wakes every waiter on each send, so a test thread
 * can block until a state has arrived as often as it needs.
 */
#include "RecordingServiceNotifier.h"

#include <algorithm>

namespace pavix::platform {

void RecordingServiceNotifier::Notify(std::string_view state) {
  std::lock_guard lock(mutex_);
  states_.emplace_back(state);
  changed_.notify_all();
}

std::vector<std::string> RecordingServiceNotifier::States() const {
  std::lock_guard lock(mutex_);
  return states_;
}

std::size_t RecordingServiceNotifier::Count(std::string_view state) const {
  std::lock_guard lock(mutex_);
  return static_cast<std::size_t>(std::count(states_.begin(), states_.end(), state));
}

bool RecordingServiceNotifier::WaitFor(std::string_view state, std::size_t count,
                                       std::chrono::milliseconds timeout) const {
  std::unique_lock lock(mutex_);
  // The predicate is checked before the first wait, so a count already reached returns true at
  // once; it counts exact matches, including states sent before the call.
  return changed_.wait_for(lock, timeout, [&] {
    return static_cast<std::size_t>(std::count(states_.begin(), states_.end(), state)) >= count;
  });
}

}  // namespace pavix::platform
