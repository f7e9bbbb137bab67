// A termination request while a long settings file is read ends the read:
// the request's own reaction waits behind it on the UI thread. Its own
// program, since the request stays arrived for the rest of the process.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "TerminationRequests.h"
#include "TestSupport.h"
#include "uCommon.h"

namespace pavix {
namespace {

constexpr const char* kHead =
    "Windows Registry Editor Version "
    "5.00\n\n[HKEY_LOCAL_MACHINE\\SoftWare\\PavixRuzadOridova]\n\"PrinterType\"=\"2\"\n";

TEST(SettingsReadStop, ATerminationRequestEndsTheReadOfALongFile) {
  test::TempDir dir;
  const auto file = dir / "settings.reg";
  test::ScopedEnv env("PAVIX_SETTINGS_FILE", file.string());
  std::string text = kHead;
  for (int i = 0; text.size() < 1024 * 1024; ++i) text += "\"Value" + std::to_string(i) + "\"=\"some text\"\n";
  test::WriteFileText(file, text);

  std::atomic<bool> handled{false};
  const auto watch = platform::WatchTerminationRequests([&] { handled = true; });
  ASSERT_FALSE(platform::TerminationRequestArrived());
  ASSERT_EQ(::kill(::getpid(), SIGTERM), 0);
  for (int i = 0; i < 500 && !handled; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ASSERT_TRUE(handled);
  EXPECT_TRUE(platform::TerminationRequestArrived());

  try {
    ReadSetting("PrinterType", "");
    ADD_FAILURE() << "read to the end";
  } catch (const SettingsFileError& error) {
    EXPECT_EQ(error.what(), "收到停止请求，设置文件未读完：" + file.string());
  }
  EXPECT_EQ(test::ReadFileText(file), text);

  // A file of a normal size is read whole all the same.
  test::WriteFileText(file, kHead);
  EXPECT_EQ(ReadSetting("PrinterType", ""), "2");
}

}  // namespace
}  // namespace pavix
