#include "ReloadRequests.h"

namespace pavix::platform {

namespace {

// Nothing on Windows asks a program to read its settings again.
class NoWatch final : public IReloadWatch {};

}  // namespace

std::unique_ptr<IReloadWatch> WatchReloadRequests(std::function<void()>) { return std::make_unique<NoWatch>(); }

}  // namespace pavix::platform
