// The portable drawing back-end: the in-memory bitmap and its font, turning
// and mirroring, and the recorded metafile.
#include <gtest/gtest.h>

#include <vector>

#include "BitmapTransform.h"
#include "MemoryBitmap.h"
#include "RecordedMetafile.h"

namespace pavix::platform {
namespace {

constexpr Color kRed = RgbColor(255, 0, 0);
constexpr Color kBlue = RgbColor(0, 0, 255);

// Copies the pixel span into a vector, so that whole bitmaps compare with `EXPECT_EQ` and print on
// failure.
std::vector<std::uint32_t> Pixels(const IBitmap& bitmap) { return {bitmap.Pixels().begin(), bitmap.Pixels().end()}; }

std::uint32_t At(const IBitmap& bitmap, std::int32_t x, std::int32_t y) {
  // Rows are stored one after another from the top: in a 40-wide bitmap, (3, 4) is index 4 × 40 +
  // 3 = 163.
  return bitmap.Pixels()[static_cast<std::size_t>(y * bitmap.Width() + x)];
}

TEST(MemoryBitmap, PixelsAreStoredAsDeviceIndependentBitmapsHoldThem) {
  // Red goes in the third byte from the right and blue in the lowest, with the top byte zero.
  EXPECT_EQ(PixelOf(RgbColor(0x12, 0x34, 0x56)), 0x00123456u);
  // A new bitmap starts white, so the pixel left unfilled reads 0xFFFFFF.
  MemoryBitmap bitmap(2, 1, {});
  // Rects are left, top, right, bottom with right and bottom excluded, so {1, 0, 2, 1} covers
  // pixel (1, 0) alone.
  bitmap.FillRect({1, 0, 2, 1}, RgbColor(0x12, 0x34, 0x56));
  EXPECT_EQ(Pixels(bitmap), (std::vector<std::uint32_t>{0xFFFFFF, 0x123456}));
}

TEST(MemoryBitmap, FillIsClippedToTheBitmap) {
  struct Case {
    Rect rect;
    std::vector<std::uint32_t> pixels;  // 3 × 2, kW white, kR red
  };
  constexpr std::uint32_t kW = PixelOf(kWhite);
  constexpr std::uint32_t kR = PixelOf(kRed);
  // {-5, -5, 1, 10} clips to column 0 of both rows, and {2, 1, 100, 100} clips to the bottom-right
  // pixel alone.
  const Case cases[] = {
      {{1, 0, 2, 1}, {kW, kR, kW, kW, kW, kW}},     {{-5, -5, 1, 10}, {kR, kW, kW, kR, kW, kW}},
      {{2, 1, 100, 100}, {kW, kW, kW, kW, kW, kR}}, {{2, 0, 1, 2}, {kW, kW, kW, kW, kW, kW}},  // right of left: nothing
      {{10, 10, 20, 20}, {kW, kW, kW, kW, kW, kW}},                                            // wholly outside
  };
  for (const Case& c : cases) {
    MemoryBitmap bitmap(3, 2, {});
    bitmap.FillRect(c.rect, kRed);
    EXPECT_EQ(Pixels(bitmap), c.pixels) << c.rect.left << "," << c.rect.top;
  }
}

TEST(MemoryBitmap, ResizingKeepsTheSharedPixels) {
  MemoryBitmap bitmap(3, 2, {});
  bitmap.FillRect({0, 0, 3, 2}, kRed);
  // The region that 3 × 2 and 2 × 3 share is 2 × 2, so it keeps four red pixels in place, and the
  // new third row is white.
  bitmap.SetSize(2, 3);
  constexpr std::uint32_t kW = PixelOf(kWhite);
  constexpr std::uint32_t kR = PixelOf(kRed);
  EXPECT_EQ(Pixels(bitmap), (std::vector<std::uint32_t>{kR, kR, kR, kR, kW, kW}));
  // A zero size leaves an empty pixel span.
  bitmap.SetSize(0, 0);
  EXPECT_TRUE(bitmap.Pixels().empty());
}

TEST(MemoryBitmap, TextOnAnOpaqueBoxOfItsExtent) {
  const FontSpec font{"Builtin", 8, false, false, false, kBlue};
  MemoryBitmap bitmap(40, 20, font);
  EXPECT_EQ(bitmap.TextExtent(""), (Size{0, 0}));
  const Size extent = bitmap.TextExtent("Hi");
  // Two characters at size 8 measure 12 by 8.
  EXPECT_EQ(extent, (Size{12, 8}));
  // The colour passed here fills the text's whole box, while the glyphs take the font's blue;
  // outside the box nothing changes.
  bitmap.TextOut(3, 4, "Hi", kRed);
  std::int32_t ink = 0;
  for (std::int32_t y = 0; y < 20; ++y) {
    for (std::int32_t x = 0; x < 40; ++x) {
      // The box runs from x 3 to 14 and from y 4 to 11: that is, 3 + 12 and 4 + 8.
      const bool inside = x >= 3 && x < 15 && y >= 4 && y < 12;
      const std::uint32_t pixel = At(bitmap, x, y);
      if (!inside) {
        ASSERT_EQ(pixel, PixelOf(kWhite)) << x << "," << y;
      } else {
        ASSERT_TRUE(pixel == PixelOf(kRed) || pixel == PixelOf(kBlue)) << x << "," << y;
        ink += pixel == PixelOf(kBlue);
      }
    }
  }
  EXPECT_GT(ink, 10);
  // "H": its two uprights.
  EXPECT_EQ(At(bitmap, 3, 4), PixelOf(kBlue));
  // At (7, 10), four columns in, lies the H's right upright; (5, 4) between the uprights is box
  // colour.
  EXPECT_EQ(At(bitmap, 7, 10), PixelOf(kBlue));
  EXPECT_EQ(At(bitmap, 5, 4), PixelOf(kRed));

  // A taller font scales the cells; text half outside is clipped.
  bitmap.SetFont({"Builtin", 16});
  // Doubling the size doubles both sides: 24 by 16.
  EXPECT_EQ(bitmap.TextExtent("Hi"), (Size{24, 16}));
  bitmap.TextOut(-10, 15, "Hi there", kRed);
  // Drawn at y 15, the 16-tall box runs past row 19 and is cut there; (0, 19) falls inside the box
  // but on no glyph.
  EXPECT_EQ(At(bitmap, 0, 19), PixelOf(kRed));
}

TEST(BitmapTransform, TurnsClockwiseAndMirrors) {
  // 3 × 2:  1 2 3
  //         4 5 6
  auto make = [] {
    MemoryBitmap bitmap(3, 2, {});
    std::uint32_t value = 1;
    // Numbers the pixels 1 to 6 in storage order, so each result shows where every pixel moved.
    for (std::uint32_t& pixel : bitmap.Pixels()) pixel = value++;
    return bitmap;
  };
  struct Case {
    std::int32_t angle;
    std::int32_t width;
    std::vector<std::uint32_t> pixels;
  };
  // Turning 90° clockwise makes the 3 × 2 bitmap 2 wide, with rows 4 1, 5 2, 6 3; 45° and 360°
  // leave it as it was.
  const Case cases[] = {
      {90, 2, {4, 1, 5, 2, 6, 3}}, {180, 3, {6, 5, 4, 3, 2, 1}}, {270, 2, {3, 6, 2, 5, 1, 4}},
      {45, 3, {1, 2, 3, 4, 5, 6}}, {360, 3, {1, 2, 3, 4, 5, 6}},
  };
  for (const Case& c : cases) {
    MemoryBitmap bitmap = make();
    RotateClockwise(bitmap, c.angle);
    EXPECT_EQ(bitmap.Width(), c.width) << c.angle;
    EXPECT_EQ(Pixels(bitmap), c.pixels) << c.angle;
  }
  MemoryBitmap bitmap = make();
  // Mirroring reverses each row on its own.
  MirrorLeftRight(bitmap);
  EXPECT_EQ(Pixels(bitmap), (std::vector<std::uint32_t>{3, 2, 1, 6, 5, 4}));
}

TEST(RecordedMetafile, PlaysBackWhatWasDrawn) {
  const FontSpec font{"Builtin", 8, true, false, true, kBlue};
  MetafileRecorder recorder(30, 20, font);
  MemoryBitmap direct(30, 20, font);
  // The recorder and the plain bitmap get the same font and the same calls through `ICanvas`, so
  // the second gives the pixels the first must play back.
  for (ICanvas* canvas : std::initializer_list<ICanvas*>{&recorder, &direct}) {
    canvas->FillRect({0, 0, 30, 20}, kWhite);
    canvas->FillRect({2, 3, 9, 5}, kRed);
    canvas->TextOut(1, 10, "A<&>", kRed);
  }
  const std::unique_ptr<IMetafile> finished = recorder.Finish();
  // Drawing after `Finish` is not recorded: the count below stays at three.
  recorder.FillRect({0, 0, 30, 20}, kBlue);  // after the end: not recorded
  const auto& metafile = dynamic_cast<const RecordedMetafile&>(*finished);
  EXPECT_EQ(metafile.Operations().size(), 3u);
  MemoryBitmap played(30, 20, {});
  metafile.PlayOn(played);
  EXPECT_EQ(Pixels(played), Pixels(direct));

  const std::string svg = metafile.Svg();
  EXPECT_NE(svg.find(R"(<svg xmlns="http://www.w3.org/2000/svg" width="30" height="20")"), std::string::npos);
  // A fill of {2, 3, 9, 5} becomes width 7 and height 2.
  EXPECT_NE(svg.find(R"(<rect x="2" y="3" width="7" height="2" fill="#FF0000"/>)"), std::string::npos);
  // The text's box, then the text itself, escaped.
  EXPECT_NE(svg.find(R"(<rect x="1" y="10" width="24" height="8" fill="#FF0000"/>)"), std::string::npos);
  // The font's two true flags appear as bold and underline, and the 24-wide box fits four
  // characters at 6 each.
  EXPECT_NE(svg.find(R"(fill="#0000FF" font-weight="bold" text-decoration="underline">A&lt;&amp;&gt;</text>)"),
            std::string::npos);
}

}  // namespace
}  // namespace pavix::platform
