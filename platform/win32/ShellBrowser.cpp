#include <windows.h>
#include <shellapi.h>

#include "Browser.h"
#include "SystemWide.h"

namespace pavix::platform {

void OpenWebAddress(const std::string& url) {
  // The "open" verb on a web address starts the user's default browser.
  ::ShellExecuteW(nullptr, L"open", WideFromSystem(url).c_str(), nullptr, nullptr, SW_SHOWNORMAL);
}

void OpenFolder(const std::filesystem::path& folder) {
  // The wide call: a folder's name may hold letters outside the code page.
  ::ShellExecuteW(nullptr, L"open", folder.wstring().c_str(), nullptr, nullptr, SW_SHOWNORMAL);
}

}  // namespace pavix::platform
