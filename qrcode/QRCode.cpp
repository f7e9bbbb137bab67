// The component as the host sees it: properties, their setters and the redraw
// cycle that lays out the symbols. Drawing is in QRCodeDrawing.cpp, the PBM
// listing in QRCodePbm.cpp.
#include "QRCode.h"

#include <algorithm>
#include <utility>

#include "QRBitStream.h"
#include "QRCodeText.h"

namespace pavix::qr {

namespace {

// Both bounds are inclusive: InRange(3, 0, 3) is true and InRange(4, 0, 3) is false; the setters
// below drop out-of-range values without any change or redraw.
bool InRange(std::int32_t value, std::int32_t low, std::int32_t high) { return value >= low && value <= high; }

// Restores what a redraw changes for its duration, also when drawing throws.
class TRedrawState {
 public:
  // Holds one restore function; the destructor runs it unless Restore has already taken it, so it
  // runs once on the normal path and once on a throw.
  explicit TRedrawState(std::function<void()> restore) : restore_(std::move(restore)) {}
  ~TRedrawState() {
    if (restore_) restore_();
  }
  TRedrawState(const TRedrawState&) = delete;
  TRedrawState& operator=(const TRedrawState&) = delete;
  void Restore() { std::exchange(restore_, nullptr)(); }

