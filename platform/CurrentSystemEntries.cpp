// Which scheduler and firewall the program talks to: the system's unless a
// test has put a stand-in in their place.
#include <atomic>

#include "Firewall.h"
#include "LogonTask.h"

namespace pavix::platform {

namespace {

std::atomic<ILogonTasks*> overrideTasks{nullptr};
std::atomic<IFirewall*> overrideFirewall{nullptr};

}  // namespace

ILogonTasks& CurrentLogonTasks() {
  if (ILogonTasks* tasks = overrideTasks.load()) return *tasks;
  return OperatingSystemLogonTasks();
}

ScopedLogonTasksOverride::ScopedLogonTasksOverride(ILogonTasks& tasks) : previous_(overrideTasks.exchange(&tasks)) {}
ScopedLogonTasksOverride::~ScopedLogonTasksOverride() { overrideTasks.store(previous_); }

IFirewall& CurrentFirewall() {
  if (IFirewall* firewall = overrideFirewall.load()) return *firewall;
  return OperatingSystemFirewall();
}

ScopedFirewallOverride::ScopedFirewallOverride(IFirewall& firewall) : previous_(overrideFirewall.exchange(&firewall)) {}
ScopedFirewallOverride::~ScopedFirewallOverride() { overrideFirewall.store(previous_); }

}  // namespace pavix::platform
