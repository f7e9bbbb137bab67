#include "DpiScale.h"

namespace pavix::desktop {

namespace {

// Windows 7 and 8 have neither: looked up at run time so that the program still starts there.
using GetDpiForWindowFunction = UINT(WINAPI*)(HWND);
using SystemParametersInfoForDpiFunction = BOOL(WINAPI*)(UINT, UINT, PVOID, UINT, UINT);

template <class Function>
Function User32Function(const char* name) {
  HMODULE user32 = GetModuleHandleW(L"user32.dll");
  if (user32 == nullptr) return nullptr;
  return reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(user32, name)));
}

int SystemDpi() {
  const platform::ScreenDc screen;
  return GetDeviceCaps(screen.get(), LOGPIXELSY);
}

}  // namespace

DpiScale DpiScale::OfWindow(HWND window) {
  static const auto getDpiForWindow = User32Function<GetDpiForWindowFunction>("GetDpiForWindow");
  if (getDpiForWindow != nullptr && window != nullptr) {
    const UINT dpi = getDpiForWindow(window);
    if (dpi != 0) return DpiScale(static_cast<int>(dpi));
  }
  return DpiScale(SystemDpi());
}

RECT DpiScale::operator()(const RECT& layout) const {
  const RECT scaled{(*this)(layout.left), (*this)(layout.top), (*this)(layout.right), (*this)(layout.bottom)};
  return scaled;
}

platform::UniqueFont MessageFont(const DpiScale& scale) {
  static const auto forDpi = User32Function<SystemParametersInfoForDpiFunction>("SystemParametersInfoForDpi");
  NONCLIENTMETRICSW metrics{};
  metrics.cbSize = sizeof metrics;
  if (forDpi != nullptr &&
      forDpi(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0, static_cast<UINT>(scale.Dpi())) != FALSE) {
    return platform::UniqueFont(CreateFontIndirectW(&metrics.lfMessageFont));
  }
  if (SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0) == FALSE) {
    return platform::UniqueFont(nullptr);
  }
  // The system's metrics are for the system's DPI.
  metrics.lfMessageFont.lfHeight = MulDiv(metrics.lfMessageFont.lfHeight, scale.Dpi(), SystemDpi());
  return platform::UniqueFont(CreateFontIndirectW(&metrics.lfMessageFont));
}

void SetClientSize(HWND window, int layoutWidth, int layoutHeight, const DpiScale& scale) {
  // The frame as the window has it at its DPI, whatever the system's metrics say.
  RECT frame{};
  RECT client{};
  GetWindowRect(window, &frame);
  GetClientRect(window, &client);
  const int frameWidth = (frame.right - frame.left) - client.right;
  const int frameHeight = (frame.bottom - frame.top) - client.bottom;
  SetWindowPos(window, nullptr, 0, 0, scale(layoutWidth) + frameWidth, scale(layoutHeight) + frameHeight,
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

DpiScale FollowDpiChange(HWND window, WPARAM wParam, LPARAM lParam) {
  // Where the system would have the window, so that it does not bounce between monitors.
  const auto& suggested = *reinterpret_cast<const RECT*>(lParam);
  SetWindowPos(window, nullptr, suggested.left, suggested.top, suggested.right - suggested.left,
               suggested.bottom - suggested.top, SWP_NOZORDER | SWP_NOACTIVATE);
  return DpiScale(HIWORD(wParam));
}

}  // namespace pavix::desktop
