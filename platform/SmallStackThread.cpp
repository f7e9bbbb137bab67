#include "SmallStackThread.h"

#include <utility>

namespace pavix::platform {

SmallStackThread::SmallStackThread() noexcept = default;

SmallStackThread::SmallStackThread(std::function<void()> body) : handle_(Start(std::move(body))) {}

// Releasing the handle joins the thread, so destruction and assignment join
// the thread they held.
SmallStackThread::~SmallStackThread() = default;
SmallStackThread::SmallStackThread(SmallStackThread&& other) noexcept = default;
SmallStackThread& SmallStackThread::operator=(SmallStackThread&& other) noexcept = default;

bool SmallStackThread::Joinable() const noexcept { return handle_ != nullptr; }

void SmallStackThread::Join() { handle_.reset(); }

}  // namespace pavix::platform
