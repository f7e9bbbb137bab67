#include <windows.h>

#include <atomic>
#include <mutex>

#include "TerminationRequests.h"

namespace pavix::platform {

namespace {

// The console's handler is process-wide and runs on a thread the system
// starts for each event; the watch lends it the callback while it lives.
std::mutex handlerMutex;
std::function<void()>* currentRequest = nullptr;
std::atomic<bool> requestArrived{false};

BOOL WINAPI OnConsoleEvent(DWORD event) {
  if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT && event != CTRL_CLOSE_EVENT) return FALSE;
  std::lock_guard lock(handlerMutex);
  if (currentRequest == nullptr) return FALSE;
  requestArrived = true;
  (*currentRequest)();
  return TRUE;
}

class ConsoleWatch final : public ITerminationWatch {
 public:
  explicit ConsoleWatch(std::function<void()> onRequest) : onRequest_(std::move(onRequest)) {
    {
      std::lock_guard lock(handlerMutex);
      currentRequest = &onRequest_;
    }
    ::SetConsoleCtrlHandler(OnConsoleEvent, TRUE);
  }
  ~ConsoleWatch() override {
    ::SetConsoleCtrlHandler(OnConsoleEvent, FALSE);
    std::lock_guard lock(handlerMutex);
    currentRequest = nullptr;
  }
  ConsoleWatch(const ConsoleWatch&) = delete;
  ConsoleWatch& operator=(const ConsoleWatch&) = delete;

 private:
  std::function<void()> onRequest_;
};

}  // namespace

bool TerminationRequestArrived() { return requestArrived; }

std::unique_ptr<ITerminationWatch> WatchTerminationRequests(std::function<void()> onRequest) {
  return std::make_unique<ConsoleWatch>(std::move(onRequest));
}

// Console events come on threads of the system's own, whatever the mask.
struct SignalsKeptFromNewThreads::Mask {};

SignalsKeptFromNewThreads::SignalsKeptFromNewThreads() = default;

SignalsKeptFromNewThreads::~SignalsKeptFromNewThreads() = default;

}  // namespace pavix::platform
