// The notification datagrams as the service manager receives them, for each
// way its environment can name (or not name) the socket and the watchdog.
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <optional>
#include <string>

#include "ServiceNotifier.h"
#include "TestSupport.h"

namespace pavix::platform {
namespace {

// A bound datagram socket, by path or in the abstract namespace.
class ManagerSocket {
 public:
  explicit ManagerSocket(const std::string& name) : fd_(::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0)) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, name.data(), name.size());
    if (name[0] == '@') address.sun_path[0] = '\0';
    const auto length =
        static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + name.size() + (name[0] == '@' ? 0 : 1));
    // A failed bind does not throw; it is recorded so that each test can assert Bound() with the
    // name in its message.
    bound_ = ::bind(fd_, reinterpret_cast<const sockaddr*>(&address), length) == 0;
  }
  ~ManagerSocket() { ::close(fd_); }
  ManagerSocket(const ManagerSocket&) = delete;
  ManagerSocket& operator=(const ManagerSocket&) = delete;

  bool Bound() const { return bound_; }
  // The next datagram, or nothing within a second.
  std::optional<std::string> Receive() const {
    pollfd wait{fd_, POLLIN, 0};
    // Poll waits up to 1000 ms. A timeout (0) or an error (-1) gives nullopt, so a datagram that
    // never came fails the EXPECT_EQ against the expected text rather than blocking the test.
    if (::poll(&wait, 1, 1000) != 1) return std::nullopt;
    char buffer[512];
    const ssize_t size = ::recv(fd_, buffer, sizeof buffer, 0);
    return size < 0 ? std::nullopt : std::optional<std::string>(std::string(buffer, static_cast<std::size_t>(size)));
  }

 private:
  int fd_;
  bool bound_ = false;
};

TEST(SdNotify, EachStateIsOneDatagramToTheNamedSocket) {
  test::TempDir folder;
  // The pid keeps two test processes running at once from binding the same abstract name.
  const std::string abstractName = "@pavix-sd-notify-test-" + std::to_string(::getpid());
  // The same four notifications are checked once over a filesystem path and once over an abstract
  // name.
  for (const std::string& name : {(folder / "notify.sock").string(), abstractName}) {
    ManagerSocket manager(name);
    ASSERT_TRUE(manager.Bound()) << name;
    test::ScopedEnv socket{"NOTIFY_SOCKET", name};
    // The notifier is created only after NOTIFY_SOCKET is set, so it sees this round's name.
    const auto notifier = ServiceManagerNotifier();
    notifier->Ready();
    notifier->Reloading();
    notifier->Notify("STATUS=服务成功启动");
    notifier->Stopping();
    // One Receive per call, in sending order, so each state must arrive as its own datagram and
    // unmerged.
    for (const char* expected : {"READY=1", "RELOADING=1", "STATUS=服务成功启动", "STOPPING=1"}) {
      EXPECT_EQ(manager.Receive(), expected) << name;
    }
  }
}

TEST(SdNotify, WithoutAReachableManagerNothingIsSentAndNothingFails) {
  test::TempDir folder;
  // At 201 bytes, this path is longer than sun_path can hold.
  const std::string tooLong = "/" + std::string(200, 'x');
  // The names cover an unset variable, an empty one, a relative path, a non-Unix form, an
  // oversized path and a well-formed path with nothing bound. Ready and Watchdog must return
  // normally for each of them.
  const std::optional<std::string> names[] = {std::nullopt,   "",      "relative.sock",
                                              "vsock:2:1234", tooLong, (folder / "nobody-listens.sock").string()};
  for (const auto& name : names) {
    test::ScopedEnv socket{"NOTIFY_SOCKET", name};
    test::ScopedEnv watchdog{"WATCHDOG_USEC", "1000000"};
    const auto notifier = ServiceManagerNotifier();
    notifier->Ready();
    notifier->Watchdog();
    // The watchdog is only asserted off when the name itself is unusable. The last case, an
    // absolute path nobody listens on, is left out of this check.
    if (!name || name->empty() || (*name)[0] != '/' || name == tooLong) {
      EXPECT_EQ(notifier->WatchdogInterval().count(), 0) << name.value_or("(unset)");
    }
  }
}

TEST(SdNotify, TheWatchdogIsOursOnlyWhenTheManagerMeantThisProcess) {
  test::TempDir folder;
  ManagerSocket manager((folder / "notify.sock").string());
  test::ScopedEnv socket{"NOTIFY_SOCKET", (folder / "notify.sock").string()};
  const std::string self = std::to_string(::getpid());
  struct Case {
    std::optional<std::string> usec;
    std::optional<std::string> pid;
    long long expected;
  };
  // The interval is kept when WATCHDOG_PID is absent or equal to this process's pid. It becomes 0
  // for any other pid, a non-numeric one, or a missing, zero, suffixed or negative WATCHDOG_USEC.
  const Case cases[] = {
      {"2500000", std::nullopt, 2500000},
      {"2500000", self, 2500000},
      {"2500000", "1", 0},
      {"2500000", "x", 0},
      {std::nullopt, self, 0},
      {"0", self, 0},
      {"25s", std::nullopt, 0},
      {"-5", std::nullopt, 0},
  };
  for (const Case& c : cases) {
    test::ScopedEnv usec{"WATCHDOG_USEC", c.usec};
    test::ScopedEnv pid{"WATCHDOG_PID", c.pid};
    // Each case builds a fresh notifier, so it reads the two variables just set.
    EXPECT_EQ(ServiceManagerNotifier()->WatchdogInterval().count(), c.expected)
        << c.usec.value_or("-") << " / " << c.pid.value_or("-");
  }
}

}  // namespace
}  // namespace pavix::platform
