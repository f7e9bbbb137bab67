#pragma once

#include <memory>
#include <string_view>

// One running copy of the program per machine (Windows) or per user and
// settings (POSIX).
namespace pavix::platform {

// Held for as long as this process is the running copy.
class ISingleInstanceClaim {
 public:
  virtual ~ISingleInstanceClaim() = default;
};

// Claims the name `name` for this process; nullptr when another process of
// the same user holds it already (Windows: any process of the machine, in any
// session). Windows: a named mutex in the global namespace. POSIX: an advisory lock on a file in the service's
// RUNTIME_DIRECTORY, else XDG_RUNTIME_DIR, else /tmp, released by the system
// when the process ends however it ends; the file names this process and the
// settings file it serves, for RequestReloadOfRunningCopy.
std::unique_ptr<ISingleInstanceClaim> ClaimSingleInstance(std::string_view name);

enum class ReloadRequest {
  NoCopyRunning,  // nothing to tell: the next start reads the settings anyway
  Sent,
  NotSent,  // a copy runs (or may) but could not be told
};

// Asks the copy that holds the claim `name` and serves the same settings as
// this process to read them again. POSIX:
// the copy is looked for in this process's lock folder and in the system
// service's (/run/pavix-print-server) and sent SIGHUP, which only works for
// a copy of the same user or from root. Windows: NotSent (no copy takes such
// requests).
ReloadRequest RequestReloadOfRunningCopy(std::string_view name);

}  // namespace pavix::platform
