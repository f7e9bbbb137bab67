// systemd's notification protocol, which is small enough to speak here
// rather than link libsystemd for it: each state is one datagram to the
// AF_UNIX socket in NOTIFY_SOCKET ("/path", or "@name" in the abstract
// namespace).
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <optional>
#include <string>

#include "ServiceNotifier.h"

namespace pavix::platform {

namespace {

struct SocketAddress {
  sockaddr_un address{};
  socklen_t length = 0;
};

std::optional<SocketAddress> ParseAddress(std::string_view name) {
  SocketAddress result;
  result.address.sun_family = AF_UNIX;
  const bool abstract = !name.empty() && name[0] == '@';
  if (name.size() < 2 || (name[0] != '/' && !abstract) || name.size() > sizeof(result.address.sun_path) - 1) {
    return std::nullopt;  // not a local socket we can reach (e.g. vsock), or too long to name
  }
  std::memcpy(result.address.sun_path, name.data(), name.size());
  if (abstract) result.address.sun_path[0] = '\0';
  // An abstract name's length is part of the name: no terminating NUL counted.
  result.length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + name.size() + (abstract ? 0 : 1));
  return result;
}

std::optional<unsigned long long> ParseUnsigned(const char* text) {
  if (text == nullptr || *text == '\0') return std::nullopt;
  unsigned long long value = 0;
  const char* end = text + std::strlen(text);
  const auto [stop, error] = std::from_chars(text, end, value);
  if (error != std::errc() || stop != end) return std::nullopt;
  return value;
}

// The watchdog is ours only when the manager meant this process: a child
// that inherited the environment must not keep a dead parent alive.
std::chrono::microseconds WatchdogFromEnvironment() {
  const auto interval = ParseUnsigned(std::getenv("WATCHDOG_USEC"));
  if (!interval || *interval == 0) return std::chrono::microseconds(0);
  if (const char* pidText = std::getenv("WATCHDOG_PID"); pidText != nullptr) {
    const auto pid = ParseUnsigned(pidText);
    if (!pid || *pid != static_cast<unsigned long long>(::getpid())) return std::chrono::microseconds(0);
  }
  return std::chrono::microseconds(*interval);
}

class DatagramNotifier final : public IServiceNotifier {
 public:
  DatagramNotifier(std::optional<SocketAddress> target, std::chrono::microseconds watchdog)
      : target_(target), watchdog_(watchdog) {
    if (target_) socket_ = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  }
  ~DatagramNotifier() override {
    if (socket_ >= 0) ::close(socket_);
  }
  DatagramNotifier(const DatagramNotifier&) = delete;
  DatagramNotifier& operator=(const DatagramNotifier&) = delete;

  void Notify(std::string_view state) override {
    if (socket_ < 0) return;
    std::lock_guard lock(mutex_);
    const auto* address = reinterpret_cast<const sockaddr*>(&target_->address);
    while (::sendto(socket_, state.data(), state.size(), MSG_NOSIGNAL, address, target_->length) < 0 &&
           errno == EINTR) {
    }
  }

  std::chrono::microseconds WatchdogInterval() const override { return watchdog_; }

 private:
  std::optional<SocketAddress> target_;
  std::chrono::microseconds watchdog_;
  int socket_ = -1;
  std::mutex mutex_;  // one datagram at a time on the shared socket
};

}  // namespace

std::unique_ptr<IServiceNotifier> ServiceManagerNotifier() {
  const char* socketName = std::getenv("NOTIFY_SOCKET");
  std::optional<SocketAddress> target;
  if (socketName != nullptr) target = ParseAddress(socketName);
  return std::make_unique<DatagramNotifier>(target, target ? WatchdogFromEnvironment() : std::chrono::microseconds(0));
}

}  // namespace pavix::platform
