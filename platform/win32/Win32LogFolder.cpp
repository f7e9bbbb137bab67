#include <windows.h>
#include <knownfolders.h>
#include <shlobj.h>

#include "LogFolder.h"

namespace pavix::platform {

std::filesystem::path ProgramLogFile() {
  PWSTR folder = nullptr;
  // Shared by every user of the PC, writable by the program whoever started it.
  const HRESULT result = ::SHGetKnownFolderPath(FOLDERID_ProgramData, 0, nullptr, &folder);
  std::filesystem::path file;
  if (SUCCEEDED(result) && folder != nullptr) {
    file = std::filesystem::path(folder) / L"PavixPrintServer" / L"logs" / L"pavix-print-server.log";
  }
  ::CoTaskMemFree(folder);
  return file;
}

}  // namespace pavix::platform
