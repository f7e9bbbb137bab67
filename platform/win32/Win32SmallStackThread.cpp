#include <thread>
#include <utility>

#include "SmallStackThread.h"

namespace pavix::platform {

// Windows reserves a thread's stack and commits it page by page, so the
// program's default reservation costs only what the thread touches: a
// standard thread it is, and kStackBytes applies to the POSIX back-end only.
struct SmallStackThread::Handle {
  std::thread thread;
};

SmallStackThread::OwnedHandle SmallStackThread::Start(std::function<void()> body) {
  return OwnedHandle(std::make_unique<Handle>(Handle{std::thread(std::move(body))}).release());
}

void SmallStackThread::JoinAndFree::operator()(Handle* handle) const noexcept {
  const std::unique_ptr<Handle> owned(handle);
  owned->thread.join();
}

}  // namespace pavix::platform