 private:
  std::function<void()> restore_;
};

}  // namespace

// The clipboard handler captures this, and the encoder is created once here and reused for every
// symbol; comFont_ starts as the graphics' default font.
TQRCode::TQRCode(const platform::IGraphics& graphics, platform::IClipboard* clipboard)
    : graphics_(graphics),
      clipboard_(clipboard),
      comFont_(graphics.DefaultFont()),
      clipboardHandler_([this] { ClipboardChanged(); }),
      encoder_(std::make_unique<TQRSymbolEncoder>()) {}

TQRCode::~TQRCode() {
  // Leave the viewer chain before anything it might call back is gone.
  clipWatch_ = false;
  clipboardWatch_.reset();
}

// --- Data -------------------------------------------------------------------

void TQRCode::DecodeData() {
  // Decoding uses the current binaryOperation_; data_, not code_, is what Len, the piece split and
  // every encode read.
  TDecodedCode decoded = qr::DecodeCode(code_, binaryOperation_);
  data_ = std::move(decoded.data);
  binary_ = decoded.binary;
  // A malformed escape turns escapes off for the texts that follow too.
  if (!decoded.escapesValid) binaryOperation_ = false;
}

void TQRCode::SetCode(const std::string& code) {
  // OnChangeCode fires while code_ still holds the old text, OnChangedCode after the new symbols
  // are drawn; both stay silent while symbols are disabled.
  DoChangeCode();
  code_ = code;
  DecodeData();
  RedrawSymbol();
  DoChangedCode();
}

void TQRCode::SetBinaryOperation(bool value) {
  // The stored code_ is decoded again under the new flag; a malformed escape can still leave the
  // flag false even when true was set.
  binaryOperation_ = value;
  DecodeData();
  RedrawSymbol();
}

// --- Several symbols ----------------------------------------------------------

void TQRCode::SetMode(TQRMode mode) {
  // The count is pulled into the new mode's range before the mode is stored, so one redraw sees
  // both: Connect turns a count of 1 into 2 and 20 into 16. An unknown mode returns with nothing
  // changed.
  switch (mode) {
    case TQRMode::qrSingle: layout_.count = 1; break;
    case TQRMode::qrConnect: layout_.count = std::clamp(layout_.count, 2, 16); break;
    case TQRMode::qrPlus: layout_.count = std::clamp(layout_.count, 2, kMaxSymbols); break;
    default: return;
  }
  StoreAndRedraw(layout_.mode, mode);
}

void TQRCode::SetCount(std::int32_t count) {
  if (InRange(count, 1, kMaxSymbols)) StoreAndRedraw(layout_.count, count);
}

void TQRCode::SetColumn(std::int32_t column) {
  if (InRange(column, 1, kMaxSymbols)) StoreAndRedraw(column_, column);
}

void TQRCode::SetNumbering(TNumbering numbering) {
  // Four values, nbrNone to nbrIfVoid; numbers only go into comments when several symbols are laid
  // out, so a single symbol needs no redraw.
  if (!InRange(static_cast<std::int32_t>(numbering), 0, 3)) return;
  numbering_ = numbering;
  if (layout_.count > 1) RedrawSymbol();
}

// --- Comments ---------------------------------------------------------------

void TQRCode::SetCommentUp(const std::string& text) { StoreAndRedraw(commentUp_, text); }
void TQRCode::SetCommentDown(const std::string& text) { StoreAndRedraw(commentDown_, text); }

void TQRCode::SetCommentUpLoc(TLocation location) {
  commentUpLoc_ = location;
  if (!commentUp_.empty()) RedrawSymbol();
}

void TQRCode::SetCommentDownLoc(TLocation location) {
  commentDownLoc_ = location;
  if (!commentDown_.empty()) RedrawSymbol();
}

void TQRCode::SetComFont(const platform::FontSpec& font) { StoreAndRedraw(comFont_, font); }

// --- Sizes --------------------------------------------------------------------

std::int32_t TQRCode::SymbolWidth() const { return (VersionInfo(version_).modules + 8) * pxmag_; }

// Cells used in a row times cell width: with count 3 and column 16 only three cells are used,
// giving 3 * SymbolWidthS().
std::int32_t TQRCode::SymbolWidthA() const { return std::min(layout_.count, column_) * SymbolWidthS(); }

// Rows rounded up: count 5 with column 2 gives (5 + 2 - 1) / 2 = 3 rows.
std::int32_t TQRCode::SymbolHeightA() const { return (layout_.count + column_ - 1) / column_ * SymbolHeightS(); }

// --- Encoding ---------------------------------------------------------------

void TQRCode::SetVersion(std::int32_t version) {
  if (InRange(version, kMinVersion, kMaxVersion)) StoreAndRedraw(version_, version);
}

void TQRCode::SetEclevel(std::int32_t eclevel) {
  if (InRange(eclevel, 0, 3)) StoreAndRedraw(eclevel_, eclevel);
}

void TQRCode::SetEmode(std::int32_t emode) {
  if (emode != kModeNone && !InRange(emode, 0, 3)) return;
  // kModeNone is accepted besides 0..3; the requested mode also becomes emodeR_, the value handed
  // to the encoder and to Capacity.
  emode_ = emodeR_ = emode;
  RedrawSymbol();
}

void TQRCode::SetMasktype(std::int32_t masktype) {
  if (masktype != kMaskAutomatic && !InRange(masktype, 0, 7)) return;
  // kMaskAutomatic is accepted besides 0..7; masktypeR_ is reset here and overwritten with the
  // encoder's mask by each successful EncodeSymbol.
  masktype_ = masktypeR_ = masktype;
  RedrawSymbol();
}

std::int32_t TQRCode::Capacity() const { return qr::Capacity(version_, eclevel_, emodeR_, layout_.count); }

// --- Look -------------------------------------------------------------------

void TQRCode::SetPxmag(std::int32_t pxmag) {
  if (InRange(pxmag, 1, 10)) StoreAndRedraw(pxmag_, pxmag);
}

void TQRCode::SetAngle(std::int32_t angle) {
  if (angle == 0 || angle == 90 || angle == 180 || angle == 270) StoreAndRedraw(angle_, angle);
}

// Metafiles are only drawn to the control's own size; a transparent symbol
// needs the bitmap it is drawn over.
void TQRCode::SetMatch(bool value) {
  match_ = value;
  // Switching match off forces a bitmap and switching it on drops transparency;
  // SetTransparent(true) does the reverse by turning match off.
  if (!value) symbolPicture_ = TPictures::picBMP;
  if (value) transparent_ = false;
  RedrawSymbol();
}

void TQRCode::SetTransparent(bool value) {
  transparent_ = value;
  if (value) {
    match_ = false;
    symbolPicture_ = TPictures::picBMP;
  }
  RedrawSymbol();
}

void TQRCode::SetSymbolPicture(TPictures picture) {
  // Without match only a bitmap is allowed: the request is replaced by picBMP and nothing is
  // redrawn.
  if (!match_) {
    symbolPicture_ = TPictures::picBMP;
    return;
  }
  StoreAndRedraw(symbolPicture_, picture);
}

// --- State ------------------------------------------------------------------

void TQRCode::SetSymbolEnabled(bool value) {
  // Disabling keeps the current picture; enabling redraws once to show every change made while
  // disabled.
  if (value == symbolEnabled_) return;
  symbolEnabled_ = value;
  if (value) RedrawSymbol();
}

void TQRCode::SetClearOption(bool value) {
  // Clears only on the off-to-on switch, and only when the last redraw showed nothing.
  const bool turnedOn = value && !clearOption_;
  clearOption_ = value;
  if (turnedOn && !symbolDisped_) ClearSymbol();
}

void TQRCode::ClearSymbol() {
  symbolDisped_ = false;
  picture_.Clear();
}

// --- Redraw -----------------------------------------------------------------

void TQRCode::RedrawSymbol() {
  if (!symbolEnabled_) return;
  symbolDisped_ = false;
  // SplitData fills layout_.offset for the current data; parity_ keeps its previous value when
  // CheckParameters returns none.
  SplitData(data_, layout_);
  if (const auto parity = CheckParameters(data_, layout_, column_)) parity_ = *parity;
  // Drawing starts at the first symbol; DrawBitmap and DrawMetafile size and fill the picture only
  // when the index is 1.
  symbolIndex_ = 1;
  DoPaintSymbol();

  // Always start from a 32-bit bitmap; metafile mode replaces it at the first symbol.
  if (picture_.Bitmap() == nullptr) picture_.SetBitmap(graphics_.CreateBitmap(0, 0));
  platform::IBitmap& bitmap = *picture_.Bitmap();
  if (bitmap.Width() == 0 || bitmap.Height() == 0) bitmap.SetSize(width_, height_);

  const std::int32_t left0 = symbolLeft_;
  const std::int32_t top0 = symbolTop_;
  if (!match_) {
    // The symbols are drawn upright into the picture turned back, so that
    // turning it again afterwards puts them at (left0, top0) as the host sees it.
    if (angle_ == 90) {
      // Example at 90 degrees with width_ 200, left0 10, top0 20 and a layout 50 high: symbolLeft_
      // = 20, symbolTop_ = 200 - 10 - 50 = 140.
      symbolLeft_ = top0;
      symbolTop_ = width_ - left0 - SymbolHeightA();
    } else if (angle_ == 180) {
      symbolLeft_ = width_ - SymbolWidthA() - left0;
      symbolTop_ = height_ - top0 - SymbolHeightA();
    } else if (angle_ == 270) {
      symbolLeft_ = height_ - top0 - SymbolWidthA();
      symbolTop_ = left0;
    }
    // Turns the existing picture back by the complement; at angle 0 this passes 360, which
    // RotatePicture leaves unturned, though it still mirrors when reverse_ is set.
    RotatePicture(360 - angle_);
  }

  const bool autoSize = autoSize_;
  const bool stretch = stretch_;
  autoSize_ = stretch_ = false;
  const bool bitmapMode = symbolPicture_ == TPictures::picBMP;
  const platform::FontSpec canvasFont = bitmap.Font();
  if (bitmapMode) bitmap.SetFont(comFont_);
  const std::string up0 = commentUp_;
  const std::string down0 = commentDown_;
  // Undoes what drawing changes: an unfinished recorder, the numbered comments, the per-symbol
  // positions, the canvas font and the two flags, whether drawing returns or throws.
  TRedrawState state([&] {
    recorder_.reset();
    commentDown_ = down0;
    commentUp_ = up0;
    symbolTop_ = top0;
    symbolLeft_ = left0;
    if (bitmapMode && picture_.Bitmap() != nullptr) picture_.Bitmap()->SetFont(canvasFont);
    stretch_ = stretch;
    autoSize_ = autoSize;
  });

  DrawSymbols();
  // A redraw stopped by an over-long piece still shows the symbols drawn so far.
  if (recorder_ != nullptr) FinishMetafile(false);
  // Restored now, so OnPaintedSymbol and its handlers see the host's comments, position and flags
  // rather than those of the last symbol.
  state.Restore();

  // With match off the picture was turned back above and is always turned again; with match on it
  // is turned only if the last symbol was drawn.
  if (!match_ || symbolDisped_) RotatePicture(angle_);
  DoPaintedSymbol();
  // When nothing was drawn, ClearOption empties the picture, except in debug mode.
  if (!symbolDisped_ && clearOption_ && !symbolDebug_) ClearSymbol();
}

void TQRCode::DrawSymbols() {
  const std::int32_t originLeft = symbolLeft_;
  const std::int32_t originTop = symbolTop_;
  const std::string up0 = commentUp_;
  const std::string down0 = commentDown_;
  for (std::int32_t k = symbolIndex_; k <= layout_.count; ++k) {
    symbolIndex_ = k;
    symbolDisped_ = false;
    // Cells fill row by row: with column 3, symbol 5 sits at (4 % 3, 4 / 3), the second cell of
    // the second row.
    symbolLeft_ = originLeft + (k - 1) % column_ * SymbolWidthS();
    symbolTop_ = originTop + (k - 1) / column_ * SymbolHeightS();

    if (layout_.count > 1) {
      const std::string number = std::to_string(k);
      switch (numbering_) {
        case TNumbering::nbrHead:
          // Example for nbrHead with up0 "Box" and k = 2: "2 Box"; an empty comment becomes just
          // "2".
          commentUp_ = up0.empty() ? number : number + " " + up0;
          commentDown_ = down0.empty() ? number : number + " " + down0;
          break;
        case TNumbering::nbrTail:
          commentUp_ = up0.empty() ? number : up0 + " " + number;
          commentDown_ = down0.empty() ? number : down0 + " " + number;
          break;
        case TNumbering::nbrIfVoid:
          if (up0.empty()) commentUp_ = number;
          if (down0.empty()) commentDown_ = number;
          break;
        case TNumbering::nbrNone: break;
      }
    }

    // offset holds count + 1 boundaries; symbol k covers bytes offset[k-1] up to but not including
    // offset[k].
    const std::int32_t begin = layout_.offset[static_cast<std::size_t>(k - 1)];
    const std::int32_t end = layout_.offset[static_cast<std::size_t>(k)];
    // A piece longer than kMaxPieceBytes ends the loop; the symbols drawn before it stay.
    if (end - begin > kMaxPieceBytes) break;
    const std::string_view piece =
        std::string_view(data_).substr(static_cast<std::size_t>(begin), static_cast<std::size_t>(end - begin));
    if (symbolPicture_ == TPictures::picBMP) {
      DrawBitmap(piece);
    } else {
      DrawMetafile(piece);
    }
    // A symbol that failed to encode also stops the rest, so symbolDisped_ reports whether the
    // last attempted symbol was drawn.
    if (!symbolDisped_) break;
  }
}

bool TQRCode::EncodeSymbol(std::string_view piece) {
  const TEncodeSettings settings{version_, eclevel_, emode_, masktype_, usejis_};
  const TSymbolPosition position{layout_.mode, symbolIndex_, layout_.count, parity_};
  const auto mask = encoder_->Encode(piece, settings, position, emodeR_);
  // On failure masktypeR_ keeps its value; on success it takes the mask the encoder reports.
  if (!mask) return false;
  masktypeR_ = *mask;
  return true;
}

// --- Events -----------------------------------------------------------------

void TQRCode::DoChangeCode() {
  if (OnChangeCode && symbolEnabled_) OnChangeCode(*this, watch_);
}

void TQRCode::DoPaintSymbol() {
  if (OnPaintSymbol) OnPaintSymbol(*this, watch_);
}

void TQRCode::DoPaintedSymbol() {
  if (OnPaintedSymbol) OnPaintedSymbol(*this, watch_);
}

void TQRCode::DoChangedCode() {
  if (OnChangedCode && symbolEnabled_) OnChangedCode(*this, watch_);
}

void TQRCode::DoClipboardChange() {
  if (clipboardHandler_) clipboardHandler_();
}

// --- Clipboard --------------------------------------------------------------

void TQRCode::PasteFromClipboard() {
  if (clipboard_ == nullptr) return;
  if (const auto text = clipboard_->Text()) SetCode(*text);
}

void TQRCode::SetClipWatch(bool value) {
  // Registering announces a change of its own; it is not a new text.
  skipClipboardChange_ = !clipWatch_ && value;
  clipWatch_ = value;
  UpdateClipboardWatch();
}

void TQRCode::UpdateClipboardWatch() {
  const bool wanted = clipWatch_ && clipboardHandler_ && clipboard_ != nullptr;
  // Nothing happens when registration already matches the wish, so repeated calls never register
  // twice.
  if (wanted == (clipboardWatch_ != nullptr)) return;
  if (!wanted) {
    clipboardWatch_.reset();
    return;
  }
  clipboardWatch_ = clipboard_->Watch([this] { DoClipboardChange(); },
                                      [this](const std::exception& error) {
                                        if (OnClipboardException) OnClipboardException(error);
                                      });
}

void TQRCode::ClipboardChanged() {
  if (std::exchange(skipClipboardChange_, false)) return;
  watch_ = true;
  // watch_ marks the events raised by this paste as clipboard-driven, and the guard clears it even
  // if SetCode throws.
  TRedrawState endWatch([this] { watch_ = false; });
  PasteFromClipboard();
}

}  // namespace pavix::qr
