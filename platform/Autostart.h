#pragma once

#include <string_view>

namespace pavix::platform {

// Makes the system start `exePath` when a user logs on, under the entry name
// `entryName` (system code page). Windows: a value of the 64-bit Run key under
// HKEY_LOCAL_MACHINE. POSIX: an XDG autostart desktop entry in
// /etc/xdg/autostart or PAVIX_AUTOSTART_DIR that runs `exePath --headless`.
// False when the entry could not be written.
bool WriteAutostartEntry(std::string_view entryName, std::string_view exePath);

// For the rest of the process, a service manager starts the program (on
// Linux: `systemctl enable`), so WriteAutostartEntry writes nothing and
// succeeds: a service needs no rights to a desktop's autostart folder.
void LeaveAutostartToServiceManager();

}  // namespace pavix::platform
