#pragma once

#include <windows.h>

#include "GdiHandles.h"

// The layout tables are in pixels at 96 DPI; a window shows them at the DPI of
// its monitor, which WM_DPICHANGED reports when it moves to another.
namespace pavix::desktop {

class DpiScale {
 public:
  static constexpr int kLayoutDpi = 96;

  explicit DpiScale(int dpi = kLayoutDpi) : dpi_(dpi > 0 ? dpi : kLayoutDpi) {}
  // The DPI of the window's monitor; the system's before Windows 10 1607.
  static DpiScale OfWindow(HWND window);

  int Dpi() const { return dpi_; }
  // Layout pixels to device pixels.
  int operator()(int layoutPixels) const { return MulDiv(layoutPixels, dpi_, kLayoutDpi); }
  RECT operator()(const RECT& layout) const;

 private:
  int dpi_;
};

// The font the system uses for message boxes and dialogs, at `scale`.
platform::UniqueFont MessageFont(const DpiScale& scale);

// Gives `window` a client area of `layoutWidth` × `layoutHeight` at `scale`,
// its top-left corner staying where it is.
void SetClientSize(HWND window, int layoutWidth, int layoutHeight, const DpiScale& scale);

// For WM_DPICHANGED: moves `window` to the rectangle the system suggests and
// gives the new scale, for the window to lay its controls out again.
DpiScale FollowDpiChange(HWND window, WPARAM wParam, LPARAM lParam);

}  // namespace pavix::desktop
