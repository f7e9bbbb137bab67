#pragma once

#include <windows.h>

#include <array>
#include <cstddef>
#include <string_view>

#include "ControlLayout.h"
#include "DesktopMessages.h"
#include "DpiScale.h"
#include "GdiHandles.h"

// A window's controls made from its layout table: standard controls in the
// system's message font, at the table's positions scaled to the window's DPI,
// with its captions, its initial visibility and check marks.
namespace pavix::desktop {

// `font` with an underline, for links.
platform::UniqueFont UnderlinedFont(HFONT font);

struct ControlSpec {
  int id;
  ControlKind kind;
  std::string_view caption;  // UTF-8
  int left, top, width, height;
  bool visible, checked;
  bool startsGroup;  // every control but the radio buttons that follow another
};

// Null for a panel: panels are drawn by their window.
HWND CreateLayoutControl(HWND parent, const ControlSpec& spec, HFONT font, const DpiScale& scale);

// Puts `control` at its place in layout pixels, scaled, in `font`; its
// visibility stays as it is.
void PlaceLayoutControl(HWND control, ControlKind kind, const RECT& layout, HFONT font, const DpiScale& scale);

template <class Id, std::size_t N>
std::array<HWND, N> CreateLayoutControls(HWND parent, const std::array<ControlLayout<Id>, N>& layout, HFONT font,
                                         const DpiScale& scale) {
  std::array<HWND, N> controls{};
  for (std::size_t i = 0; i < N; ++i) {
    const auto& entry = layout[i];
    const bool followsRadio = i > 0 && layout[i - 1].kind == ControlKind::RadioButton;
    const ControlSpec spec{ControlIdOf(i), entry.kind,
                           entry.caption,  entry.left,
                           entry.top,      entry.width,
                           entry.height,   entry.visible,
                           entry.checked,  entry.kind != ControlKind::RadioButton || !followsRadio};
    controls[i] = CreateLayoutControl(parent, spec, font, scale);
  }
  return controls;
}

// Every control back at its table place, after a change of DPI.
template <class Id, std::size_t N>
void PlaceLayoutControls(const std::array<HWND, N>& controls, const std::array<ControlLayout<Id>, N>& layout,
                         HFONT font, const DpiScale& scale) {
  for (std::size_t i = 0; i < N; ++i) {
    const auto& entry = layout[i];
    if (controls[i] == nullptr) continue;
    PlaceLayoutControl(controls[i], entry.kind,
                       RECT{entry.left, entry.top, entry.left + entry.width, entry.top + entry.height}, font, scale);
  }
}

// The entry of `id` in a layout table.
template <class Id, std::size_t N>
std::size_t IndexOf(const std::array<ControlLayout<Id>, N>& layout, Id id) {
  for (std::size_t i = 0; i < N; ++i) {
    if (layout[i].id == id) return i;
  }
  return N;
}

}  // namespace pavix::desktop
