// The program's entry on Windows: the desktop print server, and the few
// commands its installer runs.
#include <windows.h>
#include <commctrl.h>

#include <exception>
#include <string>

#include "ExecutablePath.h"
#include "InstallCommand.h"
#include "LogFolder.h"
#include "RunningCopies.h"
#include "WideText.h"
#include "Win32Shell.h"
#include "uSystemEntries.h"

namespace {

// A copy still shutting down its channels gets this long before the
// installer gives up on it.
constexpr unsigned long kCloseTimeoutMs = 30000;

std::string Trimmed(const char* text) {
  std::string value = text != nullptr ? text : "";
  const auto first = value.find_first_not_of(" \t");
  if (first == std::string::npos) return "";
  return value.substr(first, value.find_last_not_of(" \t") - first + 1);
}

}  // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR commandLine, int) {
  using namespace pavix;
  const std::string argument = Trimmed(commandLine);
  if (argument == kQuitArgument) return desktop::CloseRunningCopies(kCloseTimeoutMs);
  if (argument == kInstallArgument) {
    return desktop::RunInstallCommand(platform::ExecutablePath(), platform::ProgramLogFile());
  }
  if (argument == kUninstallArgument) {
    std::string errorText;
    return RemoveSystemEntries(errorText) ? 0 : 1;
  }
  const StartKind start = argument == kAutostartArgument ? StartKind::ByLogonTask : StartKind::ByUser;

  INITCOMMONCONTROLSEX controls{sizeof controls, ICC_STANDARD_CLASSES};
  InitCommonControlsEx(&controls);
  try {
    desktop::Win32Shell shell;
    const std::unique_ptr<platform::ISpooler> spooler = platform::MakeSystemSpooler();
    return RunPrintServer(
        shell, [&spooler](platform::IUiDispatcher& ui) { return MakeServiceController(ui, *spooler); }, start);
  } catch (const std::exception& error) {
    // Nothing of the program could be made: say why rather than vanish.
    MessageBoxW(nullptr, desktop::WideFromSystem(error.what()).c_str(),
                desktop::WideFromUtf8(kMainWindow.caption).c_str(), MB_OK | MB_ICONERROR);
    return 1;
  }
}
