/*
 * Starts a pthread with a stack of kStackBytes times kStackScale that runs a moved-in callable,
 * and returns a handle whose deleter joins the thread before freeing the handle. The callable goes
 * to the heap and its pointer to the new thread, which deletes it after running; the caller keeps
 * only the pthread id.
 */
#include <pthread.h>

#include <system_error>
#include <utility>

#include "SmallStackThread.h"

namespace pavix::platform {

namespace {

// Instrumented builds use many times the stack of a plain build.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr std::size_t kStackScale = 8;
#else
constexpr std::size_t kStackScale = 1;
#endif

void* RunBody(void* raw) {
  // Owns the callable from here, so it is destroyed as soon as the body returns.
  const std::unique_ptr<std::function<void()>> body(static_cast<std::function<void()>*>(raw));
  (*body)();
  return nullptr;
}

}  // namespace

struct SmallStackThread::Handle {
  pthread_t id{};
};

SmallStackThread::OwnedHandle SmallStackThread::Start(std::function<void()> body) {
  pthread_attr_t attributes;
  if (const int error = pthread_attr_init(&attributes); error != 0) {
    throw std::system_error(error, std::generic_category(), "pthread_attr_init");
  }
  pthread_attr_setstacksize(&attributes, kStackBytes * kStackScale);
  auto owned = std::make_unique<std::function<void()>>(std::move(body));
  auto handle = std::make_unique<Handle>();
  const int error = pthread_create(&handle->id, &attributes, RunBody, owned.get());
  pthread_attr_destroy(&attributes);
  // On failure `owned` still holds the callable and frees it here, since no thread took it.
  if (error != 0) throw std::system_error(error, std::generic_category(), "pthread_create");
  static_cast<void>(owned.release());  // the thread owns its body now and frees it when it ends
  return OwnedHandle(handle.release());
}

void SmallStackThread::JoinAndFree::operator()(Handle* handle) const noexcept {
  const std::unique_ptr<Handle> owned(handle);
  pthread_join(owned->id, nullptr);
}

}  // namespace pavix::platform
