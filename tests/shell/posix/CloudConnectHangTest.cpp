// The headless program in cloud mode while the cloud cannot be reached and
// its connects hang, as when the internet is down and the LAN is up: the
// service manager's watchdog keeps hearing from it at its pace, and a stop
// ends it at once.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "NameValueList.h"
#include "TestSupport.h"
#include "WebSocketScriptedServer.h"
#include "uCommon.h"

#ifndef PAVIX_PROGRAM
#error "PAVIX_PROGRAM names the program under test"
#endif

extern char** environ;

namespace pavix {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// The times at which the manager's datagram socket heard "WATCHDOG=1".
class WatchdogInbox {
 public:
  explicit WatchdogInbox(const std::string& path) : fd_(::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0)) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path.size() >= sizeof address.sun_path) return;
    std::memcpy(address.sun_path, path.data(), path.size());
    bound_ = ::bind(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
  }
  ~WatchdogInbox() { ::close(fd_); }
  WatchdogInbox(const WatchdogInbox&) = delete;
  WatchdogInbox& operator=(const WatchdogInbox&) = delete;

  bool Bound() const { return bound_; }

  void ReadFor(Clock::duration time) {
    const auto end = Clock::now() + time;
    for (auto now = Clock::now(); now < end; now = Clock::now()) {
      pollfd wait{fd_, POLLIN, 0};
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - now).count();
      if (::poll(&wait, 1, static_cast<int>(std::max<long long>(left, 1))) != 1) continue;
      char buffer[1024];
      const ssize_t size = ::recv(fd_, buffer, sizeof buffer, 0);
      if (size > 0 && std::string(buffer, static_cast<std::size_t>(size)) == "WATCHDOG=1")
        pings.push_back(Clock::now());
    }
  }

  // The longest time between two pings, counting from `from` to the first.
  Clock::duration LongestGap(Clock::time_point from) const {
    Clock::duration longest{};
    for (const Clock::time_point ping : pings) {
      longest = std::max(longest, ping - from);
      from = ping;
    }
    return longest;
  }

  std::vector<Clock::time_point> pings;

 private:
  int fd_;
  bool bound_ = false;
};

// The program, its output to a file; killed and reaped if still running
// when the object dies.
class Program {
 public:
  Program(const std::string& mode, const std::string& output) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    std::string program = PAVIX_PROGRAM;
    std::vector<char*> arguments{program.data(), const_cast<char*>(mode.c_str()), nullptr};
    if (posix_spawn(&pid_, program.c_str(), &actions, nullptr, arguments.data(), environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
  }
  ~Program() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }
  Program(const Program&) = delete;
  Program& operator=(const Program&) = delete;

  bool Started() const { return pid_ > 0; }
  void Signal(int signal) const { ::kill(pid_, signal); }
  // The exit status once it has ended within `limit`.
  std::optional<int> WaitForEnd(Clock::duration limit) {
    for (const auto end = Clock::now() + limit; Clock::now() < end; std::this_thread::sleep_for(10ms)) {
      int status = 0;
      if (::waitpid(pid_, &status, WNOHANG) == pid_) {
        pid_ = -1;
        return status;
      }
    }
    return std::nullopt;
  }

 private:
  pid_t pid_ = -1;
};

TEST(HeadlessCloudConnectHang, TheWatchdogKeepsItsPaceAndAStopEndsItAtOnce) {
  test::FreshSettingsStore store;
  test::TempDir dir;
  test::HangingListener cloud;
  ASSERT_TRUE(cloud.Hangs());
  NameValueList settings;
  settings.Add("PrinterType", "1");
  settings.Add("PrinterName", "Pavix Virtual Printer");
  ASSERT_TRUE(WriteSettings(settings));
  test::ScopedEnv host{"PAVIX_CLOUD_HOST", "127.0.0.1"};
  test::ScopedEnv port{"PAVIX_CLOUD_PORT", std::to_string(cloud.Port())};
  test::ScopedEnv printer{"PAVIX_VIRTUAL_PRINTER_DIR", (dir / "printed").string()};
  test::ScopedEnv noCups{"CUPS_SERVER", (dir / "no-cups.sock").string()};
  test::ScopedEnv autostart{"PAVIX_AUTOSTART_DIR", (dir / "autostart").string()};
  test::ScopedEnv runtime{"XDG_RUNTIME_DIR", dir.Path().string()};
  test::ScopedEnv codePage{"PAVIX_CODEPAGE", "UTF-8"};
  WatchdogInbox manager((dir / "notify.sock").string());
  ASSERT_TRUE(manager.Bound());
  test::ScopedEnv notifySocket{"NOTIFY_SOCKET", (dir / "notify.sock").string()};
  test::ScopedEnv watchdog{"WATCHDOG_USEC", "2000000"};

  const auto started = Clock::now();
  Program program("--service", (dir / "log.out").string());
  ASSERT_TRUE(program.Started());
  // Its first connect hangs for its whole limit, and so does every retry.
  manager.ReadFor(30s);
  const std::string log = test::ReadFileText(dir / "log.out");
  EXPECT_NE(log.find("connect timed out"), std::string::npos) << "no connect came to its limit:\n" << log;
  EXPECT_GE(manager.pings.size(), 28u);
  const auto gap = manager.LongestGap(started);
  EXPECT_LE(gap, 2s) << "the watchdog went unheard";
  RecordProperty("longest_watchdog_gap_ms",
                 std::to_string(std::chrono::duration_cast<std::chrono::milliseconds>(gap).count()));

  const auto stopping = Clock::now();
  program.Signal(SIGTERM);
  const auto status = program.WaitForEnd(2s);
  ASSERT_TRUE(status.has_value()) << "still running 2 s after SIGTERM";
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0);
  RecordProperty(
      "stop_ms",
      std::to_string(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - stopping).count()));
}

}  // namespace
}  // namespace pavix
