#include "QuitRequests.h"

namespace pavix::platform {

namespace {

class NoQuitWatch final : public IQuitWatch {};

}  // namespace

// By value as the interface has it: the Windows watch keeps the callback.
std::unique_ptr<IQuitWatch> WatchQuitRequests(std::string_view,
                                              std::function<void()>) {  // NOLINT(performance-unnecessary-value-param)
  return std::make_unique<NoQuitWatch>();
}

unsigned long RequestQuit(std::string_view) { return 0; }

}  // namespace pavix::platform
