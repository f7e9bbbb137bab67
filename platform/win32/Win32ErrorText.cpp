/*
 * Turns a Windows error code into one line of message text. FormatMessageW allocates the wide
 * text, LocalFree releases it on every path, and the text is converted, then trimmed of trailing
 * line breaks and spaces.
 */
#include "Win32ErrorText.h"

#include <windows.h>

#include <memory>

#include "SystemWide.h"

namespace pavix::platform {

namespace {

struct LocalFreer {
  void operator()(wchar_t* text) const { ::LocalFree(text); }
};

}  // namespace

std::string Win32ErrorText(unsigned long code) {
  wchar_t* raw = nullptr;
  const DWORD length =
      ::FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                       nullptr, code, 0, reinterpret_cast<wchar_t*>(&raw), 0, nullptr);
  // Owned right away, so the buffer is freed even if the conversion below throws.
  const std::unique_ptr<wchar_t, LocalFreer> owned(raw);
  std::string text = raw != nullptr ? SystemFromWide(std::wstring_view(raw, length)) : std::string();
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) text.pop_back();
  // Codes without a system message still have to tell the user something.
  if (text.empty()) text = "Windows error " + std::to_string(code);
  return text;
}

}  // namespace pavix::platform
