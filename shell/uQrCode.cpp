/*
 * Builds and shows the pairing QR code. ShowQrCodeDialog reads four settings, refuses when no mode
 * is set or local mode lacks a port or address, and warns when the saved address is not one of the
 * PC's before running TfrmQrCode. Its FormShow turns the settings and the machine ESN into a JSON
 * payload, encrypts it, draws it into a symbol at a fixed level and version, and hands the view a
 * copy with one pixel per module. FitQrModules and PairingPictureAt scale such a bitmap onto a
 * square control in whole-pixel modules, centred.
 */
#include "uQrCode.h"

#include <algorithm>

#include "BitmapTransform.h"
#include "DESUtils.h"
#include "Exception.h"
#include "IntegerText.h"
#include "PairingAddress.h"
#include "QRCode.h"
#include "SettingsVocabulary.h"
#include "Shell.h"
#include "uCommon.h"
#include "uJSON.h"

namespace pavix {

namespace {

constexpr std::int32_t kLevelL = 0;
constexpr std::int32_t kPairingVersion = 8;

}  // namespace

NameValueList ReadPairingSettings() {
  return ReadSettings(
      {settings::kPrinterType, settings::kPrinterModelType, settings::kLocalPort, settings::kLocalAddr});
}

// Returns the text to show for the first problem found; cloud mode needs only the type.
std::optional<std::string_view> PairingPrecheckFailure(const NameValueList& settings) {
  const std::string type = settings.Value(settings::kPrinterType);
  if (type.empty()) return texts::kNoPrintMode;
  if (type == settings::kLocalPrinting &&
      (settings.Value(settings::kLocalPort).empty() || settings.Value(settings::kLocalAddr).empty())) {
    return texts::kIncompleteSettings;
  }
  return std::nullopt;
}

// Type, Model and Port go in as numbers through StrToInt, while Addr and PESN go in as text.
std::string PairingPayloadText(const NameValueList& settings, const std::string& esn) {
  TJSONobject payload(false);
  payload.AddField(u"QRType", std::string("PCPrinter"));
  payload.AddField(u"Type", StrToInt(settings.Value(settings::kPrinterType)));
  payload.AddField(u"Model", StrToInt(settings.Value(settings::kPrinterModelType)));
  payload.AddField(u"Addr", settings.Value(settings::kLocalAddr));
  payload.AddField(u"Port", StrToInt(settings.Value(settings::kLocalPort)));
  payload.AddField(u"PESN", esn);
  return TJSON::JsonToText(&payload, true);
}

std::string PairingText(const NameValueList& settings) {
  return EncryptPairingText(PairingPayloadText(settings, GetMachineEsn()), kPairingKey, kPairingIv);
}

// False when the symbol was not displayed or has no bitmap, which FormShow reports as a text too
// long to encode.
bool DrawPairingSymbol(qr::TQRCode& symbol, const std::string& pairingText) {
  symbol.SetEclevel(kLevelL);
  symbol.SetVersion(kPairingVersion);
  symbol.SetCode(pairingText);
  return symbol.SymbolDisped() && symbol.Picture().Bitmap() != nullptr;
}

// Example: a 200-pixel control, 21 symbol modules and a quiet zone of 4 give 29 modules, so each
// module is 200 / 29 = 6 pixels and the offset is (200 - 174) / 2 = 13. When the modules outnumber
// the pixels, the size stays at 1.
QrModuleFit FitQrModules(int controlSize, int symbolModules, int quietZone) {
  const int pictureModules = symbolModules + 2 * quietZone;
  const int moduleSize = pictureModules > 0 ? std::max(1, controlSize / pictureModules) : 1;
  return {moduleSize, (controlSize - moduleSize * pictureModules) / 2};
}

std::unique_ptr<platform::IBitmap> PairingPictureAt(const platform::IGraphics& graphics,
                                                    const platform::IBitmap& modules, int controlSize) {
  auto picture = graphics.CreateBitmap(controlSize, controlSize);
  const int width = modules.Width();
  // The module bitmap includes the quiet zone on both sides, so the symbol alone is 2 *
  // kPairingQuietZone narrower.
  const QrModuleFit fit = FitQrModules(controlSize, width - 2 * kPairingQuietZone, kPairingQuietZone);
  const auto source = modules.Pixels();
  const auto target = picture->Pixels();
  for (int y = 0; y < controlSize; ++y) {
    const int row = (y - fit.offset) / fit.moduleSize;
    // The y < offset test is needed because integer division truncates toward zero, which would
    // map the few pixels just before the offset to row 0.
    if (y < fit.offset || row >= modules.Height()) continue;
    for (int x = 0; x < controlSize; ++x) {
      const int column = (x - fit.offset) / fit.moduleSize;
      if (x < fit.offset || column >= width) continue;
      // Each target pixel takes its module's source pixel; pixels in the margins are left as
      // CreateBitmap made them.
      target[static_cast<std::size_t>(y * controlSize + x)] = source[static_cast<std::size_t>(row * width + column)];
    }
  }
  return picture;
}

TfrmQrCode::TfrmQrCode(IShell& shell, NameValueList settings) : shell_(shell), settings_(std::move(settings)) {}

IQrCodeView& TfrmQrCode::View() const {
  if (view_ == nullptr) throw Exception("The pairing code dialog has no window");
  return *view_;
}

void TfrmQrCode::FormShow() {
  // Cleared first, so a failed draw leaves no old code on screen.
  View().SetPicture(nullptr);
  const std::string text = PairingText(settings_);
  const platform::IGraphics& graphics = platform::SystemGraphics();
  qr::TQRCode symbol(graphics, nullptr);
  if (!DrawPairingSymbol(symbol, text)) {
    shell_.ShowMessage(texts::ToSystemCodePage(texts::kPairingTooLong));
    return;
  }
  // A copy, one pixel a module: the view scales it to whole pixels of its screen.
  const platform::IBitmap& modules = *symbol.Picture().Bitmap();
  auto picture = graphics.CreateBitmap(modules.Width(), modules.Height());
  platform::StretchDraw(modules, *picture);
  View().SetPicture(std::move(picture));
}

void TfrmQrCode::FlatButton1Click() {
  ModalResult = true;
  View().Close();
}

bool ShowQrCodeDialog(IShell& shell) {
  NameValueList settings = ReadPairingSettings();
  // An early refusal shows the message, and no dialog is shown.
  if (const auto failure = PairingPrecheckFailure(settings)) {
    shell.ShowMessage(texts::ToSystemCodePage(*failure));
    return false;
  }
  // Said before the code shows: phones that scan it would post to an address
  // nobody answers.
  if (settings.Value(settings::kPrinterType) == settings::kLocalPrinting) {
    const std::string saved = settings.Value(settings::kLocalAddr);
    // A value is returned only when the saved address is not among the PC's; the warning does not
    // stop the dialog.
    if (const auto current = AddressesWithout(saved)) {
      shell.ShowMessage(texts::ToSystemCodePage(AddressGoneText(saved, *current)));
    }
  }
  TfrmQrCode form(shell, std::move(settings));
  return shell.RunQrCodeDialog(form);
}

}  // namespace pavix
