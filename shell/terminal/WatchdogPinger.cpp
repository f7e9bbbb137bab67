#include "WatchdogPinger.h"

namespace pavix {

WatchdogPinger::WatchdogPinger(platform::IUiDispatcher& ui, platform::IServiceNotifier& notifier)
    : ui_(ui), ping_(std::make_shared<Ping>(notifier)) {
  const std::chrono::microseconds interval = notifier.WatchdogInterval();
  if (interval.count() <= 0) return;
  // Half the interval, as the manager advises: one late ping is not yet a death.
  thread_ = std::jthread([this, period = interval / 2](std::stop_token stop) { Run(stop, period); });
}

WatchdogPinger::~WatchdogPinger() {
  ping_->active = false;
  if (!thread_.joinable()) return;
  thread_.request_stop();
  thread_.join();
}

void WatchdogPinger::Run(std::stop_token stop, std::chrono::microseconds period) {
  std::unique_lock lock(mutex_);
  while (!stop.stop_requested()) {
    if (!ping_->queued.exchange(true)) {
      try {
        ui_.Post([ping = ping_] {
          ping->queued = false;
          if (ping->active) ping->notifier.Watchdog();
        });
      } catch (const platform::DispatcherClosedError&) {
        return;  // the UI thread is gone: nothing left to vouch for
      }
    }
    wake_.wait_for(lock, stop, period, [] { return false; });
  }
}

}  // namespace pavix
