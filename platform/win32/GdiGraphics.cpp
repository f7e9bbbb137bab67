// The GDI back-end: 32-bit DIB sections drawn through a memory DC, enhanced
// metafiles recorded against the screen, fonts of the system.
#include <windows.h>

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <string>
#include <utility>

#include "Exception.h"
#include "GdiMetafile.h"
#include "SystemWide.h"
#include "Win32ErrorText.h"

namespace pavix::platform {

namespace {

// Reads GetLastError at once, so it has to be called straight after the failing call, before
// anything else can overwrite the thread's last error.
[[noreturn]] void Fail(const std::string& step) { throw Exception(step + ": " + Win32ErrorText(::GetLastError())); }

// Builds a GDI font from the spec; the face name is converted to UTF-16 and cut to LF_FACESIZE - 1
// characters, so the zeroed LOGFONTW keeps its terminator. Throws through Fail when the system
// refuses the font.
UniqueFont MakeFont(const FontSpec& font) {
  LOGFONTW log{};
  log.lfHeight = font.height;  // positive: the cell height
  log.lfWeight = font.bold ? FW_BOLD : FW_NORMAL;
  log.lfItalic = font.italic;
  log.lfUnderline = font.underline;
  log.lfCharSet = DEFAULT_CHARSET;
  log.lfQuality = NONANTIALIASED_QUALITY;
  WideFromSystem(font.name).copy(log.lfFaceName, LF_FACESIZE - 1);
  UniqueFont handle(::CreateFontIndirectW(&log));
  if (!handle) Fail("CreateFontIndirect");
  return handle;
}

// The font, text colour and opaque background of a canvas on `dc`.
class GdiText {
 public:
  // font_ is declared before handle_, so MakeFont reads the spec that was just moved in; the DC's
  // previous font is kept in original_ for the destructor to put back.
  GdiText(HDC dc, FontSpec font) : dc_(dc), font_(std::move(font)), handle_(MakeFont(font_)) {
    original_ = ::SelectObject(dc_, handle_.get());
  }
  // A font still selected into a DC cannot be freed.
  ~GdiText() { ::SelectObject(dc_, original_); }
  GdiText(const GdiText&) = delete;
  GdiText& operator=(const GdiText&) = delete;
  const FontSpec& Font() const { return font_; }
  // The new font is made and selected before the old handle is replaced, so handle_ never frees a
  // font the DC still holds, and a MakeFont that throws leaves the current font and spec as they
  // were.
  void SetFont(const FontSpec& font) {
    UniqueFont handle = MakeFont(font);
    ::SelectObject(dc_, handle.get());
    handle_ = std::move(handle);
    font_ = font;
  }
  // Colour, background and opaque mode are set on every call, so the text follows the spec after
  // SetFont and each call can give its own background.
  void Out(std::int32_t x, std::int32_t y, std::string_view text, Color background) {
    ::SetTextColor(dc_, font_.color);
    ::SetBkColor(dc_, background);
    ::SetBkMode(dc_, OPAQUE);
    const std::wstring wide = WideFromSystem(text);
    ::TextOutW(dc_, x, y, wide.data(), static_cast<int>(wide.size()));
  }
  // Measures in the font now selected; empty text gives a zero size without calling GDI, and a
  // failed measure also leaves the zero-initialised size.
  Size Extent(std::string_view text) const {
    if (text.empty()) return {};
    SIZE size{};
    const std::wstring wide = WideFromSystem(text);
    ::GetTextExtentPoint32W(dc_, wide.data(), static_cast<int>(wide.size()), &size);
    return {size.cx, size.cy};
  }

 private:
  HDC dc_;
  FontSpec font_;
  UniqueFont handle_;  // selected into dc_ while it lives
  HGDIOBJ original_ = nullptr;
};

// The right and bottom edges are excluded: left 10 and right 10 is empty and returns before a
// brush is made, while left 10 and right 12 fills columns 10 and 11. The brush lives only for this
// call.
void Fill(HDC dc, const Rect& rect, Color color) {
  if (rect.left >= rect.right || rect.top >= rect.bottom) return;
  const RECT area{rect.left, rect.top, rect.right, rect.bottom};
  const UniqueBrush brush(::CreateSolidBrush(color));
  ::FillRect(dc, &area, brush.get());
}

// A top-down 32-bit DIB section selected into its own memory DC, so GDI draws into memory that the
// caller can also read and write through Pixels.
class GdiBitmap final : public IBitmap {
 public:
  GdiBitmap(std::int32_t width, std::int32_t height, const FontSpec& font)
      : dc_(::CreateCompatibleDC(nullptr)), text_(dc_.get(), font) {
    if (!dc_) Fail("CreateCompatibleDC");
    // The memory DC's own 1 × 1 bitmap, selected back before ours is freed.
    original_ = static_cast<HBITMAP>(::GetCurrentObject(dc_.get(), OBJ_BITMAP));
    // width_ and height_ are still zero here, so SetSize has no old picture to copy and the first
    // surface is plain white.
    SetSize(width, height);
  }
  // Selects the DC's original bitmap back, so bitmap_ is no longer in the DC when the members are
  // destroyed after this body.
  ~GdiBitmap() override { ::SelectObject(dc_.get(), original_); }
  GdiBitmap(const GdiBitmap&) = delete;
  GdiBitmap& operator=(const GdiBitmap&) = delete;

