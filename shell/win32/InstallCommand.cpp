#include "InstallCommand.h"

#include "ProgramLog.h"
#include "uSystemEntries.h"

namespace pavix::desktop {

int RunInstallCommand(const std::string& exePath, const std::filesystem::path& logFile) {
  std::string errorText;
  if (!EnsureFirewallRule(exePath, errorText)) return kInstallRuleFailed;
  // Nobody waits to read a failure of the file here: the program started
  // next says it in its window.
  const auto log = logFile.empty() ? nullptr : OpenProgramLog(logFile, [](const std::filesystem::path&) {});
  const int blocking = LogBlockingRules(exePath, [&log](const std::string& line) {
    if (log) log->Append(StampedFileLine(line));
  });
  return blocking > 0 ? kInstallBlockedByRule : 0;
}

}  // namespace pavix::desktop
