#pragma once

#include <functional>
#include <memory>

// The operating system asking the program to read its settings again: SIGHUP
// on POSIX, what a service manager's reload and the settings command send.
// Windows has no such request.
namespace pavix::platform {

class IReloadWatch {
 public:
  virtual ~IReloadWatch() = default;
};

// Calls `onRequest` (on a thread of the watch's own) for each request while
// the watch lives; the default reaction (ending the process) is off
// meanwhile. POSIX: call it before starting any other thread, so that every
// thread leaves the signal to the watch. Windows: never calls.
std::unique_ptr<IReloadWatch> WatchReloadRequests(std::function<void()> onRequest);

}  // namespace pavix::platform
