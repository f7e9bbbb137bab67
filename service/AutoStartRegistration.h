#pragma once

#include <functional>
#include <string>

// The program's start at log-on: the autostart entry, and the log-on task
// beside it (uSystemEntries.h).
namespace pavix {

inline constexpr const char* kHelpPageUrl = "https://help.pavixprint.com/ruzadoridovahelp.htm";

// What RegisterAutoStart does when the entry cannot be written. The desktop
// shell supplies its message box and its application's terminate request,
// and its log for a log-on task that could not be registered.
struct AutoStartFailureHooks {
  std::function<void(const std::string& message)> showMessage;
  std::function<void(const std::string& url)> openWebAddress;
  std::function<void()> requestTerminate;
  std::function<void(const std::string& line)> log;
};

// Without a shell: the message goes to stderr, the help page to the browser,
// and the terminate request is recorded for TerminateRequested().
AutoStartFailureHooks DefaultAutoStartFailureHooks();
bool TerminateRequested();

// Writes the autostart entry for `exePath`; on failure tells the user to run
// the program as administrator, opens the help page and asks the application
// to terminate. Once the entry is written, also registers the log-on task
// (uSystemEntries.h), which starts the program where UAC skips the entry; a
// failure there is logged.
void RegisterAutoStart(const std::string& exePath,
                       const AutoStartFailureHooks& onFailure = DefaultAutoStartFailureHooks());

}  // namespace pavix
