#pragma once

#include <filesystem>

namespace pavix::platform {

// Where the desktop program keeps its log file across restarts: the
// machine's program data folder, under the product's name
// (%ProgramData%\PavixPrintServer\logs\pavix-print-server.log on Windows).
// Empty when the system names no such folder. Windows only: on Linux the
// service writes to standard output and the journal keeps it.
std::filesystem::path ProgramLogFile();

}  // namespace pavix::platform
