// The GDI back-end against the portable one: same pixels for fills, the same
// layout rules for text, and the system clipboard's formats.
#include <windows.h>
#include <gtest/gtest.h>

#include <vector>

#include "Clipboard.h"
#include "GdiMetafile.h"
#include "Graphics.h"

namespace pavix::platform {
namespace {

constexpr Color kRed = RgbColor(255, 0, 0);
constexpr Color kBlue = RgbColor(0, 0, 255);

// The pixels are copied into a vector so the two back-ends can be compared with one EXPECT_EQ.
std::vector<std::uint32_t> Pixels(const IBitmap& bitmap) { return {bitmap.Pixels().begin(), bitmap.Pixels().end()}; }

TEST(GdiBitmap, FillsAndResizesAsThePortableBitmap) {
  // Some of these rectangles reach past the 3x2 bitmap or lie wholly outside it, so clipping must
  // match too.
  const Rect rects[] = {{1, 0, 2, 1}, {-5, -5, 1, 10}, {2, 1, 100, 100}, {2, 0, 1, 2}, {10, 10, 20, 20}};
  for (const Rect& rect : rects) {
    const auto gdi = SystemGraphics().CreateBitmap(3, 2);
    const auto portable = PortableGraphics().CreateBitmap(3, 2);
    for (IBitmap* bitmap : {gdi.get(), portable.get()}) {
      bitmap->FillRect(rect, RgbColor(0x12, 0x34, 0x56));
      // After the fill, the resize must keep the same content in both back-ends.
      bitmap->SetSize(4, 1);
    }
    EXPECT_EQ(Pixels(*gdi), Pixels(*portable)) << rect.left << "," << rect.top;
  }
}

TEST(GdiBitmap, TextOnAnOpaqueBoxOfItsExtent) {
  // Every pixel outside the text's extent must stay white, so a new bitmap is expected to start
  // white.
  const auto bitmap = SystemGraphics().CreateBitmap(200, 60);
  FontSpec font = SystemGraphics().DefaultFont();
  ASSERT_GT(font.height, 0);
  font.color = kBlue;
  bitmap->SetFont(font);
  // An empty string measures zero by zero.
  EXPECT_EQ(bitmap->TextExtent(""), (Size{0, 0}));
  const Size extent = bitmap->TextExtent("Pavix 8212");
  ASSERT_GT(extent.width, 20);
  ASSERT_GT(extent.height, 5);
  // Glyphs take the font's blue and the box behind them is red. Red must therefore outnumber blue,
  // and there must be more than 20 blue pixels.
  bitmap->TextOut(5, 7, "Pavix 8212", kRed);
  std::size_t red = 0;
  std::size_t blue = 0;
  const auto pixels = bitmap->Pixels();
  for (std::int32_t y = 0; y < 60; ++y) {
    for (std::int32_t x = 0; x < 200; ++x) {
      const std::uint32_t pixel = pixels[static_cast<std::size_t>(y * 200 + x)];
      // The box is half-open: x runs over [5, 5 + width) and y over [7, 7 + height).
      const bool inside = x >= 5 && x < 5 + extent.width && y >= 7 && y < 7 + extent.height;
      if (!inside) {
        ASSERT_EQ(pixel, PixelOf(kWhite)) << x << "," << y;
      }
      red += pixel == PixelOf(kRed);
      blue += pixel == PixelOf(kBlue);
    }
  }
  EXPECT_GT(blue, 20u);
  EXPECT_GT(red, blue);
}

TEST(GdiMetafile, RecordsAgainstTheScreenAndPlaysBack) {
  auto recorder = SystemGraphics().RecordMetafile(40, 30);
  recorder->FillRect({0, 0, 40, 30}, kWhite);
  recorder->FillRect({4, 4, 12, 9}, kRed);
  // The recorder can measure text while recording, since it records against the screen.
  EXPECT_GT(recorder->TextExtent("x").width, 0);
  const std::unique_ptr<IMetafile> metafile = recorder->Finish();
  // A reference dynamic_cast throws if the result is not a GDI metafile, which fails the test.
  const auto& gdi = dynamic_cast<const GdiMetafile&>(*metafile);
  ENHMETAHEADER header{};
  ASSERT_NE(::GetEnhMetaFileHeader(gdi.Handle(), sizeof header, &header), 0u);
  // More than two records means the fills were recorded beyond the header and end-of-file records.
  EXPECT_GT(header.nRecords, 2u);
  EXPECT_EQ(metafile->Width(), 40);
}

// The clipboard needs windows. Wine without a display cannot make any unless
// its prefix was created with the null graphics driver
// (HKCU\Software\Wine\Drivers, Graphics = "null").
class Win32Clipboard : public ::testing::Test {
 protected:
  void SetUp() override {
    // Creating a zero-size hidden popup only probes whether windows can be made. It is destroyed
    // at once.
    HWND probe = ::CreateWindowExA(0, "STATIC", "", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
    if (probe == nullptr) GTEST_SKIP() << "no window can be created here (headless Wine without the null driver)";
    ::DestroyWindow(probe);
  }
};

// The clipboard is shared with the whole (Wine) desktop: each case puts its
// own data first.
TEST_F(Win32Clipboard, TextAndPicturesGoInTheirFormats) {
  IClipboard* clipboard = SystemClipboard();
  ASSERT_NE(clipboard, nullptr);
  clipboard->PutText("\xB4\xF2\xD3\xA1 pairing");  // 打印 in the system code page
  EXPECT_EQ(clipboard->Text(), "\xB4\xF2\xD3\xA1 pairing");

  const auto bitmap = SystemGraphics().CreateBitmap(5, 4);
  bitmap->FillRect({1, 1, 3, 3}, kRed);
  clipboard->PutBitmap(*bitmap);
  // Putting a bitmap replaces the earlier text, so no text format remains.
  EXPECT_EQ(clipboard->Text(), std::nullopt);
  ASSERT_TRUE(::OpenClipboard(nullptr));
  EXPECT_TRUE(::IsClipboardFormatAvailable(CF_BITMAP));
  ::CloseClipboard();

  auto recorder = SystemGraphics().RecordMetafile(10, 10);
  recorder->FillRect({0, 0, 5, 5}, kBlue);
  const std::unique_ptr<IMetafile> metafile = recorder->Finish();
  clipboard->PutEnhancedMetafile(*metafile);
  ASSERT_TRUE(::OpenClipboard(nullptr));
  EXPECT_TRUE(::IsClipboardFormatAvailable(CF_ENHMETAFILE));
  ::CloseClipboard();

  clipboard->PutMetafilePicture(*metafile);
  ASSERT_TRUE(::OpenClipboard(nullptr));
  // CF_METAFILEPICT data is a global handle that must be locked to read the METAFILEPICT and
  // unlocked again before closing the clipboard.
  const auto* picture = static_cast<const METAFILEPICT*>(::GlobalLock(::GetClipboardData(CF_METAFILEPICT)));
  ASSERT_NE(picture, nullptr);
  EXPECT_EQ(picture->mm, MM_ANISOTROPIC);
  EXPECT_GT(picture->xExt, 0);
  EXPECT_NE(picture->hMF, nullptr);
  ::GlobalUnlock(::GetClipboardData(CF_METAFILEPICT));
  ::CloseClipboard();

  // Only the system's own metafiles can go on the clipboard.
  auto portable = PortableGraphics().RecordMetafile(10, 10);
  // A metafile from the portable back-end has no GDI handle to offer, so the clipboard must refuse
  // it by throwing.
  EXPECT_ANY_THROW(clipboard->PutEnhancedMetafile(*portable->Finish()));
}

// PumpMessages dispatches queued messages without blocking. Clipboard-change notifications reach
// the watch only when messages are dispatched.
void PumpMessages() {
  MSG message;
  while (::PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) ::DispatchMessageA(&message);
}

TEST_F(Win32Clipboard, WatchSeesEveryChangeAndKeepsErrorsIn) {
  IClipboard* clipboard = SystemClipboard();
  int changes = 0;
  std::vector<std::string> errors;
  {
    const auto watch = clipboard->Watch(
        [&] {
          // The third change throws. The error must go to the second callback and must not stop
          // the watch or escape PumpMessages.
          if (++changes == 3) throw std::runtime_error("handler failed");
        },
        [&](const std::exception& error) { errors.emplace_back(error.what()); });
    PumpMessages();
    EXPECT_EQ(changes, 1);  // joining the chain
    clipboard->PutText("one");
    PumpMessages();
    EXPECT_EQ(changes, 2);
    clipboard->PutText("two");
    PumpMessages();
    EXPECT_EQ(changes, 3);
    EXPECT_EQ(errors, std::vector<std::string>{"handler failed"});
  }
  // The watch was destroyed at the closing brace, so this change must not reach the handler.
  clipboard->PutText("after the watch");
  PumpMessages();
  EXPECT_EQ(changes, 3);
}

}  // namespace
}  // namespace pavix::platform
