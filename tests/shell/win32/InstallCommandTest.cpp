// The installer's --install against a recording firewall: its exit code, and
// the block rules named in the log file the program writes.
#include "InstallCommand.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "NameValueList.h"
#include "RecordingSystemEntries.h"
#include "TestSupport.h"
#include "uCommon.h"
#include "uTexts.h"

namespace pavix::desktop {
namespace {

const std::string kExe = "C:\\Program Files\\Pavix Print Server\\pavix-print-server.exe";

TEST(InstallCommand, SaysWhenABlockRuleKeepsPhonesOut) {
  test::FreshSettingsStore store;
  NameValueList settings;
  settings.Add("LocalPort", "9100");
  ASSERT_TRUE(WriteSettings(settings));
  const std::string blockLine = texts::FillInUtf8(texts::kFirewallBlockRule, {"Printers"});
  struct Case {
    const char* what;
    std::optional<std::string> failWith;
    std::vector<platform::FirewallBlockRule> blockRules;
    int exitCode;
    bool logged;
  };
  const Case cases[] = {
      {"no block rule", std::nullopt, {{"Web", "", "80"}}, 0, false},
      {"a block rule on the port",
       std::nullopt,
       {{"Web", "", "80"}, {"Printers", "", "9100"}},
       kInstallBlockedByRule,
       true},
      {"the firewall refuses", "access denied", {}, kInstallRuleFailed, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    test::TempDir dir;
    platform::RecordingFirewall firewall;
    firewall.failWith = c.failWith;
    firewall.blockRules = c.blockRules;
    const platform::ScopedFirewallOverride useFirewall{firewall};
    const auto logFile = dir / "logs" / "pavix-print-server.log";
    EXPECT_EQ(RunInstallCommand(kExe, logFile), c.exitCode);
    const std::string written = std::filesystem::exists(logFile) ? test::ReadFileText(logFile) : "";
    EXPECT_EQ(written.find(blockLine) != std::string::npos, c.logged) << written;
    EXPECT_EQ(written.find("Web"), std::string::npos) << "a rule on another port is not named";
  }
}

}  // namespace
}  // namespace pavix::desktop
