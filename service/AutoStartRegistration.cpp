/*
 * Registers the program to start at log-on by writing the autostart entry and then the log-on
 * task. If the entry cannot be written, it calls the caller's hooks to show a message, open the
 * help page and request termination.
 */
#include "AutoStartRegistration.h"

#include <atomic>
#include <iostream>

#include "Autostart.h"
#include "Browser.h"
#include "uSystemEntries.h"
#include "uTexts.h"

namespace pavix {

namespace {

// Only the default terminate hook sets this, and TerminateRequested reads it.
std::atomic<bool> terminateRequested{false};

}  // namespace

AutoStartFailureHooks DefaultAutoStartFailureHooks() {
  return {
      [](const std::string& message) { std::cerr << message << std::endl; },
      [](const std::string& url) { platform::OpenWebAddress(url); },
      [] { terminateRequested = true; },
      [](const std::string& line) { std::cerr << line << std::endl; },
  };
}

bool TerminateRequested() { return terminateRequested; }

void RegisterAutoStart(const std::string& exePath, const AutoStartFailureHooks& onFailure) {
  if (platform::WriteAutostartEntry(texts::ToSystemCodePage(texts::kAutoStartEntryName), exePath)) {
    std::string errorText;
    // The log hook is checked for emptiness before it is called, but the three hooks below are
    // not. A failed log-on task never reaches them.
    if (!RegisterLogonTask(exePath, errorText) && onFailure.log) {
      onFailure.log(texts::ToSystemCodePage(texts::kLogonTaskFailed) + errorText);
    }
    return;
  }
  onFailure.showMessage(texts::ToSystemCodePage(texts::kRunAsAdministrator));
  onFailure.openWebAddress(kHelpPageUrl);
  onFailure.requestTerminate();
}

}  // namespace pavix