  const FontSpec& Font() const override { return text_.Font(); }
  void SetFont(const FontSpec& font) override { text_.SetFont(font); }
  void FillRect(const Rect& rect, Color color) override {
    // A zero-sized bitmap has no bitmap_ and the DC holds only its 1 × 1 original, so drawing is
    // skipped.
    if (bitmap_) Fill(dc_.get(), rect, color);
  }
  void TextOut(std::int32_t x, std::int32_t y, std::string_view text, Color background) override {
    if (bitmap_) text_.Out(x, y, text, background);
  }
  Size TextExtent(std::string_view text) override { return text_.Extent(text); }

  std::int32_t Width() const override { return width_; }
  std::int32_t Height() const override { return height_; }

  // Replaces the surface, keeping the overlap with the old picture and leaving the rest white.
  // Going from 100 × 50 to 80 × 60: keepWidth is 80, rows 0 to 49 keep their first 80 pixels and
  // rows 50 to 59 stay white. A zero width or height leaves no bitmap.
  void SetSize(std::int32_t width, std::int32_t height) override {
    if (width < 0 || height < 0) throw std::invalid_argument("negative bitmap size");
    UniqueBitmap bitmap;
    std::uint32_t* bits = nullptr;
    if (width > 0 && height > 0) {
      BITMAPINFO info{};
      info.bmiHeader.biSize = sizeof info.bmiHeader;
      info.bmiHeader.biWidth = width;
      info.bmiHeader.biHeight = -height;  // rows top first
      info.bmiHeader.biPlanes = 1;
      info.bmiHeader.biBitCount = 32;
      info.bmiHeader.biCompression = BI_RGB;
      void* memory = nullptr;
      bitmap.reset(::CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &memory, nullptr, 0));
      if (!bitmap) Fail("CreateDIBSection");
      bits = static_cast<std::uint32_t*>(memory);
      std::fill_n(bits, static_cast<std::size_t>(width) * height, PixelOf(kWhite));
      ::GdiFlush();
      const std::int32_t keepWidth = std::min(width, width_);
      for (std::int32_t y = 0; y < std::min(height, height_); ++y) {
        // Rows lie exactly width pixels apart, since 32-bit rows need no padding, so row y starts
        // at y times the width in both buffers.
        std::memcpy(bits + static_cast<std::size_t>(y) * width, bits_ + static_cast<std::size_t>(y) * width_,
                    static_cast<std::size_t>(keepWidth) * sizeof *bits);
      }
    }
    ::SelectObject(dc_.get(), bitmap ? bitmap.get() : original_);
    // The new bitmap, or the original one for a zero size, was selected just above, so the old DIB
    // is already out of the DC when this assignment frees it.
    bitmap_ = std::move(bitmap);
    bits_ = bits;
    width_ = width;
    height_ = height;
  }

  std::span<std::uint32_t> Pixels() override {
    ::GdiFlush();  // GDI may still be drawing into the bits
    // The length is width times height, so 4 × 3 gives 12; a zero-sized bitmap gives an empty
    // span.
    return {bits_, bits_ ? static_cast<std::size_t>(width_) * height_ : 0};
  }
  std::span<const std::uint32_t> Pixels() const override {
    ::GdiFlush();
    return {bits_, bits_ ? static_cast<std::size_t>(width_) * height_ : 0};
  }

