#include "QuitRequests.h"

namespace pavix::platform {

namespace {

class NoQuitWatch final : public IQuitWatch {};

}  // namespace

std::unique_ptr<IQuitWatch> WatchQuitRequests(std::string_view, std::function<void()>) {
  return std::make_unique<NoQuitWatch>();
}

unsigned long RequestQuit(std::string_view) { return 0; }

}  // namespace pavix::platform
