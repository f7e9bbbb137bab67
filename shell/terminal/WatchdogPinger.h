#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

#include "ServiceNotifier.h"
#include "UiDispatcher.h"

namespace pavix {

// Proves to the service manager that the UI thread still serves its queue:
// every job and every log line waits for that thread, so a stuck one must
// get the service restarted. A timer thread queues a "WATCHDOG=1" at half
// the manager's interval and the UI thread sends it when it runs; one that
// has not run yet is not queued again, so a stuck UI thread sends nothing
// and the queue does not grow. The notifier must outlive the dispatcher's
// queue.
class WatchdogPinger {
 public:
  // Nothing happens when the manager wants no watchdog.
  WatchdogPinger(platform::IUiDispatcher& ui, platform::IServiceNotifier& notifier);
  ~WatchdogPinger();
  WatchdogPinger(const WatchdogPinger&) = delete;
  WatchdogPinger& operator=(const WatchdogPinger&) = delete;

 private:
  void Run(std::stop_token stop, std::chrono::microseconds period);

  // Shared with the queued ping, which may outlive the pinger in the queue.
  struct Ping {
    explicit Ping(platform::IServiceNotifier& n) : notifier(n) {}
    platform::IServiceNotifier& notifier;
    std::atomic<bool> queued{false};
    std::atomic<bool> active{true};
  };

  platform::IUiDispatcher& ui_;
  std::shared_ptr<Ping> ping_;
  std::mutex mutex_;
  std::condition_variable_any wake_;
  std::jthread thread_;
};

}  // namespace pavix