 private:
  UniqueDc dc_;
  GdiText text_;
  HBITMAP original_ = nullptr;
  UniqueBitmap bitmap_;
  std::uint32_t* bits_ = nullptr;  // owned by bitmap_
  std::int32_t width_ = 0;
  std::int32_t height_ = 0;
};

// The frame is the size in 0.01 mm, measured against the screen DC that also serves as reference,
// so width × height screen pixels play back at that size. The DC is returned unowned, and its
// caller has to close it.
HDC CreateMetafileDc(std::int32_t width, std::int32_t height) {
  const ScreenDc screen;
  const RECT frame{0, 0, ScreenPixelsToHundredthsMm(screen.get(), width, true),
                   ScreenPixelsToHundredthsMm(screen.get(), height, false)};
  HDC dc = ::CreateEnhMetaFileW(screen.get(), nullptr, &frame, nullptr);
  if (dc == nullptr) Fail("CreateEnhMetaFile");
  return dc;
}

class GdiMetafileRecorder final : public IMetafileRecorder {
 public:
  GdiMetafileRecorder(std::int32_t width, std::int32_t height, const FontSpec& font)
      : width_(width), height_(height), dc_(CreateMetafileDc(width, height)), text_(dc_, font) {}
  ~GdiMetafileRecorder() override {
    if (dc_ != nullptr) ::DeleteEnhMetaFile(::CloseEnhMetaFile(dc_));
  }
  GdiMetafileRecorder(const GdiMetafileRecorder&) = delete;
  GdiMetafileRecorder& operator=(const GdiMetafileRecorder&) = delete;

  const FontSpec& Font() const override { return text_.Font(); }
  void SetFont(const FontSpec& font) override { text_.SetFont(font); }
  void FillRect(const Rect& rect, Color color) override {
    if (dc_ != nullptr) Fill(dc_, rect, color);
  }
  void TextOut(std::int32_t x, std::int32_t y, std::string_view text, Color background) override {
    if (dc_ != nullptr) text_.Out(x, y, text, background);
  }
  Size TextExtent(std::string_view text) override { return text_.Extent(text); }

  std::unique_ptr<IMetafile> Finish() override {
    // exchange clears dc_ first, so after Finish the destructor closes nothing and the drawing
    // calls do nothing; the width and height travel with the metafile in pixels.
    UniqueEnhMetafile handle(::CloseEnhMetaFile(std::exchange(dc_, nullptr)));
    if (!handle) Fail("CloseEnhMetaFile");
    return std::make_unique<GdiMetafile>(std::move(handle), width_, height_);
  }

 private:
  std::int32_t width_;
  std::int32_t height_;
  HDC dc_;  // the recording; closed by Finish or the destructor
  GdiText text_;
};

class GdiGraphics final : public IGraphics {
 public:
  std::unique_ptr<IBitmap> CreateBitmap(std::int32_t width, std::int32_t height) const override {
    return std::make_unique<GdiBitmap>(width, height, DefaultFont());
  }
  std::unique_ptr<IMetafileRecorder> RecordMetafile(std::int32_t width, std::int32_t height) const override {
    return std::make_unique<GdiMetafileRecorder>(width, height, DefaultFont());
  }
  // The user interface's font, with its cell height on the screen.
  FontSpec DefaultFont() const override {
    // Takes the face of the stock GUI font, then selects that font into a screen DC to read its
    // real cell height, and selects the old font back; a height that is not positive falls back to
    // 13.
    LOGFONTW log{};
    ::GetObjectW(::GetStockObject(DEFAULT_GUI_FONT), sizeof log, &log);
    FontSpec font{SystemFromWide(log.lfFaceName), 0};
    const ScreenDc screen;
    const HGDIOBJ old = ::SelectObject(screen.get(), ::GetStockObject(DEFAULT_GUI_FONT));
    TEXTMETRICW metrics{};
    ::GetTextMetricsW(screen.get(), &metrics);
    ::SelectObject(screen.get(), old);
    font.height = metrics.tmHeight > 0 ? metrics.tmHeight : 13;
    return font;
  }
};

}  // namespace

// Scales by the screen's physical size over its pixel count, in 64 bits so the product cannot
// overflow. With 508 mm over 1920 pixels, 100 pixels give 100 × 508 × 100 / 1920 = 2645. When the
// device reports no size, 96 pixels give 2540.
LONG ScreenPixelsToHundredthsMm(HDC screen, std::int32_t pixels, bool horizontal) {
  const int millimetres = ::GetDeviceCaps(screen, horizontal ? HORZSIZE : VERTSIZE);
  const int resolution = ::GetDeviceCaps(screen, horizontal ? HORZRES : VERTRES);
  if (millimetres <= 0 || resolution <= 0) return pixels * 2540 / 96;  // 96 dots per inch
  return static_cast<LONG>(static_cast<long long>(pixels) * millimetres * 100 / resolution);
}

const IGraphics& SystemGraphics() {
  // A function-local static, built once on the first call (the language makes that initialisation
  // thread-safe) and shared by every caller.
  static const GdiGraphics graphics;
  return graphics;
}

}  // namespace pavix::platform
