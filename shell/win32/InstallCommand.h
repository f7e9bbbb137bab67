#pragma once

#include <filesystem>
#include <string>

// The installer's `--install`: the firewall rule for the installed program,
// then a look for block rules that would keep phones out all the same. The
// installer shows no window of the program's, so those are written to the
// log file, where the program's own lines go, and the exit code says so.
namespace pavix::desktop {

inline constexpr int kInstallRuleFailed = 1;
inline constexpr int kInstallBlockedByRule = 2;

// 0, or one of the codes above; no log file with an empty path.
int RunInstallCommand(const std::string& exePath, const std::filesystem::path& logFile);

}  // namespace pavix::desktop
