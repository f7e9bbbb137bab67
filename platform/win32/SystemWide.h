#pragma once

#include <string>
#include <string_view>

#include "CodePage.h"

// The program's 8-bit text is GBK on every Windows, whatever its ANSI code
// page: it crosses into Windows as UTF-16, through the W functions, so that
// an English or Malay Windows keeps its Chinese names and captions.
namespace pavix::platform {

inline std::wstring WideFromSystem(std::string_view text) {
  const std::u16string wide = SystemToUtf16(text);
  return std::wstring(wide.begin(), wide.end());
}

inline std::string SystemFromWide(std::wstring_view text) {
  return Utf16ToSystem(std::u16string(text.begin(), text.end()));
}

}  // namespace pavix::platform
