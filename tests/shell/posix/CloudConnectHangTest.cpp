// The headless program in cloud mode while the cloud cannot be reached and
// its connects hang, as when the internet is down and the LAN is up: the
// service manager's watchdog keeps hearing from it at its pace, and a stop
// ends it at once, even while the cloud's name is being looked up.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sched.h>
#include <signal.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "NameValueList.h"
#include "ServiceManagerInbox.h"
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
  explicit Program(pid_t pid) : pid_(pid) {}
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

// SIGTERM ends it within 2 s, with status 0; the time is recorded as stop_ms.
void ExpectEndsSoonAfterSigterm(Program& program) {
  const auto stopping = Clock::now();
  program.Signal(SIGTERM);
  const auto status = program.WaitForEnd(2s);
  ASSERT_TRUE(status.has_value()) << "still running 2 s after SIGTERM";
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0);
  testing::Test::RecordProperty(
      "stop_ms",
      std::to_string(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - stopping).count()));
}

// A scratch store and environment for the headless program in cloud mode
// against `host`:`port`, printing to the virtual printer, with a service
// manager that listens.
struct CloudModeScratch {
  CloudModeScratch(const std::string& cloudHost, const std::string& cloudPort)
      : host{"PAVIX_CLOUD_HOST", cloudHost}, port{"PAVIX_CLOUD_PORT", cloudPort} {
    NameValueList settings;
    settings.Add("PrinterType", "1");
    settings.Add("PrinterName", "Pavix Virtual Printer");
    written = WriteSettings(settings);
  }
  test::FreshSettingsStore store;
  test::TempDir dir;
  test::ScopedEnv host;
  test::ScopedEnv port;
  test::ScopedEnv printer{"PAVIX_VIRTUAL_PRINTER_DIR", (dir / "printed").string()};
  test::ScopedEnv noCups{"CUPS_SERVER", (dir / "no-cups.sock").string()};
  test::ScopedEnv autostart{"PAVIX_AUTOSTART_DIR", (dir / "autostart").string()};
  test::ScopedEnv runtime{"XDG_RUNTIME_DIR", dir.Path().string()};
  test::ScopedEnv codePage{"PAVIX_CODEPAGE", "UTF-8"};
  test::ServiceManagerInbox manager{(dir / "notify.sock").string()};
  test::ScopedEnv notifySocket{"NOTIFY_SOCKET", (dir / "notify.sock").string()};
  bool written = false;
};

TEST(HeadlessCloudConnectHang, TheWatchdogKeepsItsPaceAndAStopEndsItAtOnce) {
  test::HangingListener cloud;
  ASSERT_TRUE(cloud.Hangs());
  CloudModeScratch scratch("127.0.0.1", std::to_string(cloud.Port()));
  ASSERT_TRUE(scratch.written);
  ASSERT_TRUE(scratch.manager.Bound());
  auto& dir = scratch.dir;
  auto& manager = scratch.manager;
  test::ScopedEnv watchdog{"WATCHDOG_USEC", "2000000"};

  const auto started = Clock::now();
  Program program("--service", (dir / "log.out").string());
  ASSERT_TRUE(program.Started());
  // Its first connect hangs for its whole limit, and so does every retry.
  manager.ReadFor(30s);
  const std::string log = test::ReadFileText(dir / "log.out");
  EXPECT_NE(log.find("connect timed out"), std::string::npos) << "no connect came to its limit:\n" << log;
  EXPECT_GE(manager.Count("WATCHDOG=1"), 28u);
  const auto gap = manager.LongestWatchdogGap(started);
  EXPECT_LE(gap, 2s) << "the watchdog went unheard";
  RecordProperty("longest_watchdog_gap_ms",
                 std::to_string(std::chrono::duration_cast<std::chrono::milliseconds>(gap).count()));

  ExpectEndsSoonAfterSigterm(program);
}

// Exit status of a child that could not make its private namespaces.
constexpr int kNoNamespaces = 77;

// The program `--service`, in private mount and network namespaces where the
// only name server is a socket on loopback that never answers: every look-up
// of a name hangs for the resolver's whole time-out. Nothing outside the
// child sees its /etc/resolv.conf.
pid_t StartWithSilentNameServer(const std::string& resolvConf, const std::string& output) {
  std::string program = PAVIX_PROGRAM;
  std::string mode = "--service";
  std::vector<char*> arguments{program.data(), mode.data(), nullptr};
  const pid_t pid = ::fork();
  if (pid != 0) return pid;
  // The child: system calls only, up to the exec.
  if (::unshare(CLONE_NEWNS | CLONE_NEWNET) != 0) ::_exit(kNoNamespaces);
  if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) ::_exit(kNoNamespaces);
  if (::mount(resolvConf.c_str(), "/etc/resolv.conf", nullptr, MS_BIND, nullptr) != 0) ::_exit(kNoNamespaces);
  const int control = ::socket(AF_INET, SOCK_DGRAM, 0);
  ifreq loopback{};
  std::strcpy(loopback.ifr_name, "lo");
  if (::ioctl(control, SIOCGIFFLAGS, &loopback) != 0) ::_exit(kNoNamespaces);
  loopback.ifr_flags = static_cast<short>(loopback.ifr_flags | IFF_UP);
  if (::ioctl(control, SIOCSIFFLAGS, &loopback) != 0) ::_exit(kNoNamespaces);
  // The silent name server: bound, never read, left open in the program.
  const int server = ::socket(AF_INET, SOCK_DGRAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(53);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::bind(server, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) ::_exit(kNoNamespaces);
  const int log = ::open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  ::dup2(log, 1);
  ::dup2(log, 2);
  ::execve(program.c_str(), arguments.data(), environ);
  ::_exit(127);
}

TEST(HeadlessCloudLookupHang, AStopEndsItWhileTheCloudsNameIsLookedUp) {
#if defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "the thread sanitizer's build looks names up at once, and its exit waits for the resolver";
#endif
  CloudModeScratch scratch("cloud.pavix.test", "443");
  ASSERT_TRUE(scratch.written);
  ASSERT_TRUE(scratch.manager.Bound());
  auto& dir = scratch.dir;
  auto& manager = scratch.manager;
  const auto resolvConf = dir / "resolv.conf";
  test::WriteFileText(resolvConf, "nameserver 127.0.0.1\noptions timeout:30 attempts:5\n");

  Program program(StartWithSilentNameServer(resolvConf.string(), (dir / "log.out").string()));
  ASSERT_TRUE(program.Started());
  if (const auto early = program.WaitForEnd(200ms);
      early && WIFEXITED(*early) && WEXITSTATUS(*early) == kNoNamespaces) {
    GTEST_SKIP() << "private mount and network namespaces are not allowed here";
  }
  // Ready, and then well inside the first look-up, which the silent server
  // makes last far longer than this test.
  manager.ReadFor(4s);
  ASSERT_EQ(manager.Count("READY=1"), 1u);
  const std::string log = test::ReadFileText(dir / "log.out");
  ASSERT_NE(log.find("服务成功启动"), std::string::npos) << log;
  ASSERT_EQ(log.find("云打印错误"), std::string::npos) << "the look-up ended before the stop:\n" << log;

  ExpectEndsSoonAfterSigterm(program);
}

}  // namespace
}  // namespace pavix
