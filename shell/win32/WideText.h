#pragma once

#include <string>
#include <string_view>

#include "CodePage.h"
#include "SystemWide.h"

// The windows take UTF-16 everywhere, whatever the machine's code page: the
// fixed texts come from their UTF-8 source, what the logic hands over comes
// in the system code page.
namespace pavix::desktop {

inline std::wstring WideFromUtf16(const std::u16string& text) { return std::wstring(text.begin(), text.end()); }
inline std::wstring WideFromUtf8(std::string_view text) { return WideFromUtf16(platform::Utf8ToUtf16(text)); }
using platform::SystemFromWide;
using platform::WideFromSystem;

}  // namespace pavix::desktop
