#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "RotatingLogFile.h"

// The program's log file, as the window and the installer's commands write it.
namespace pavix::desktop {

// `trouble` as RotatingLogFile takes it; lines left out for a slow disk are
// counted in a stamped line of their own.
std::unique_ptr<platform::RotatingLogFile> OpenProgramLog(const std::filesystem::path& file,
                                                          platform::RotatingLogFile::TroubleReport trouble);

// `text` (system code page) stamped now, as the file takes it (UTF-8).
std::string StampedFileLine(const std::string& text);

}  // namespace pavix::desktop
