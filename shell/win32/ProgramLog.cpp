/*
 * Opens the program's log file with default limits, and turns system-code-page text into a
 * timestamped UTF-8 line for it.
 */
#include "ProgramLog.h"

#include <utility>

#include "CodePage.h"
#include "LocalDateTime.h"
#include "uMain.h"
#include "uTexts.h"

namespace pavix::desktop {

std::unique_ptr<platform::RotatingLogFile> OpenProgramLog(const std::filesystem::path& file,
                                                          platform::RotatingLogFile::TroubleReport trouble) {
  return std::make_unique<platform::RotatingLogFile>(
      file, platform::RotatingLogFile::Limits{}, std::move(trouble), [](std::size_t count) {
        // The prefix is put into the system code page first, because StampedFileLine expects that
        // encoding for the whole line.
        return StampedFileLine(texts::ToSystemCodePage(texts::kLogLinesNotShownPrefix) + std::to_string(count));
      });
}

std::string StampedFileLine(const std::string& text) {
  return platform::SystemToUtf8(LogLine(platform::LocalNow(), text));
}

}  // namespace pavix::desktop
