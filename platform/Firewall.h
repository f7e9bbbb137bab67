#pragma once

#include <string>
#include <vector>

// Inbound rules of the system's firewall for the program: phones on the shop's
// network reach the local print endpoint only where a rule lets them in.
namespace pavix::platform {

// An inbound TCP rule that allows one program from the given remote addresses
// in every network profile (domain, private, public).
struct FirewallRule {
  std::string name;             // system code page
  std::string programPath;      // system code page
  std::string remoteAddresses;  // the firewall's own form, e.g. "LocalSubnet"
  bool enabled = true;
  // False when the stored rule is not an enabled inbound TCP allow rule for
  // all profiles (what the program adds); a rule read back that differs in any
  // of these is not the program's rule any more.
  bool inboundTcpAllowAllProfiles = true;

  bool operator==(const FirewallRule&) const = default;
};

// An enabled inbound rule that blocks TCP (alone or with every protocol),
// with what it covers. Block rules win over allow rules: one that covers the
// program or its port keeps phones out whatever the program's own rule says.
struct FirewallBlockRule {
  std::string name;         // system code page
  std::string programPath;  // system code page; empty: every program
  std::string localPorts;   // the firewall's own form: "*", "8212", "8000-8300,9100"

  bool operator==(const FirewallBlockRule&) const = default;
};

class IFirewall {
 public:
  virtual ~IFirewall() = default;
  // The stored rules of that name (several can share one); false with the
  // system's reason in `errorText` when they could not be read.
  virtual bool RulesNamed(const std::string& name, std::vector<FirewallRule>& rules, std::string& errorText) = 0;
  virtual bool Add(const FirewallRule& rule, std::string& errorText) = 0;
  // Removes every rule of that name; true also when there was none.
  virtual bool RemoveAll(const std::string& name, std::string& errorText) = 0;
  // Every enabled inbound TCP block rule; false with the system's reason
  // when the rules could not be read.
  virtual bool InboundBlockRules(std::vector<FirewallBlockRule>& rules, std::string& errorText) = 0;
};

// The firewall the program uses: the system's, or a test's stand-in.
IFirewall& CurrentFirewall();

// The system's. Windows: Windows Firewall through INetFwPolicy2 (COM). POSIX:
// no firewall is managed there; it holds no rules and accepts every change
// without doing anything.
IFirewall& OperatingSystemFirewall();

// Replaces CurrentFirewall() while it lives; for tests.
class ScopedFirewallOverride {
 public:
  explicit ScopedFirewallOverride(IFirewall& firewall);
  ~ScopedFirewallOverride();
  ScopedFirewallOverride(const ScopedFirewallOverride&) = delete;
  ScopedFirewallOverride& operator=(const ScopedFirewallOverride&) = delete;

 private:
  IFirewall* previous_;
};

}  // namespace pavix::platform
