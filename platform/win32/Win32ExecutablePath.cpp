/*
 * Returns the running program's full path, converted from wide text, or an empty string when the
 * system reports a failure.
 */
#include <windows.h>

#include <vector>

#include "ExecutablePath.h"
#include "SystemWide.h"

namespace pavix::platform {

std::string ExecutablePath() {
  std::vector<wchar_t> buffer(MAX_PATH);
  while (true) {
    const DWORD length = ::GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    if (length == 0) return "";
    if (length < buffer.size()) return SystemFromWide(std::wstring_view(buffer.data(), length));
    // A result that fills the buffer may be cut short, so the buffer grows to 520, 1040 units and
    // so on, until a shorter result shows it fitted.
    buffer.resize(buffer.size() * 2);  // cut short: try a larger buffer
  }
}

}  // namespace pavix::platform
