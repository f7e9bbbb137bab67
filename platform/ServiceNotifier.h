#pragma once

#include <chrono>
#include <memory>
#include <string_view>

// Telling the service manager how the program is doing: ready, reloading,
// stopping, still alive. On Linux this is systemd's notification protocol (a
// datagram of "NAME=VALUE" lines to the socket named by NOTIFY_SOCKET);
// where no manager asked for it, every message goes nowhere.
namespace pavix::platform {

class IServiceNotifier {
 public:
  virtual ~IServiceNotifier() = default;

  // Sends one state, e.g. "READY=1". Any thread. Best effort: a manager that
  // is gone must not stop the program.
  virtual void Notify(std::string_view state) = 0;
  // How often the manager wants "WATCHDOG=1" at least; zero when it does not.
  virtual std::chrono::microseconds WatchdogInterval() const = 0;

  void Ready() { Notify("READY=1"); }
  void Reloading() { Notify("RELOADING=1"); }
  void Stopping() { Notify("STOPPING=1"); }
  void Watchdog() { Notify("WATCHDOG=1"); }
};

// The manager that started this process, as its environment names it
// (NOTIFY_SOCKET, WATCHDOG_USEC, WATCHDOG_PID); a silent one when there is
// none. Windows: always silent.
std::unique_ptr<IServiceNotifier> ServiceManagerNotifier();

}  // namespace pavix::platform
