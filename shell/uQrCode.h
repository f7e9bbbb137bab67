#pragma once

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "ControlLayout.h"
#include "Graphics.h"
#include "NameValueList.h"
#include "ShellTexts.h"

namespace pavix::qr {
class TQRCode;
}

// The pairing code dialog: a QR code of this PC's print settings and machine
// identity, enciphered, for the shop's app to scan.
namespace pavix {

class IShell;

enum class QrCodeControl { Image, FlatButton1 };

inline constexpr WindowLayout kQrCodeWindow{texts::kPairingButton, 261, 344};
inline constexpr std::array<ControlLayout<QrCodeControl>, 2> kQrCodeLayout{{
    {QrCodeControl::Image, "Image", ControlKind::Image, "", 19, 7, 220, 220},
    {QrCodeControl::FlatButton1, "FlatButton1", ControlKind::Button, texts::kClose, 96, 291, 75, 25},
}};
// The white border the symbol's picture carries on each side, in modules.
inline constexpr int kPairingQuietZone = 4;

// How a code of `symbolModules` modules a side, with `quietZone` white modules
// around it, is drawn in a square picture control `controlSize` pixels wide:
// every module the same whole number of pixels, since a module stretched by a
// fraction scans worse than a smaller code.
struct QrModuleFit {
  int moduleSize;  // pixels a module: the most that fit with the quiet zone, at least 1
  int offset;  // from the control's edge to the quiet zone's, centring the code; negative when the quiet zone is cut
};
QrModuleFit FitQrModules(int controlSize, int symbolModules, int quietZone);

// The picture control's size at 96 DPI.
inline constexpr int kPairingPictureSize = 220;

// The code as the dialog shows it in a control `controlSize` pixels square:
// `modules` (one pixel a module, quiet zone included) at FitQrModules' scale, on white.
std::unique_ptr<platform::IBitmap> PairingPictureAt(const platform::IGraphics& graphics,
                                                    const platform::IBitmap& modules, int controlSize);

class IQrCodeView {
 public:
  virtual ~IQrCodeView() = default;
  // What the picture control shows: the code one pixel a module, its quiet
  // zone included, for the view to draw at the scale FitQrModules says;
  // nullptr: nothing.
  virtual void SetPicture(std::unique_ptr<platform::IBitmap> picture) = 0;
  // Ends the modal showing.
  virtual void Close() = 0;
};

// The settings the code carries: PrinterType, PrinterModelType, LocalPort, LocalAddr.
NameValueList ReadPairingSettings();

// The message that keeps the dialog from opening, or nullopt when it may.
std::optional<std::string_view> PairingPrecheckFailure(const NameValueList& settings);

// The compact JSON text (UTF-8) the code carries; raises IntegerConversionError
// when Type, Model or Port is not an integer text.
std::string PairingPayloadText(const NameValueList& settings, const std::string& esn);

// The payload of the stored settings and identity, enciphered as the app reads it.
std::string PairingText(const NameValueList& settings);

// Sets `symbol` up as the dialog draws the code (level L, version 8) and
// draws `pairingText`; false when the text does not fit the symbol.
bool DrawPairingSymbol(qr::TQRCode& symbol, const std::string& pairingText);

class TfrmQrCode {
 public:
  TfrmQrCode(IShell& shell, NameValueList settings);

  void Attach(IQrCodeView& view) { view_ = &view; }

  // Builds and draws the code afresh. A value that is not an integer raises,
  // and the picture stays empty.
  void FormShow();
  void FlatButton1Click();

  const NameValueList& Settings() const { return settings_; }
  // True once closed with its button.
  bool ModalResult = false;

 private:
  IQrCodeView& View() const;

  IShell& shell_;
  const NameValueList settings_;
  IQrCodeView* view_ = nullptr;
};

// The pre-checks, then the dialog; true when it was closed with its button.
bool ShowQrCodeDialog(IShell& shell);

}  // namespace pavix
