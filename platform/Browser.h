#pragma once

#include <filesystem>
#include <string>

namespace pavix::platform {

// Opens `url` in the user's default browser without waiting for it.
void OpenWebAddress(const std::string& url);

// Shows `folder` in the system's file manager without waiting for it.
void OpenFolder(const std::filesystem::path& folder);

}  // namespace pavix::platform
