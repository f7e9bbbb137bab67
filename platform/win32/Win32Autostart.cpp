#include <atomic>

#include "Autostart.h"
#include "Registry.h"

namespace pavix::platform {

namespace {

constexpr const char* kRunKey = "SOFTWARE\\Microsoft\\windows\\CurrentVersion\\Run";

std::atomic<bool> startedByServiceManager{false};

}  // namespace

void LeaveAutostartToServiceManager() { startedByServiceManager = true; }

bool WriteAutostartEntry(std::string_view entryName, std::string_view exePath) {
  if (startedByServiceManager) return true;
  // The 64-bit view even from the 32-bit build: the entry then sits in the
  // machine's main Run key, not in its 32-bit mirror under WOW6432Node, and
  // does not move when the build does. 32-bit Windows ignores the flag.
  const auto key = SystemRegistry().CreateKey(kRunKey, kKeyAllAccess | kKey64BitView);
  // Quoted: Windows splits an unquoted path at its first space ("Program
  // Files (x86)") and would try to run what comes before it.
  return key != nullptr && key->SetString(entryName, "\"" + std::string(exePath) + "\"");
}

}  // namespace pavix::platform
