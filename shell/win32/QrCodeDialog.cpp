/*
 * Shows the pairing picture in an owner-drawn control and passes the dialog's clicks to
 * TfrmQrCode. The constructor makes the window hidden, reads its monitor's DPI, then builds the
 * font and controls at that scale and centres the window over its owner. SetPicture takes
 * ownership of the bitmap and asks for a repaint, and WM_DRAWITEM then draws it through
 * DrawPicture. Closing only sets a flag that the modal loop checks, and the window lives on until
 * the destructor.
 */
#include "QrCodeDialog.h"

#include <algorithm>

#include "DesktopMessages.h"
#include "LayoutControls.h"
#include "Shell.h"
#include "WideText.h"

namespace pavix::desktop {

namespace {

constexpr DWORD kDialogStyle = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN;
constexpr DWORD kDialogExStyle = WS_EX_DLGMODALFRAME | WS_EX_CONTROLPARENT;

}  // namespace

QrCodeDialog::QrCodeDialog(IShell& shell, TfrmQrCode& form, HWND owner) : shell_(shell), form_(form) {
  window_ = CreateHostedWindow(kDialogWindowClass, kDialogStyle, kDialogExStyle, WideFromUtf8(kQrCodeWindow.caption),
                               kQrCodeWindow.clientWidth, kQrCodeWindow.clientHeight, owner, *this);
  // The scale is read from the window after it is made, since only then is its monitor known.
  scale_ = DpiScale::OfWindow(Handle());
  font_ = MessageFont(scale_);
  controls_ = CreateLayoutControls(Handle(), kQrCodeLayout, font_.get(), scale_);
  CenterOver(Handle(), owner);
}

// Resetting the window here destroys it and its controls before font_, which member order would
// otherwise delete first while they still use it.
QrCodeDialog::~QrCodeDialog() { window_.reset(); }

HWND QrCodeDialog::Control(QrCodeControl control) const { return controls_[IndexOf(kQrCodeLayout, control)]; }

void QrCodeDialog::SetPicture(std::unique_ptr<platform::IBitmap> picture) {
  picture_ = std::move(picture);
  InvalidateRect(Control(QrCodeControl::Image), nullptr, TRUE);
}

void QrCodeDialog::Rescale(const DpiScale& scale) {
  scale_ = scale;
  auto font = MessageFont(scale_);
  PlaceLayoutControls(controls_, kQrCodeLayout, font.get(), scale_);
  font_ = std::move(font);  // no control uses the old one any longer
  InvalidateRect(Control(QrCodeControl::Image), nullptr, TRUE);
}

void QrCodeDialog::DrawPicture(const DRAWITEMSTRUCT& item) const {
  const RECT& area = item.rcItem;
  // With no picture, or one without size, the area is just filled with the dialog colour.
  if (picture_ == nullptr || picture_->Width() <= 0 || picture_->Height() <= 0) {
    FillRect(item.hDC, &area, GetSysColorBrush(COLOR_BTNFACE));
    return;
  }
  // The picture is one pixel a module: drawn at a whole number of pixels a
  // module, centred on white.
  FillRect(item.hDC, &area, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  const int width = area.right - area.left;
  const int height = area.bottom - area.top;
  const int side = std::min(width, height);
  const QrModuleFit fit = FitQrModules(side, picture_->Width() - 2 * kPairingQuietZone, kPairingQuietZone);
  // For example, a 300×200 area gives a side of 200, so the square starts 50 pixels in from the
  // left, plus the fit's offset.
  const int left = area.left + (width - side) / 2 + fit.offset;
  const int top = area.top + (height - side) / 2 + fit.offset;
  // The pixels are a top-down 32-bit device-independent bitmap already.
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = picture_->Width();
  // A negative height marks the rows as top-down.
  info.bmiHeader.biHeight = -picture_->Height();
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  // COLORONCOLOR copies whole pixels without blending, so the enlarged modules keep hard edges.
  SetStretchBltMode(item.hDC, COLORONCOLOR);
  StretchDIBits(item.hDC, left, top, picture_->Width() * fit.moduleSize, picture_->Height() * fit.moduleSize, 0, 0,
                picture_->Width(), picture_->Height(), picture_->Pixels().data(), &info, DIB_RGB_COLORS, SRCCOPY);
}

LRESULT QrCodeDialog::OnMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_COMMAND:
      if (HIWORD(wParam) == BN_CLICKED) {
        if (LOWORD(wParam) == ControlIdOf(IndexOf(kQrCodeLayout, QrCodeControl::FlatButton1))) {
          RunUiAction(shell_, [this] { form_.FlatButton1Click(); });
        } else if (LOWORD(wParam) == IDCANCEL) {
          Close();
        }
      }
      return 0;
    case WM_CLOSE:
      Close();  // the close box: not the dialog's own result
      return 0;
    case WM_DRAWITEM: {
      const auto& item = *reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
      if (item.hwndItem == Control(QrCodeControl::Image)) {
        DrawPicture(item);
        // TRUE tells the system the item was drawn, while other owner-drawn items fall through to
        // DefWindowProcW.
        return TRUE;
      }
      break;
    }
    case WM_DPICHANGED: Rescale(FollowDpiChange(window, wParam, lParam)); return 0;
    default: break;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

}  // namespace pavix::desktop
