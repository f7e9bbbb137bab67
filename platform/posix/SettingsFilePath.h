#pragma once

#include <string>

namespace pavix::platform {

// The registry export file that holds the settings: PAVIX_SETTINGS_FILE, else
// /etc/pavix-print-server/settings.reg.
std::string SettingsFilePath();

}  // namespace pavix::platform
