#pragma once

#include <cstddef>
#include <functional>
#include <memory>

namespace pavix::platform {

// A thread with a stack sized for short, shallow work, such as serving
// connections, instead of the system's default of several megabytes: a
// server with a thread for every open connection then holds a fraction of
// the memory. Joined when destroyed, never detached. On Windows, which
// commits a stack only as the thread touches it, it is a standard thread.
class SmallStackThread {
 public:
  SmallStackThread() noexcept;
  // Starts `body` at once; raises std::system_error when no thread can be had.
  explicit SmallStackThread(std::function<void()> body);
  ~SmallStackThread();  // joins
  SmallStackThread(SmallStackThread&& other) noexcept;
  SmallStackThread& operator=(SmallStackThread&& other) noexcept;  // joins the thread it held

  bool Joinable() const noexcept;
  void Join();

  // Room for the handler of a request, the request reader's buffers and the
  // deepest JSON the reader takes, with a wide margin (POSIX back-end).
  static constexpr std::size_t kStackBytes = 512 * 1024;

 private:
  // The back-end's running thread. Freeing the handle joins the thread: the
  // back-end supplies Start and JoinAndFree, everything else is shared.
  struct Handle;
  struct JoinAndFree {
    void operator()(Handle* handle) const noexcept;
  };
  using OwnedHandle = std::unique_ptr<Handle, JoinAndFree>;

  static OwnedHandle Start(std::function<void()> body);

  OwnedHandle handle_;
};

}  // namespace pavix::platform
