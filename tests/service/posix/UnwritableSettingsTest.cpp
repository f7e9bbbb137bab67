/*
 * Checks the settings and autostart functions when their folders cannot be created, and autostart
 * registration when it succeeds, when its logon task fails, and when it is given no hooks.
 * Environment variables send the settings file and the autostart folder into a temporary folder.
 * RecordingLogonTasks, put in place by ScopedLogonTasksOverride, records each task or fails with
 * failWith. The hooks record every call in order, so each test checks the exact sequence of
 * message, help page, termination and log calls.
 */
#include <gtest/gtest.h>

#include "LogonTask.h"
#include "RecordingSystemEntries.h"
#include "TestSupport.h"
#include "uCommon.h"

namespace pavix {
namespace {

// Hooks that note each call, in order, in `calls`.
AutoStartFailureHooks RecordingHooks(std::vector<std::string>& calls) {
  // The four lambdas follow the order of AutoStartFailureHooks' members: message, open, terminate,
  // log. Each adds its own prefix, so a call landing in the wrong hook shows in the recorded text.
  return {[&calls](const std::string& message) { calls.push_back("message " + message); },
          [&calls](const std::string& url) { calls.push_back("open " + url); },
          [&calls] { calls.push_back("terminate"); },
          [&calls](const std::string& line) { calls.push_back("log " + line); }};
}

// The POSIX stand-in for a registry that refuses a user without
// administrator rights: a settings file in a folder that cannot exist.
class NoAdministratorRights : public ::testing::Test {
 protected:
  test::TempDir dir_;
  // Members are built in declaration order, so the plain file "file" exists before settings_ and
  // autostart_ point beneath it. Since "file" is not a directory, nothing under it can be created.
  bool made_ = (test::WriteFileText(dir_ / "file", ""), true);
  test::ScopedEnv settings_{"PAVIX_SETTINGS_FILE", (dir_ / "file" / "settings.reg").string()};
  test::ScopedEnv autostart_{"PAVIX_AUTOSTART_DIR", (dir_ / "file" / "autostart").string()};
};

TEST_F(NoAdministratorRights, ReadsGiveDefaultsAndWritesFailQuietly) {
  // Each read gives its caller's default: the given fallback, an empty list or an empty ESN. The
  // write returns false and writes nothing to stderr.
  EXPECT_EQ(ReadSetting("LocalPort", "8212"), "8212");
  EXPECT_TRUE(ReadSettings({"PrinterType", "PrinterName"}).Lines().empty());
  EXPECT_EQ(GetMachineEsn(), "");
  NameValueList list;
  list.Add("PrinterType", "2");
  testing::internal::CaptureStderr();
  EXPECT_FALSE(WriteSettings(list));
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

TEST_F(NoAdministratorRights, AutostartAsksForAdministratorAndEnds) {
  platform::RecordingLogonTasks tasks;
  const platform::ScopedLogonTasksOverride useTasks(tasks);
  std::vector<std::string> calls;
  // The expected order is message, help page, terminate. No log line is written and no logon task
  // is registered.
  RegisterAutoStart("/usr/bin/pavix-print-server", RecordingHooks(calls));
  // The message is in the system code page, which is UTF-8 in this run.
  EXPECT_EQ(calls, (std::vector<std::string>{"message 程序启动失败：请以管理员身份运行此程序",
                                             std::string("open ") + kHelpPageUrl, "terminate"}));
  EXPECT_TRUE(std::string_view(kHelpPageUrl).ends_with("/ruzadoridovahelp.htm"));
  EXPECT_TRUE(tasks.calls.empty()) << "a program that ends registers no task";
}

TEST(Autostart, ASuccessfulEntryAlsoRegistersTheLogonTaskAndCallsNoHook) {
  test::TempDir dir;
  test::ScopedEnv autostart("PAVIX_AUTOSTART_DIR", dir.Path().string());
  platform::RecordingLogonTasks tasks;
  const platform::ScopedLogonTasksOverride useTasks(tasks);
  bool called = false;
  RegisterAutoStart("/usr/bin/pavix-print-server",
                    {[&](const std::string&) { called = true; }, [&](const std::string&) { called = true; },
                     [&] { called = true; }, [&](const std::string&) { called = true; }});
  EXPECT_FALSE(called);
  // The desktop entry is named after the program's file name, and its Name line must be present.
  EXPECT_NE(test::ReadFileText(dir / "pavix-print-server.desktop").find("Name=Melvo手机版打印服务器\n"),
            std::string::npos);
  ASSERT_EQ(tasks.tasks.size(), 1u);
  EXPECT_EQ(tasks.tasks.begin()->second.programPath, "/usr/bin/pavix-print-server");
}

TEST(Autostart, ATaskThatCannotBeRegisteredIsLoggedAndTheProgramGoesOn) {
  test::TempDir dir;
  test::ScopedEnv autostart("PAVIX_AUTOSTART_DIR", dir.Path().string());
  platform::RecordingLogonTasks tasks;
  // failWith makes the recorded registration fail with this text. The only call is a log line
  // carrying it, with no message and no termination.
  tasks.failWith = "Task Scheduler: access denied";
  const platform::ScopedLogonTasksOverride useTasks(tasks);
  std::vector<std::string> calls;
  RegisterAutoStart("/usr/bin/pavix-print-server", RecordingHooks(calls));
  EXPECT_EQ(calls, std::vector<std::string>{"log 开机自启动任务注册失败：Task Scheduler: access denied"});
}

TEST(Autostart, WithoutAShellTheFailureIsRecorded) {
  test::TempDir dir;
  test::WriteFileText(dir / "file", "");
  test::ScopedEnv autostart("PAVIX_AUTOSTART_DIR", (dir / "file" / "x").string());
  // With an empty PATH, a help page cannot be opened. Without hooks, the message goes to stderr
  // with a newline, and TerminateRequested reports the termination.
  test::ScopedEnv noBrowser("PATH", "");  // the help page has nowhere to open
  testing::internal::CaptureStderr();
  RegisterAutoStart("/usr/bin/pavix-print-server");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "程序启动失败：请以管理员身份运行此程序\n");
  EXPECT_TRUE(TerminateRequested());
}

}  // namespace
}  // namespace pavix
