#include "uSystemEntries.h"

#include <algorithm>
#include <cctype>

#include "uTexts.h"

namespace pavix {

namespace {

std::string EntryName() { return texts::ToSystemCodePage(texts::kAutoStartEntryName); }

// Windows paths ignore letter case, and the firewall gives them back as stored.
bool SamePath(const std::string& a, const std::string& b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](unsigned char x, unsigned char y) {
           return std::tolower(x) == std::tolower(y);
         });
}

bool IsWanted(const platform::FirewallRule& rule, const platform::FirewallRule& wanted) {
  platform::FirewallRule samePath = rule;
  samePath.programPath = wanted.programPath;
  return SamePath(rule.programPath, wanted.programPath) && samePath == wanted;
}

}  // namespace

platform::LogonTask LogonTaskFor(const std::string& exePath) {
  return {EntryName(), exePath, kAutostartArgument, kLogonTaskDelaySeconds};
}

platform::FirewallRule FirewallRuleFor(const std::string& exePath) {
  return {EntryName(), exePath, kFirewallRemoteAddresses, true, true};
}

bool RegisterLogonTask(const std::string& exePath, std::string& errorText) {
  return platform::CurrentLogonTasks().Register(LogonTaskFor(exePath), errorText);
}

bool EnsureFirewallRule(const std::string& exePath, std::string& errorText) {
  platform::IFirewall& firewall = platform::CurrentFirewall();
  const platform::FirewallRule wanted = FirewallRuleFor(exePath);
  std::vector<platform::FirewallRule> existing;
  if (!firewall.RulesNamed(wanted.name, existing, errorText)) return false;
  if (existing.size() == 1 && IsWanted(existing.front(), wanted)) return true;
  return firewall.RemoveAll(wanted.name, errorText) && firewall.Add(wanted, errorText);
}

void CheckFirewallRule(const std::string& exePath, const std::function<void(const std::string&)>& log) {
  std::string errorText;
  if (!EnsureFirewallRule(exePath, errorText)) log(texts::ToSystemCodePage(texts::kFirewallRuleFailed) + errorText);
}

bool RemoveSystemEntries(std::string& errorText) {
  std::string taskError, ruleError;
  const bool taskRemoved = platform::CurrentLogonTasks().Remove(EntryName(), taskError);
  const bool ruleRemoved = platform::CurrentFirewall().RemoveAll(EntryName(), ruleError);
  errorText = taskError + (taskError.empty() || ruleError.empty() ? "" : "; ") + ruleError;
  return taskRemoved && ruleRemoved;
}

}  // namespace pavix
