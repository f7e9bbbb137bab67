#include "RecordingSystemEntries.h"

#include <algorithm>

namespace pavix::platform {

namespace {

// When `failWith` holds a reason, it is copied into `errorText` and the call fails; otherwise
// `errorText` is left untouched.
bool Fails(const std::optional<std::string>& failWith, std::string& errorText) {
  if (!failWith) return false;
  errorText = *failWith;
  return true;
}

}  // namespace

bool RecordingLogonTasks::Register(const LogonTask& task, std::string& errorText) {
  calls.push_back("register " + task.name);
  if (Fails(failWith, errorText)) return false;
  // A task registered again under the same name replaces the earlier one.
  tasks[task.name] = task;
  return true;
}

bool RecordingLogonTasks::Remove(const std::string& name, std::string& errorText) {
  calls.push_back("remove " + name);
  if (Fails(failWith, errorText)) return false;
  tasks.erase(name);
  return true;
}

bool RecordingFirewall::RulesNamed(const std::string& name, std::vector<FirewallRule>& found, std::string& errorText) {
  if (Fails(failWith, errorText)) return false;
  // Cleared only on success, so a failed lookup leaves `found` as the caller passed it.
  found.clear();
  std::copy_if(rules.begin(), rules.end(), std::back_inserter(found),
               [&](const FirewallRule& rule) { return rule.name == name; });
  return true;
}

bool RecordingFirewall::Add(const FirewallRule& rule, std::string& errorText) {
  calls.push_back("add " + rule.name);
  if (Fails(failWith, errorText)) return false;
  rules.push_back(rule);
  return true;
}

bool RecordingFirewall::RemoveAll(const std::string& name, std::string& errorText) {
  calls.push_back("remove " + name);
  if (Fails(failWith, errorText)) return false;
  // Removes every rule with that name; a name with no rules still succeeds.
  std::erase_if(rules, [&](const FirewallRule& rule) { return rule.name == name; });
  return true;
}

bool RecordingFirewall::InboundBlockRules(std::vector<FirewallBlockRule>& found, std::string& errorText) {
  if (Fails(failWith, errorText)) return false;
  found = blockRules;
  return true;
}

}  // namespace pavix::platform
