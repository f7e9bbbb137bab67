#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>

#include "Console.h"

namespace pavix::platform {

bool StandardOutputIsTerminal() { return ::isatty(STDOUT_FILENO) != 0; }

namespace {

// A pipe whose reader has gone must end the writes, not the process.
void KeepPipeSignalsFromThisThread() {
  thread_local const bool blocked = [] {
    sigset_t pipe;
    sigemptyset(&pipe);
    sigaddset(&pipe, SIGPIPE);
    return pthread_sigmask(SIG_BLOCK, &pipe, nullptr) == 0;
  }();
  (void)blocked;
}

// The SIGPIPE a failed write left pending on this thread, taken so that it
// never fires later.
void DiscardPendingPipeSignal() {
  sigset_t pipe;
  sigemptyset(&pipe);
  sigaddset(&pipe, SIGPIPE);
  const timespec now{};
  while (sigtimedwait(&pipe, nullptr, &now) == SIGPIPE) {
  }
}

}  // namespace

struct StandardOutput::State {
  int fd = STDOUT_FILENO;
  // Standard output's own description is shared with the parent and its
  // siblings, whose mode must stay as it is: pipes and terminals are opened
  // afresh, non-blocking, and sockets are asked per call.
  int own = -1;
  bool socket = false;
  // A write that would block is preceded by a wait that the stop ends.
  bool waitBeforeWrite = false;
  int wake = -1;

  State() {
    struct stat info {};
    if (fstat(STDOUT_FILENO, &info) != 0) return;
    socket = S_ISSOCK(info.st_mode);
    if (S_ISFIFO(info.st_mode) || S_ISCHR(info.st_mode)) {
      own = ::open("/proc/self/fd/1", O_WRONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
      if (own >= 0) {
        fd = own;
      } else {
        // Writes of up to PIPE_BUF fit whenever poll says there is room.
        waitBeforeWrite = true;
      }
    }
    wake = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  }
  ~State() {
    if (own >= 0) ::close(own);
    if (wake >= 0) ::close(wake);
  }
  State(const State&) = delete;
  State& operator=(const State&) = delete;

  // False when stopped first.
  bool WaitForRoom(const std::stop_token& stop) const {
    pollfd entries[2] = {{fd, POLLOUT, 0}, {wake, POLLIN, 0}};
    const nfds_t count = wake >= 0 ? 2 : 1;
    // Without an eventfd the stop is looked at four times a second.
    const int timeoutMs = wake >= 0 ? -1 : 250;
    while (!stop.stop_requested()) {
      const int ready = ::poll(entries, count, timeoutMs);
      if (ready < 0 && errno != EINTR) return !stop.stop_requested();
      if (ready > 0 && entries[0].revents != 0) return true;
    }
    return false;
  }

  ssize_t WriteSome(const char* data, std::size_t size) const {
    if (socket) return ::send(fd, data, size, MSG_DONTWAIT | MSG_NOSIGNAL);
    if (waitBeforeWrite) size = std::min<std::size_t>(size, PIPE_BUF);
    return ::write(fd, data, size);
  }
};

StandardOutput::StandardOutput() : state_(std::make_unique<State>()) {}

StandardOutput::~StandardOutput() = default;

bool StandardOutput::Write(std::string_view bytes, const std::stop_token& stop) {
  KeepPipeSignalsFromThisThread();
  const std::stop_callback wakeOnStop(stop, [wake = state_->wake] {
    if (wake < 0) return;
    const std::uint64_t one = 1;
    [[maybe_unused]] const ssize_t written = ::write(wake, &one, sizeof one);
  });
  while (!bytes.empty()) {
    if (stop.stop_requested()) return false;
    if (state_->waitBeforeWrite && !state_->WaitForRoom(stop)) return false;
    const ssize_t written = state_->WriteSome(bytes.data(), bytes.size());
    if (written >= 0) {
      bytes.remove_prefix(static_cast<std::size_t>(written));
    } else if (errno == EAGAIN || errno == EWOULDBLOCK) {
      if (!state_->WaitForRoom(stop)) return false;
    } else if (errno != EINTR) {
      if (errno == EPIPE) DiscardPendingPipeSignal();
      return false;
    }
  }
  return true;
}

}  // namespace pavix::platform
