/*
 * Hosts the settings dialog in a Win32 popup. It creates the controls of kConfigLayout at the
 * window's DPI and implements IConfigView, through which TfrmConfig reads and sets checks, texts,
 * visibility, vertical positions and the printer list. Clicks reach OnMessage as WM_COMMAND and
 * are routed by control id to the form's handlers through RunUiAction. tops_ keeps each control's
 * top in layout pixels, so a DPI change can restore the rows the form moved. Close only marks the
 * dialog closed, which Closed() then reports.
 */
#include "ConfigDialog.h"

#include "DesktopMessages.h"
#include "LayoutControls.h"
#include "Shell.h"
#include "WideText.h"

namespace pavix::desktop {

namespace {

constexpr DWORD kDialogStyle = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN;
constexpr DWORD kDialogExStyle = WS_EX_DLGMODALFRAME | WS_EX_CONTROLPARENT;
constexpr COLORREF kTeal = RGB(0, 128, 128);

std::wstring WindowText(HWND control) {
  // The length excludes the terminating null, so one extra character is allocated; the string is
  // then cut to the count GetWindowTextW copied, so an empty control gives an empty string.
  std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(control)) + 1, L'\0');
  text.resize(static_cast<std::size_t>(GetWindowTextW(control, text.data(), static_cast<int>(text.size()))));
  return text;
}

}  // namespace

ConfigDialog::ConfigDialog(IShell& shell, TfrmConfig& form, HWND owner) : shell_(shell), form_(form) {
  window_ = CreateHostedWindow(kDialogWindowClass, kDialogStyle, kDialogExStyle, WideFromUtf8(kConfigWindow.caption),
                               kConfigWindow.clientWidth, kConfigWindow.clientHeight, owner, *this);
  scale_ = DpiScale::OfWindow(Handle());
  font_ = MessageFont(scale_);
  linkFont_ = UnderlinedFont(font_.get());
  controls_ = CreateLayoutControls(Handle(), kConfigLayout, font_.get(), scale_);
  // tops_ starts as the table's tops; Rescale compares the two to find the controls the form
  // moved.
  for (std::size_t i = 0; i < kConfigLayout.size(); ++i) tops_[i] = kConfigLayout[i].top;
  // When no underlined font could be made, Label1 keeps the message font it was created with.
  if (linkFont_) {
    SendMessageW(Control(ConfigControl::Label1), WM_SETFONT, reinterpret_cast<WPARAM>(linkFont_.get()), FALSE);
  }
  CenterOver(Handle(), owner);
}

// Members are destroyed in reverse order of declaration, which would free the fonts before the
// window; resetting window_ first destroys the controls while their fonts still exist.
ConfigDialog::~ConfigDialog() { window_.reset(); }

// The control must be in kConfigLayout: IndexOf gives the table size for an absent one.
HWND ConfigDialog::Control(ConfigControl control) const { return controls_[IndexOf(kConfigLayout, control)]; }

bool ConfigDialog::Checked(ConfigControl control) const {
  return SendMessageW(Control(control), BM_GETCHECK, 0, 0) == BST_CHECKED;
}

void ConfigDialog::SetChecked(ConfigControl control, bool checked) {
  SendMessageW(Control(control), BM_SETCHECK, checked ? BST_CHECKED : BST_UNCHECKED, 0);
  if (!checked) return;
  const std::size_t index = IndexOf(kConfigLayout, control);
  // BM_SETCHECK sent by code does not clear the other buttons of a group the way a click on an
  // auto radio button does, so the loop below clears them.
  if (kConfigLayout[index].kind != ControlKind::RadioButton) return;
  // The window's radio buttons form one group.
  for (std::size_t i = 0; i < kConfigLayout.size(); ++i) {
    if (i != index && kConfigLayout[i].kind == ControlKind::RadioButton) {
      SendMessageW(controls_[i], BM_SETCHECK, BST_UNCHECKED, 0);
    }
  }
}

std::string ConfigDialog::Text(ConfigControl control) const { return SystemFromWide(WindowText(Control(control))); }

void ConfigDialog::SetText(ConfigControl control, const std::string& text) {
  SetWindowTextW(Control(control), WideFromSystem(text).c_str());
}

void ConfigDialog::SetVisible(ConfigControl control, bool visible) {
  // SW_SHOWNA shows the control without activating it, so focus stays where it was.
  ShowWindow(Control(control), visible ? SW_SHOWNA : SW_HIDE);
}

void ConfigDialog::SetTop(ConfigControl control, int top) {
  const std::size_t index = IndexOf(kConfigLayout, control);
  // For example, SetTop(control, 120) stores 120 and, at 144 DPI, places the control at 180 device
  // pixels.
  tops_[index] = top;
  MoveToTop(index);
}

