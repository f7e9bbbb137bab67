#pragma once

#include <functional>
#include <memory>
#include <string_view>

// Another process of the machine asking the running copy to quit, as the
// installer does before it replaces the program's files. Windows reaches a
// copy in any session through global names; POSIX has SIGTERM for this and
// watches nothing.
namespace pavix::platform {

class IQuitWatch {
 public:
  virtual ~IQuitWatch() = default;
};

// While the watch lives, `onRequest` runs on a thread of the watch's own for
// each request made under `name`.
std::unique_ptr<IQuitWatch> WatchQuitRequests(std::string_view name, std::function<void()> onRequest);

// Asks the copy that watches under `name` to quit: the id of its process, or
// 0 when none watches.
unsigned long RequestQuit(std::string_view name);

}  // namespace pavix::platform
