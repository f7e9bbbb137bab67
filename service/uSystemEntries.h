#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "Firewall.h"
#include "LogonTask.h"

// What the program sets up on the PC beside its settings: the log-on task
// that starts it where UAC skips the Run entry, and the firewall rule that
// lets phones on the shop's network reach the local print endpoint.
namespace pavix {

// The argument the log-on task starts the program with: a copy started so
// while another runs leaves without a word.
inline constexpr const char* kAutostartArgument = "--autostart";
// What the installer runs the program with: `--install` makes sure of the
// firewall rule, `--uninstall` removes the task and the rule, `--quit` closes
// the running copies through their "退出" command (Windows).
inline constexpr const char* kInstallArgument = "--install";
inline constexpr const char* kUninstallArgument = "--uninstall";
inline constexpr const char* kQuitArgument = "--quit";
// Where the Run entry still works (UAC off) it starts the program first; the
// task's copy comes later and leaves quietly.
inline constexpr int kLogonTaskDelaySeconds = 30;
// Phones on the shop's own network, not the internet.
inline constexpr const char* kFirewallRemoteAddresses = "LocalSubnet";

platform::LogonTask LogonTaskFor(const std::string& exePath);
platform::FirewallRule FirewallRuleFor(const std::string& exePath);

// Registers (or replaces) the log-on task for `exePath`; false with the
// reason in `errorText`.
bool RegisterLogonTask(const std::string& exePath, std::string& errorText);

// Leaves exactly the program's rule for `exePath` under its name: an equal
// rule is kept, anything else of that name (another path, an older or
// changed rule, duplicates) is replaced. False with the reason in `errorText`.
bool EnsureFirewallRule(const std::string& exePath, std::string& errorText);

// The names of the block rules among `rules` that keep phones from reaching
// `exePath` on TCP `port`: those for that program or for every program, on
// every local port or on a list or range that holds `port`.
std::vector<std::string> RulesBlocking(const std::vector<platform::FirewallBlockRule>& rules,
                                       const std::string& exePath, std::uint16_t port);

// Logs one line for each enabled inbound block rule that keeps phones from
// the program or from the stored local port, since a block rule wins over
// the program's own; the number of lines. None when the rules cannot be read.
int LogBlockingRules(const std::string& exePath, const std::function<void(const std::string&)>& log);

// At start: makes sure of the rule and logs a failure through `log` (the
// program goes on printing on the PC itself); then the block rules, as above.
void CheckFirewallRule(const std::string& exePath, const std::function<void(const std::string&)>& log);

// For the uninstaller: removes the log-on task and the firewall rule; both are
// tried. False with the reasons in `errorText`.
bool RemoveSystemEntries(std::string& errorText);

}  // namespace pavix
