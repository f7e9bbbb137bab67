/*
 * Turns one layout-table entry into a standard Win32 child control. ClassAndStyleOf maps a
 * ControlKind to a window class and styles. CreateLayoutControl makes the window with the entry's
 * id, caption, visibility, group and check mark, then hands it to PlaceLayoutControl for its font
 * and scaled rectangle. PlaceLayoutControl is the same step used to move existing controls after a
 * DPI change. UnderlinedFont derives the link font from a given one.
 */
#include "LayoutControls.h"

#include <string>

#include "Exception.h"
#include "WideText.h"
#include "Win32ErrorText.h"

namespace pavix::desktop {

namespace {

// A drop-down list's window includes its opened list.
constexpr int kDropDownListHeight = 200;

struct ClassAndStyle {
  const wchar_t* windowClass;
  DWORD style;
  DWORD exStyle;
};

ClassAndStyle ClassAndStyleOf(ControlKind kind) {
  switch (kind) {
    case ControlKind::Label: return {L"STATIC", SS_LEFT | SS_NOPREFIX, 0};
    case ControlKind::Link: return {L"STATIC", SS_LEFT | SS_NOPREFIX | SS_NOTIFY, 0};
    case ControlKind::Button: return {L"BUTTON", BS_PUSHBUTTON | WS_TABSTOP, 0};
    case ControlKind::Edit: return {L"EDIT", ES_AUTOHSCROLL | WS_TABSTOP, WS_EX_CLIENTEDGE};
    case ControlKind::RadioButton: return {L"BUTTON", BS_AUTORADIOBUTTON | WS_TABSTOP, 0};
    case ControlKind::CheckBox: return {L"BUTTON", BS_AUTOCHECKBOX | WS_TABSTOP, 0};
    case ControlKind::DropDownList: return {L"COMBOBOX", CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP, 0};
    case ControlKind::Memo: return {L"EDIT", ES_MULTILINE | ES_AUTOVSCROLL | ES_READONLY | WS_VSCROLL, 0};
    // Owner-drawn: the parent window paints the picture itself.
    case ControlKind::Image: return {L"STATIC", SS_OWNERDRAW, 0};
    case ControlKind::Panel: break;
  }
  // Panels have no class, so CreateLayoutControl makes no window for them and returns null.
  return {nullptr, 0, 0};
}

}  // namespace

platform::UniqueFont UnderlinedFont(HFONT font) {
  LOGFONTW description{};
  // When the font is null or unreadable, the description of the stock GUI font is underlined
  // instead.
  if (font == nullptr || GetObjectW(font, sizeof description, &description) == 0) {
    GetObjectW(GetStockObject(DEFAULT_GUI_FONT), sizeof description, &description);
  }
  description.lfUnderline = TRUE;
  return platform::UniqueFont(CreateFontIndirectW(&description));
}

HWND CreateLayoutControl(HWND parent, const ControlSpec& spec, HFONT font, const DpiScale& scale) {
  const ClassAndStyle kind = ClassAndStyleOf(spec.kind);
  if (kind.windowClass == nullptr) return nullptr;
  DWORD style = WS_CHILD | kind.style;
  if (spec.visible) style |= WS_VISIBLE;
  if (spec.startsGroup) style |= WS_GROUP;
  const std::wstring caption = WideFromUtf8(spec.caption);
  // Created at zero size; PlaceLayoutControl gives it its real scaled rectangle right after.
  HWND control =
      CreateWindowExW(kind.exStyle, kind.windowClass, caption.c_str(), style, 0, 0, 0, 0, parent,
                      reinterpret_cast<HMENU>(static_cast<INT_PTR>(spec.id)), GetModuleHandleW(nullptr), nullptr);
  if (control == nullptr) throw Exception("A control could not be made: " + platform::Win32ErrorText(GetLastError()));
  PlaceLayoutControl(control, spec.kind, RECT{spec.left, spec.top, spec.left + spec.width, spec.top + spec.height},
                     font, scale);
  // The log pane drops its oldest lines itself, a chunk at a time.
  if (spec.kind == ControlKind::Memo) SendMessageW(control, EM_SETLIMITTEXT, 0, 0);
  if (spec.checked) SendMessageW(control, BM_SETCHECK, BST_CHECKED, 0);
  return control;
}

void PlaceLayoutControl(HWND control, ControlKind kind, const RECT& layout, HFONT font, const DpiScale& scale) {
  if (font != nullptr) SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
  const RECT place = scale(layout);
  int height = place.bottom - place.top;
  // The window's height covers the opened list too: a 24-pixel row at 144 DPI becomes 36 + 300 =
  // 336 device pixels.
  if (kind == ControlKind::DropDownList) height += scale(kDropDownListHeight);
  SetWindowPos(control, nullptr, place.left, place.top, place.right - place.left, height,
               SWP_NOZORDER | SWP_NOACTIVATE);
  if (kind == ControlKind::DropDownList) {
    // The closed box keeps the table's height whatever the font.
    SendMessageW(control, CB_SETITEMHEIGHT, static_cast<WPARAM>(-1), scale(layout.bottom - layout.top) - scale(6));
  }
}

}  // namespace pavix::desktop
