// The headless program in cloud mode while the cloud cannot be reached and
// its connects hang, as when the internet is down and the LAN is up: the
// service manager's watchdog keeps hearing from it at its pace, and a stop
// ends it at once.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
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
  test::ServiceManagerInbox manager((dir / "notify.sock").string());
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
  EXPECT_GE(manager.Count("WATCHDOG=1"), 28u);
  const auto gap = manager.LongestWatchdogGap(started);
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
