// What the settings functions make of a settings file they cannot use: one
// line that names the file and the line to fix, and the file left as it was.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>

#include "TestSupport.h"
#include "uCommon.h"

namespace pavix {
namespace {

namespace fs = std::filesystem;

// Five lines: the header, a blank line, the key, and two quoted values. Each case below damages
// this text so that the error falls on a known line.
constexpr const char* kStored =
    "Windows Registry Editor Version 5.00\n\n[HKEY_LOCAL_MACHINE\\SoftWare\\PavixRuzadOridova]\n"
    "\"PrinterType\"=\"2\"\n\"ESN\"=\"0F3C2A44-8B1D-4E5F-9A6B-7C8D9E0F1A2B\"\n";

// Members are built in order: dir_, then file_ inside it, then env_ pointing PAVIX_SETTINGS_FILE
// at file_. Every settings call in a test touches only that file.
class DamagedSettingsFile : public ::testing::Test {
 protected:
  test::TempDir dir_;
  fs::path file_ = dir_ / "settings.reg";
  test::ScopedEnv env_{"PAVIX_SETTINGS_FILE", file_.string()};
};

TEST_F(DamagedSettingsFile, EveryFunctionSaysWhereAndChangesNothing) {
  const std::string stored = kStored;
  struct Case {
    std::string content;
    std::string message;
  };
  const Case cases[] = {
      {stored.substr(0, stored.size() - 10),
       "设置文件有误，未作任何改动：" + file_.string() + " 第 5 行：引号没有结束"},
      {"\x01\x02garbage\n" + stored,
       "设置文件有误，未作任何改动：" + file_.string() + " 第 1 行：第一行应为 Windows Registry Editor Version 5.00"},
      {stored + "\"LocalPort\"=8213\n",
       "设置文件有误，未作任何改动：" + file_.string() + " 第 6 行：值的数据无效或不完整"},
  };
  NameValueList change;
  change.Add("PrinterType", "1");
  const std::function<void()> calls[] = {
      [] { ReadSetting("PrinterType", ""); },
      [] {
        ReadSettings({"PrinterType", "PrinterName"});
      },
      [&] { WriteSettings(change); },
      [] { GetMachineEsn(); },
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    test::WriteFileText(file_, c.content);
    // Readers and the writer alike must throw the same message and leave the file's bytes as they
    // were. A call that returns counts as a failure.
    for (const auto& call : calls) {
      try {
        call();
        ADD_FAILURE() << "no error";
      } catch (const SettingsFileError& error) {
        EXPECT_EQ(error.what(), c.message);
      }
      EXPECT_EQ(test::ReadFileText(file_), c.content);
    }
  }
}

TEST_F(DamagedSettingsFile, AFileThatCannotBeReadIsNotTakenForAMissingOne) {
  // A directory at the file's path exists but cannot be read as a file. The read must report the
  // system's EISDIR text instead of giving defaults.
  fs::create_directory(file_);
  try {
    ReadSetting("PrinterType", "");
    ADD_FAILURE() << "no error";
  } catch (const SettingsFileError& error) {
    EXPECT_EQ(error.what(), "设置文件无法读取：" + file_.string() + " (" + std::strerror(EISDIR) + ")");
  }
}

}  // namespace
}  // namespace pavix
