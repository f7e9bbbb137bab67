// The log-on task and the firewall rule the program and its installer set up,
// against recording stand-ins of the scheduler and the firewall.
#include <gtest/gtest.h>

#include "NameValueList.h"
#include "RecordingSystemEntries.h"
#include "TestSupport.h"
#include "uCommon.h"
#include "uSystemEntries.h"
#include "uTexts.h"

namespace pavix {
namespace {

// The program path passed to every call. The firewall checks compare it without regard to letter
// case.
const std::string kExe = "C:\\Program Files\\Pavix Print Server\\pavix-print-server.exe";

class SystemEntries : public ::testing::Test {
 protected:
  std::string Name() const { return texts::ToSystemCodePage(texts::kAutoStartEntryName); }

  // The firewall check reads the stored port.
  test::FreshSettingsStore store_;
  platform::RecordingLogonTasks tasks_;
  platform::RecordingFirewall firewall_;
  platform::ScopedLogonTasksOverride useTasks_{tasks_};
  platform::ScopedFirewallOverride useFirewall_{firewall_};
};

TEST_F(SystemEntries, TheLogonTaskStartsTheProgramQuietlyAfterTheRunEntry) {
  std::string errorText;
  ASSERT_TRUE(RegisterLogonTask(kExe, errorText));
  // A second registration still leaves one task, so registering replaces rather than adds.
  ASSERT_TRUE(RegisterLogonTask(kExe, errorText));
  ASSERT_EQ(tasks_.tasks.size(), 1u);
  const platform::LogonTask& task = tasks_.tasks.begin()->second;
  // The task starts the program with "--autostart" after kLogonTaskDelaySeconds, under the
  // autostart entry's name.
  EXPECT_EQ(task, (platform::LogonTask{Name(), kExe, "--autostart", kLogonTaskDelaySeconds}));
  EXPECT_GT(task.delaySeconds, 0) << "the Run entry starts first where it runs";
}

TEST_F(SystemEntries, TheFirewallRuleIsAddedOnceAndKeptWhileItIsRight) {
  std::string errorText;
  ASSERT_TRUE(EnsureFirewallRule(kExe, errorText));
  // The name, the program, the "LocalSubnet" scope, and two flags. The cases below show the flags
  // as the rule being on and allowing on all profiles.
  const platform::FirewallRule wanted{Name(), kExe, "LocalSubnet", true, true};
  EXPECT_EQ(firewall_.rules, std::vector<platform::FirewallRule>{wanted});
  // Cleared so that the checks below see only calls made by the next two ensures.
  firewall_.calls.clear();
  ASSERT_TRUE(EnsureFirewallRule(kExe, errorText));
  // The firewall gives the path back in its own letter case.
  firewall_.rules.front().programPath = "c:\\PROGRAM FILES\\Pavix Print Server\\PAVIX-PRINT-SERVER.EXE";
  // The path in the firewall's own letter case still counts as right, so no call is made.
  ASSERT_TRUE(EnsureFirewallRule(kExe, errorText));
  EXPECT_TRUE(firewall_.calls.empty()) << "a right rule is not touched at every start";
}

TEST_F(SystemEntries, AnyOtherRuleOfTheNameIsReplacedByExactlyTheProgramsRule) {
  const platform::FirewallRule wanted{Name(), kExe, "LocalSubnet", true, true};
  const platform::FirewallRule other{"Another program", "C:\\other.exe", "*", true, true};
  const struct {
    const char* what;
    std::vector<platform::FirewallRule> before;
  } cases[] = {
      {"an older copy's path", {{Name(), "C:\\Pavix\\pavix-print-server.exe", "LocalSubnet", true, true}}},
      {"open to every address", {{Name(), kExe, "*", true, true}}},
      {"switched off", {{Name(), kExe, "LocalSubnet", false, true}}},
      {"a block rule or not all profiles", {{Name(), kExe, "LocalSubnet", true, false}}},
      {"two copies of the right rule", {wanted, wanted}},
  };
  // Each case seeds a wrong or doubled rule of the name beside an unrelated one. Afterwards the
  // unrelated rule remains and a single right rule follows it, so even two right copies become
  // one.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    firewall_.rules = c.before;
    firewall_.rules.push_back(other);
    std::string errorText;
    ASSERT_TRUE(EnsureFirewallRule(kExe, errorText));
    EXPECT_EQ(firewall_.rules, (std::vector<platform::FirewallRule>{other, wanted}));
  }
}

TEST_F(SystemEntries, AFirewallFailureIsLoggedWithItsReasonAndNothingElseHappens) {
  firewall_.failWith = "access denied";
  std::vector<std::string> logged;
  // CheckFirewallRule reports through the log function rather than a result. The line is
  // kFirewallRuleFailed followed by the reason.
  CheckFirewallRule(kExe, [&](const std::string& line) { logged.push_back(line); });
  EXPECT_EQ(logged, std::vector<std::string>{texts::ToSystemCodePage(texts::kFirewallRuleFailed) + "access denied"});
  firewall_.failWith.reset();
  logged.clear();
  CheckFirewallRule(kExe, [&](const std::string& line) { logged.push_back(line); });
  EXPECT_TRUE(logged.empty());
}

TEST(FirewallBlockRules, CoverTheProgramOrItsPort) {
  struct Case {
    const char* what;
    platform::FirewallBlockRule rule;
    bool blocks;
  };
  // A rule blocks when its program is empty or ours, compared without case, and its ports are
  // empty, "*", the port itself, or a range that holds it. 8000-8300 holds 8212, while 8213-9000
  // starts one past it. A keyword such as "RPC" matches no port.
  const Case cases[] = {
      {"this program, every port", {"a", "c:\\program files\\pavix print server\\PAVIX-print-server.exe", "*"}, true},
      {"every program, the port", {"b", "", "8212"}, true},
      {"every program, every port", {"c", "", ""}, true},
      {"every program, a range with the port", {"d", "", "80,8000-8300"}, true},
      {"every program, a list without it", {"e", "", "80,443,8213-9000"}, false},
      {"another program, every port", {"f", "C:\\other.exe", "*"}, false},
      {"another program, the port", {"g", "C:\\other.exe", "8212"}, false},
      {"a service keyword", {"h", "", "RPC"}, false},
  };
  for (const Case& c : cases) {
    const auto names = RulesBlocking({c.rule}, kExe, 8212);
    EXPECT_EQ(names, c.blocks ? std::vector<std::string>{c.rule.name} : std::vector<std::string>{}) << c.what;
  }
}

TEST_F(SystemEntries, EachBlockRuleOnTheStoredPortIsLoggedByName) {
  NameValueList settings;
  settings.Add("LocalPort", "9100");
  ASSERT_TRUE(WriteSettings(settings));
  // With 9100 stored, "Printers" blocks by its port, and "Left by a Cancel" blocks by naming the
  // program with every port. "Web" on 80 is not logged.
  firewall_.blockRules = {{"Left by a Cancel", kExe, "*"}, {"Printers", "", "9100"}, {"Web", "", "80"}};
  std::vector<std::string> logged;
  CheckFirewallRule(kExe, [&](const std::string& line) { logged.push_back(line); });
  const auto line = [](const std::string& name) { return texts::FillIn(texts::kFirewallBlockRule, {name}); };
  EXPECT_EQ(logged, (std::vector<std::string>{line("Left by a Cancel"), line("Printers")}));
  // Logging block rules does not replace creating the program's own allow rule.
  EXPECT_EQ(firewall_.rules.size(), 1u) << "the program's own rule was still made sure of";
}

TEST_F(SystemEntries, UninstallingRemovesTheTaskAndTheRuleEvenWhenOneFails) {
  std::string errorText;
  ASSERT_TRUE(RegisterLogonTask(kExe, errorText));
  ASSERT_TRUE(EnsureFirewallRule(kExe, errorText));
  firewall_.rules.push_back({Name(), "C:\\old\\pavix-print-server.exe", "LocalSubnet", true, true});
  // Every rule of the name goes, including the one with another path. A second removal with
  // nothing left still succeeds.
  ASSERT_TRUE(RemoveSystemEntries(errorText)) << errorText;
  EXPECT_TRUE(tasks_.tasks.empty());
  EXPECT_TRUE(firewall_.rules.empty());
  EXPECT_TRUE(RemoveSystemEntries(errorText)) << "nothing left to remove is no failure";

  ASSERT_TRUE(RegisterLogonTask(kExe, errorText));
  firewall_.failWith = "firewall service stopped";
  // A failing firewall makes removal return false, with the firewall's reason in errorText, yet
  // the logon task is removed all the same.
  EXPECT_FALSE(RemoveSystemEntries(errorText));
  EXPECT_EQ(errorText, "firewall service stopped");
  EXPECT_TRUE(tasks_.tasks.empty()) << "the task goes although the rule could not";
}

}  // namespace
}  // namespace pavix
