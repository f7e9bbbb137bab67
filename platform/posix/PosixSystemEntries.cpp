// No scheduler task or firewall rule to manage on POSIX desktops: the XDG
// autostart entry starts the program, and no firewall is set up by default.
#include "Firewall.h"
#include "LogonTask.h"

namespace pavix::platform {

namespace {

class NoLogonTasks final : public ILogonTasks {
 public:
  bool Register(const LogonTask&, std::string&) override { return true; }
  bool Remove(const std::string&, std::string&) override { return true; }
};

class NoFirewall final : public IFirewall {
 public:
  bool RulesNamed(const std::string&, std::vector<FirewallRule>& rules, std::string&) override {
    rules.clear();
    return true;
  }
  bool Add(const FirewallRule&, std::string&) override { return true; }
  bool RemoveAll(const std::string&, std::string&) override { return true; }
  bool InboundBlockRules(std::vector<FirewallBlockRule>& rules, std::string&) override {
    rules.clear();
    return true;
  }
};

}  // namespace

ILogonTasks& OperatingSystemLogonTasks() {
  static NoLogonTasks tasks;
  return tasks;
}

IFirewall& OperatingSystemFirewall() {
  static NoFirewall firewall;
  return firewall;
}

}  // namespace pavix::platform
