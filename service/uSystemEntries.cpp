/*
 * Builds the log-on task and the firewall rule that the program registers under one entry name,
 * and compares them with what the system holds. EnsureFirewallRule reads the rules of that name
 * and keeps a single equal one; otherwise it removes every rule of the name and adds the wanted
 * one. CheckFirewallRule runs it first, and only when that succeeds does LogBlockingRules read the
 * inbound block rules and log those that RulesBlocking finds for the program path and the stored
 * local port. RemoveSystemEntries removes both entries by the same name.
 */
#include "uSystemEntries.h"

#include <algorithm>
#include <cctype>
#include <optional>

#include "PortText.h"
#include "SettingsVocabulary.h"
#include "uCommon.h"
#include "uTexts.h"

namespace pavix {

namespace {

// The task and the rule both go by this one name in the system code page, so removal by name
// reaches what registration made.
std::string EntryName() { return texts::ToSystemCodePage(texts::kAutoStartEntryName); }

// Windows paths ignore letter case, and the firewall gives them back as stored.
bool SamePath(const std::string& a, const std::string& b) {
  // Sizes are compared first, so std::equal never reads past b. The bytes pass through unsigned
  // char because std::tolower on a negative char value is undefined.
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](unsigned char x, unsigned char y) {
           return std::tolower(x) == std::tolower(y);
         });
}

bool IsWanted(const platform::FirewallRule& rule, const platform::FirewallRule& wanted) {
  // Copies the rule with the wanted path put in, so operator== judges every other field while the
  // path alone is compared without case.
  platform::FirewallRule samePath = rule;
  samePath.programPath = wanted.programPath;
  return SamePath(rule.programPath, wanted.programPath) && samePath == wanted;
}

// The firewall's local-port form: "*" or empty for every port, else a list
// of ports and ranges ("8000-8300,9100"); keywords such as "RPC" name
// system services, never our port.
bool PortsHold(const std::string& ports, std::uint16_t port) {
  if (ports.empty() || ports == "*") return true;
  std::size_t start = 0;
  // Using <= visits the empty entry after a trailing comma. An entry that ParsePort cannot read,
  // such as a keyword, gives nullopt and is passed over. With "8000-8300,9100" and port 9100, the
  // first entry spans 8000..8300 and misses; start moves to 10, and the second entry gives
  // 9100..9100 and holds.
  while (start <= ports.size()) {
    // On the last entry find returns npos, so the end is clamped to size, and start = size + 1
    // ends the loop.
    const std::size_t end = std::min(ports.find(',', start), ports.size());
    const std::string entry = ports.substr(start, end - start);
    const std::size_t dash = entry.find('-');
    const auto low = ParsePort(entry.substr(0, dash));
    const auto high = dash == std::string::npos ? low : ParsePort(entry.substr(dash + 1));
    if (low && high && *low <= port && port <= *high) return true;
    start = end + 1;
  }
  return false;
}

// The port the local endpoint listens on, as stored; the default when the
// setting is missing, damaged or unreadable.
std::uint16_t StoredLocalPort() {
  std::optional<std::uint16_t> port;
  try {
    // ReadSetting or parsing may throw; any std::exception leaves port empty, so the default below
    // is used.
    port = ParsePort(ReadSetting(settings::kLocalPort, settings::kDefaultLocalPort));
  } catch (const std::exception&) {
  }
  // The default setting must parse, since its optional is dereferenced unchecked.
  return port.value_or(*ParsePort(settings::kDefaultLocalPort));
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
  // Only a single equal rule is kept as it is. Two equal rules, or one that differs, fall through
  // so that exactly one remains.
  if (existing.size() == 1 && IsWanted(existing.front(), wanted)) return true;
  // Add runs only after RemoveAll succeeds, so a failed Add leaves no rule of this name at all.
  return firewall.RemoveAll(wanted.name, errorText) && firewall.Add(wanted, errorText);
}

std::vector<std::string> RulesBlocking(const std::vector<platform::FirewallBlockRule>& rules,
                                       const std::string& exePath, std::uint16_t port) {
  std::vector<std::string> names;
  for (const auto& rule : rules) {
    // An empty program path marks a rule that applies to every program.
    const bool program = rule.programPath.empty() || SamePath(rule.programPath, exePath);
    if (program && PortsHold(rule.localPorts, port)) names.push_back(rule.name);
  }
  return names;
}

void CheckFirewallRule(const std::string& exePath, const std::function<void(const std::string&)>& log) {
  std::string errorText;
  if (!EnsureFirewallRule(exePath, errorText)) {
    log(texts::ToSystemCodePage(texts::kFirewallRuleFailed) + errorText);
    return;  // the rules cannot be read either: said once is enough
  }
  LogBlockingRules(exePath, log);
}

int LogBlockingRules(const std::string& exePath, const std::function<void(const std::string&)>& log) {
  std::vector<platform::FirewallBlockRule> blockRules;
  std::string errorText;
  if (!platform::CurrentFirewall().InboundBlockRules(blockRules, errorText)) return 0;
  // The port is read from the settings at each call, so a changed port is checked on the next run.
  const std::vector<std::string> names = RulesBlocking(blockRules, exePath, StoredLocalPort());
  for (const std::string& name : names) {
    log(texts::FillIn(texts::kFirewallBlockRule, {name}));
  }
  return static_cast<int>(names.size());
}

bool RemoveSystemEntries(std::string& errorText) {
  std::string taskError, ruleError;
  // Both removals run before their results are combined, so a failed task removal still lets the
  // rule removal be tried.
  const bool taskRemoved = platform::CurrentLogonTasks().Remove(EntryName(), taskError);
  const bool ruleRemoved = platform::CurrentFirewall().RemoveAll(EntryName(), ruleError);
  // The separator appears only when both reasons are non-empty: "a; b", or just "a", or just "b".
  errorText = taskError + (taskError.empty() || ruleError.empty() ? "" : "; ") + ruleError;
  return taskRemoved && ruleRemoved;
}

}  // namespace pavix
