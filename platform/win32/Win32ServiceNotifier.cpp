#include "ServiceNotifier.h"

namespace pavix::platform {

namespace {

// The Windows program is a desktop application; no service manager listens.
class SilentNotifier final : public IServiceNotifier {
 public:
  void Notify(std::string_view) override {}
  std::chrono::microseconds WatchdogInterval() const override { return std::chrono::microseconds(0); }
};

}  // namespace

std::unique_ptr<IServiceNotifier> ServiceManagerNotifier() { return std::make_unique<SilentNotifier>(); }

}  // namespace pavix::platform
