#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "Firewall.h"
#include "LogonTask.h"

namespace pavix::platform {

// A scheduler that keeps its tasks in memory, records each call and fails on
// demand with the given reason.
class RecordingLogonTasks final : public ILogonTasks {
 public:
  bool Register(const LogonTask& task, std::string& errorText) override;
  bool Remove(const std::string& name, std::string& errorText) override;

  std::map<std::string, LogonTask> tasks;
  std::vector<std::string> calls;  // "register NAME", "remove NAME"
  std::optional<std::string> failWith;
};

// A firewall that keeps its rules in memory (in the order added, names may
// repeat), records each change and fails on demand.
class RecordingFirewall final : public IFirewall {
 public:
  bool RulesNamed(const std::string& name, std::vector<FirewallRule>& found, std::string& errorText) override;
  bool Add(const FirewallRule& rule, std::string& errorText) override;
  bool RemoveAll(const std::string& name, std::string& errorText) override;
  bool InboundBlockRules(std::vector<FirewallBlockRule>& found, std::string& errorText) override;

  std::vector<FirewallRule> rules;
  std::vector<FirewallBlockRule> blockRules;
  std::vector<std::string> calls;  // "add NAME", "remove NAME"
  std::optional<std::string> failWith;
};

}  // namespace pavix::platform
