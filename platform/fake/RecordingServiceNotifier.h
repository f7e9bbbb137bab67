#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include "ServiceNotifier.h"

// A service manager in memory for the tests: it keeps every state sent, in
// order, and asks for the watchdog interval a test gives it.
namespace pavix::platform {

class RecordingServiceNotifier final : public IServiceNotifier {
 public:
  explicit RecordingServiceNotifier(std::chrono::microseconds watchdog = std::chrono::microseconds(0))
      : watchdog_(watchdog) {}

  void Notify(std::string_view state) override;
  std::chrono::microseconds WatchdogInterval() const override { return watchdog_; }

  std::vector<std::string> States() const;
  std::size_t Count(std::string_view state) const;
  // True once `state` has been sent `count` times, false when `timeout` passes first.
  bool WaitFor(std::string_view state, std::size_t count, std::chrono::milliseconds timeout) const;

 private:
  std::chrono::microseconds watchdog_;
  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  std::vector<std::string> states_;
};

}  // namespace pavix::platform