void ConfigDialog::MoveToTop(std::size_t index) const {
  // SWP_NOSIZE keeps the size, so only the left and top are set from the table's left and the
  // stored top.
  SetWindowPos(controls_[index], nullptr, scale_(kConfigLayout[index].left), scale_(tops_[index]), 0, 0,
               SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void ConfigDialog::Rescale(const DpiScale& scale) {
  scale_ = scale;
  auto font = MessageFont(scale_);
  auto linkFont = UnderlinedFont(font.get());
  // This puts every control back at its table place, undoing the form's moves, which the loop
  // below restores.
  PlaceLayoutControls(controls_, kConfigLayout, font.get(), scale_);
  // The rows the logic moved stay where it put them.
  for (std::size_t i = 0; i < kConfigLayout.size(); ++i) {
    if (tops_[i] != kConfigLayout[i].top) MoveToTop(i);
  }
  if (linkFont) {
    // TRUE redraws Label1 at once; the new fonts stay in locals until every control uses them.
    SendMessageW(Control(ConfigControl::Label1), WM_SETFONT, reinterpret_cast<WPARAM>(linkFont.get()), TRUE);
  }
  // No control uses the old ones any longer.
  font_ = std::move(font);
  linkFont_ = std::move(linkFont);
}

void ConfigDialog::SetPrinters(const std::vector<std::string>& names) {
  HWND list = Control(ConfigControl::cbxprinter);
  // The list is emptied first, so the names replace the old ones; the combo box is not sorted, so
  // they keep their order.
  SendMessageW(list, CB_RESETCONTENT, 0, 0);
  for (const auto& name : names) {
    const std::wstring wide = WideFromSystem(name);
    SendMessageW(list, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(wide.c_str()));
  }
}

int ConfigDialog::PrinterIndex() const {
  const LRESULT index = SendMessageW(Control(ConfigControl::cbxprinter), CB_GETCURSEL, 0, 0);
  // -1 when nothing is selected.
  return index == CB_ERR ? -1 : static_cast<int>(index);
}

void ConfigDialog::SetPrinterIndex(int index) {
  // An index of -1 clears the selection.
  SendMessageW(Control(ConfigControl::cbxprinter), CB_SETCURSEL, static_cast<WPARAM>(index), 0);
}

void ConfigDialog::OnCommand(int id) {
  // Control ids are 1000 plus the layout index, so the third entry's clicks arrive as 1002.
  const auto is = [id](ConfigControl control) { return id == ControlIdOf(IndexOf(kConfigLayout, control)); };
  if (is(ConfigControl::RadioButton1)) {
    RunUiAction(shell_, [this] { form_.RadioButton1Click(); });
  } else if (is(ConfigControl::RadioButton2)) {
    RunUiAction(shell_, [this] { form_.RadioButton2Click(); });
  } else if (is(ConfigControl::FlatButton3)) {
    RunUiAction(shell_, [this] { form_.FlatButton3Click(); });
  } else if (is(ConfigControl::FlatButton1)) {
    RunUiAction(shell_, [this] { form_.FlatButton1Click(); });
  } else if (is(ConfigControl::Label1)) {
    RunUiAction(shell_, [this] { form_.Label1Click(); });
  } else if (id == IDCANCEL) {
    Close();  // Esc, as the close box
  }
}

LRESULT ConfigDialog::OnMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_COMMAND:
      // BN_CLICKED and STN_CLICKED are both 0.
      if (HIWORD(wParam) == BN_CLICKED) OnCommand(LOWORD(wParam));
      return 0;
    case WM_CLOSE:
      Close();  // not through a save: the form's result stays false
      return 0;
    case WM_CTLCOLORSTATIC: {
      auto dc = reinterpret_cast<HDC>(wParam);
      // Label1 is drawn teal as a link; every static gets the button-face background and brush.
      if (reinterpret_cast<HWND>(lParam) == Control(ConfigControl::Label1)) SetTextColor(dc, kTeal);
      SetBkColor(dc, GetSysColor(COLOR_BTNFACE));
      return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_BTNFACE));
    }
    case WM_SETCURSOR:
      if (reinterpret_cast<HWND>(wParam) == Control(ConfigControl::Label1)) {
        SetCursor(LoadCursorW(nullptr, IDC_HAND));
        // TRUE keeps DefWindowProc from putting the arrow cursor back over Label1.
        return TRUE;
      }
      break;
    case WM_DPICHANGED: Rescale(FollowDpiChange(window, wParam, lParam)); return 0;
    default: break;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

}  // namespace pavix::desktop
