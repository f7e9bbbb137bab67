// What the component's pictures and texts hold: turning and mirroring,
// comments, the metafile and the PBM listing.
#include <gtest/gtest.h>

#include "MemoryBitmap.h"
#include "QRCode.h"
#include "RecordedMetafile.h"
#include "SymbolPictures.h"

namespace pavix::qr {
namespace {

using pictures::Pixels;
using pictures::Region;
using pictures::Snapshot;
using pictures::SymbolPixels;
using platform::PixelOf;

// Snapshots the control's bitmap, so callers use it only where the picture is a bitmap rather than
// a metafile.
Pixels Picture(const TQRCode& qr) { return Snapshot(*qr.Picture().Bitmap()); }

// The picture turned clockwise by `angle`, the oracle for RotatePicture.
Pixels Turned(const Pixels& picture, std::int32_t angle) {
  // Angle 0 returns an unchanged copy; any angle other than 0, 90 or 180 takes the 270 branch.
  if (angle == 0) return picture;
  const std::int32_t w = picture.width;
  const std::int32_t h = picture.height;
  // At 90 and 270 width and height swap, so the 58 × 29 layout of two symbols becomes 29 × 58.
  Pixels turned{angle == 180 ? w : h, angle == 180 ? h : w, {}};
  for (std::int32_t y = 0; y < turned.height; ++y) {
    for (std::int32_t x = 0; x < turned.width; ++x) {
      // Each output pixel reads back from its source: at 90, output (0, 0) takes the bottom-left
      // source pixel (0, h - 1); at 270 it takes the top-right (w - 1, 0); at 180 both coordinates
      // are reflected.
      turned.pixels.push_back(angle == 90    ? picture.At(y, h - 1 - x)
                              : angle == 180 ? picture.At(w - 1 - x, h - 1 - y)
                                             : picture.At(w - 1 - y, x));
    }
  }
  return turned;
}

// Takes the picture by value and reverses each row in place, a left-right mirror of the row-major
// pixels.
Pixels Mirrored(Pixels picture) {
  for (std::int32_t y = 0; y < picture.height; ++y) {
    auto row = picture.pixels.begin() + y * picture.width;
    std::reverse(row, row + picture.width);
  }
  return picture;
}

// Two 29-pixel symbols sit side by side, hence 58 × 29; each turned control must equal that whole
// layout turned, not each symbol turned where it stands.
TEST(RotatePicture, TurnsTheLayoutAndTheControl) {
  TQRCode upright(platform::PortableGraphics(), nullptr);
  upright.SetCode("ABCDEF");
  upright.SetCount(2);
  const Pixels layout = Picture(upright);
  ASSERT_EQ(layout.width, 58);
  ASSERT_EQ(layout.height, 29);
  for (const std::int32_t angle : {90, 180, 270}) {
    TQRCode qr(platform::PortableGraphics(), nullptr);
    qr.SetCode("ABCDEF");
    qr.SetCount(2);
    qr.SetAngle(angle);
    EXPECT_EQ(Picture(qr), Turned(layout, angle)) << angle;
    // Width and Height follow the turned picture: swapped at 90 and 270, kept at 180.
    EXPECT_EQ(qr.Width(), angle == 180 ? 58 : 29) << angle;
    EXPECT_EQ(qr.Height(), angle == 180 ? 29 : 58) << angle;
    // Redrawing starts from the turned picture and ends the same.
    qr.RedrawSymbol();
    EXPECT_EQ(Picture(qr), Turned(layout, angle)) << angle;
  }
}

// With matching off the control keeps its 200 × 150 size, and the symbol is turned within its own
// 29 × 29 cell at SymbolLeft and SymbolTop.
TEST(RotatePicture, UnmatchedLayoutStaysWhereTheHostPutIt) {
  const Pixels symbol = SymbolPixels("R", {}, {}, 1);
  for (const std::int32_t angle : {0, 90, 180, 270}) {
    TQRCode qr(platform::PortableGraphics(), nullptr);
    qr.SetWidth(200);
    qr.SetHeight(150);
    // Drawing is off while the settings are made and switched on at the end; SymbolDisped then
    // confirms the symbol was drawn.
    qr.SetSymbolEnabled(false);
    qr.SetMatch(false);
    qr.SetAngle(angle);
    qr.SetSymbolLeft(10);
    qr.SetSymbolTop(20);
    qr.SetCode("R");
    qr.SetSymbolEnabled(true);
    ASSERT_TRUE(qr.SymbolDisped());
    const Pixels picture = Picture(qr);
    ASSERT_EQ(picture.width, 200) << angle;
    ASSERT_EQ(picture.height, 150) << angle;
    EXPECT_EQ(qr.Width(), 200);
    // The cell is square, so the same 29 × 29 region at (10, 20) holds the symbol at every angle.
    EXPECT_EQ(Region(picture, 10, 20, 29, 29), Turned(symbol, angle)) << angle;
    // Whitening rows 20 to 48 and columns 10 to 38 leaves only what lies outside the cell;
    // FirstNonWhite giving (-1, -1) shows nothing else was drawn.
    Pixels outside = picture;
    for (std::int32_t y = 20; y < 49; ++y) {
      std::fill_n(outside.pixels.begin() + y * 200 + 10, 29, PixelOf(platform::kWhite));
    }
    EXPECT_EQ(pictures::FirstNonWhite(outside), std::make_pair(-1, -1)) << angle;
  }
}

TEST(MirrorPicture, ReverseMirrorsTheBitmapOnly) {
  const Pixels symbol = SymbolPixels("mirror", {}, {}, 1);
  TQRCode qr(platform::PortableGraphics(), nullptr);
  qr.SetReverse(true);
  qr.SetCode("mirror");
  EXPECT_EQ(Picture(qr), Mirrored(symbol));
  qr.SetAngle(90);
  // Mirroring applies to the already turned picture, so the expected picture is mirrored after it
  // is turned.
  EXPECT_EQ(Picture(qr), Mirrored(Turned(symbol, 90)));

  // A metafile is neither turned nor mirrored.
  auto svg = [](bool reverse) {
    // Records at 90 degrees with the given Reverse; equal SVG text with and without Reverse means
    // neither setting changed the recording.
    TQRCode emf(platform::PortableGraphics(), nullptr);
    emf.SetSymbolPicture(TPictures::picEMF);
    emf.SetAngle(90);
    emf.SetReverse(reverse);
    emf.SetCode("mirror");
    return dynamic_cast<const platform::RecordedMetafile&>(*emf.Picture().Metafile()).Svg();
  };
  EXPECT_EQ(svg(true), svg(false));
}

TEST(Comments, PlacedInTheCellByLocation) {
  struct Case {
    const char* text;
    TLocation location;
    std::int32_t x;
  };
  // In the comment font "7" is taken as 6 pixels wide, so centred is x = 11 and right is x = 23;
  // text wider than the 29-pixel cell starts at 0 whatever the location.
  const Case cases[] = {
      {"7", TLocation::locLeft, 0},           {"7", TLocation::locCenter, (29 - 6) / 2},
      {"7", TLocation::locRight, 29 - 6},     {"TOO WIDE !", TLocation::locCenter, 0},
      {"TOO WIDE !", TLocation::locRight, 0},
  };
  for (const Case& c : cases) {
    TQRCode qr(platform::PortableGraphics(), nullptr);
    qr.SetSymbolEnabled(false);
    qr.SetCode("C");
    qr.SetSymbolSpaceUp(8);
    qr.SetSymbolSpaceDown(12);
    qr.SetCommentUp(c.text);
    qr.SetCommentDown(c.text);
    qr.SetCommentUpLoc(c.location);
    qr.SetCommentDownLoc(c.location);
    qr.SetSymbolEnabled(true);
    const Pixels picture = Picture(qr);
    // 8 pixels of space above, the 29-pixel symbol, 12 below: 49 rows.
    ASSERT_EQ(picture.height, 8 + 29 + 12);

    // The expected band is the text alone, drawn at the case's x in a bitmap one cell wide and as
    // high as the upper space.
    platform::MemoryBitmap expected(29, 8, qr.ComFont());
    expected.TextOut(c.x, 0, c.text, platform::kWhite);
    // Above at the top of the cell; below ending at the bottom of the cell.
    EXPECT_EQ(Region(picture, 0, 0, 29, 8), Snapshot(expected)) << c.text << " up";
    // The lower text starts at 8 + 29 + 4 = 41, so its 8 rows end at row 49, leaving 4 blank rows
    // of the 12 between it and the symbol.
    EXPECT_EQ(Region(picture, 0, 8 + 29 + 4, 29, 8), Snapshot(expected)) << c.text << " down";
    EXPECT_EQ(Region(picture, 0, 8, 29, 29), SymbolPixels("C", {}, {}, 1)) << c.text;
  }
}

// Comment spaces default to none here, so comments are set but nothing of them appears and the
// picture is the bare symbol.
TEST(Comments, WithoutSpaceTheyStayOffTheSymbol) {
  TQRCode qr(platform::PortableGraphics(), nullptr);
  qr.SetCommentUp("above the cell");
  qr.SetCommentDown("below the cell");
  qr.SetCode("C");
  EXPECT_EQ(Picture(qr), SymbolPixels("C", {}, {}, 1));
}

// Three symbols in two columns make two rows of cells: 2 × 29 = 58 wide and 2 × (9 + 29 + 9) = 94
// high.
TEST(DrawMetafile, OneRecordingForAllSymbols) {
  auto layout = [](TQRCode& qr) {
    qr.SetSymbolEnabled(false);
    qr.SetCode("ABCDEFGHI");
    qr.SetSymbolSpaceUp(9);
    qr.SetSymbolSpaceDown(9);
    qr.SetCount(3);
    qr.SetColumn(2);
    qr.SetSymbolEnabled(true);
  };
  TQRCode bitmap(platform::PortableGraphics(), nullptr);
  layout(bitmap);
  TQRCode qr(platform::PortableGraphics(), nullptr);
  qr.SetSymbolPicture(TPictures::picEMF);
  layout(qr);
  ASSERT_TRUE(qr.SymbolDisped());
  // A metafile picture leaves no bitmap behind.
  ASSERT_EQ(qr.Picture().Bitmap(), nullptr);
  const auto& metafile = dynamic_cast<const platform::RecordedMetafile&>(*qr.Picture().Metafile());
  EXPECT_EQ(qr.Width(), 58);
  EXPECT_EQ(qr.Height(), 2 * (29 + 18));
  // The recording is one pixel wider and higher than the control, which is why the SVG header
  // reads 59 × 95.
  EXPECT_EQ(metafile.Width(), qr.Width() + 1);
  EXPECT_EQ(metafile.Height(), qr.Height() + 1);

  // Played back it is the bitmap picture.
  platform::MemoryBitmap played(qr.Width(), qr.Height(), qr.ComFont());
  // Played back on a bitmap of the control's size, the recording must give the same pixels as the
  // bitmap control built with the same layout.
  metafile.PlayOn(played);
  EXPECT_EQ(Snapshot(played), Picture(bitmap));

  const std::string svg = metafile.Svg();
  EXPECT_NE(svg.find(R"(width="59" height="95")"), std::string::npos);
  std::size_t texts = 0;
  // Each search restarts one character past the last match, so every "<text" is counted once.
  for (std::size_t at = svg.find("<text"); at != std::string::npos; at = svg.find("<text", at + 1)) ++texts;
  EXPECT_EQ(texts, 6u);  // a number above and below each symbol
}

TEST(DrawMetafile, FailuresKeepWhatWasDrawn) {
  // The first symbol fails: an empty bitmap of the control's size, which the
  // last metafile set.
  TQRCode first(platform::PortableGraphics(), nullptr);
  first.SetSymbolPicture(TPictures::picEMF);
  // The test relies on a 100-character text not fitting a symbol at this control's settings.
  first.SetCode(std::string(100, 'x'));
  ASSERT_FALSE(first.SymbolDisped());
  ASSERT_NE(first.Picture().Bitmap(), nullptr);
  // An all-white picture: FirstNonWhite finds no pixel.
  EXPECT_EQ(pictures::FirstNonWhite(Picture(first)), std::make_pair(-1, -1));
  EXPECT_EQ(Picture(first).width, 29);
  EXPECT_EQ(first.Width(), 29);

  // The second symbol fails: a finished recording of the first.
  TQRCode second(platform::PortableGraphics(), nullptr);
  second.SetSymbolPicture(TPictures::picEMF);
  second.SetSymbolEnabled(false);
  // With count 2 the text splits into "123" and "A56"; the "A" cannot be numeric, so the first
  // symbol draws and the second fails.
  second.SetEmode(kModeNumeric);
  second.SetCode("123A56");
  second.SetCount(2);
  second.SetSymbolEnabled(true);
  ASSERT_FALSE(second.SymbolDisped());
  const auto* metafile = dynamic_cast<const platform::RecordedMetafile*>(second.Picture().Metafile());
  ASSERT_NE(metafile, nullptr);
  EXPECT_EQ(metafile->Width(), 58);  // not enlarged: the recording was cut short
  platform::MemoryBitmap played(58, 29, second.ComFont());
  metafile->PlayOn(played);
  // Symbol 1 of 2 in connect mode carries the XOR of all six characters of the whole text, not
  // only of its own piece.
  const TSymbolPosition one{TQRMode::qrConnect, 1, 2, '1' ^ '2' ^ '3' ^ 'A' ^ '5' ^ '6'};
  EXPECT_EQ(Region(Snapshot(played), 0, 0, 29, 29), SymbolPixels("123", {.emode = kModeNumeric}, one, 1));
}

// Head and tail put the number before or after the upper comment and use it alone below; IfVoid
// numbers only the empty lower comment; None writes nothing where a comment is empty.
TEST(Numbering, CommentsOfEachSymbolByNumberingMode) {
  struct Case {
    TNumbering numbering;
    std::vector<std::string> texts;  // above and below symbol 1, then symbol 2
  };
  const Case cases[] = {
      {TNumbering::nbrNone, {"up", "up"}},
      {TNumbering::nbrHead, {"1 up", "1", "2 up", "2"}},
      {TNumbering::nbrTail, {"up 1", "1", "up 2", "2"}},
      {TNumbering::nbrIfVoid, {"up", "1", "up", "2"}},
  };
  for (const Case& c : cases) {
    TQRCode qr(platform::PortableGraphics(), nullptr);
    qr.SetSymbolEnabled(false);
    qr.SetSymbolPicture(TPictures::picEMF);
    qr.SetCode("ABCD");
    qr.SetCount(2);
    qr.SetCommentUp("up");
    qr.SetNumbering(c.numbering);
    qr.SetSymbolEnabled(true);
    std::vector<std::string> texts;
    for (const auto& operation :
         dynamic_cast<const platform::RecordedMetafile&>(*qr.Picture().Metafile()).Operations()) {
      // Only text operations are kept, in recorded order: above then below for symbol 1, then
      // symbol 2.
      if (const auto* text = std::get_if<platform::TextOperation>(&operation)) texts.push_back(text->text);
    }
    EXPECT_EQ(texts, c.texts) << static_cast<int>(c.numbering);
    // Numbering changes only what is drawn; the comment properties keep what was set.
    EXPECT_EQ(qr.CommentUp(), "up");
    EXPECT_TRUE(qr.CommentDown().empty());
  }
}

// Writes each pixel as " 1" for black and " 0" otherwise, so a row is two characters per pixel, as
// in the PBM listing.
std::vector<std::string> PbmRows(const Pixels& picture) {
  std::vector<std::string> rows;
  for (std::int32_t y = 0; y < picture.height; ++y) {
    std::string row;
    for (std::int32_t x = 0; x < picture.width; ++x) row += picture.At(x, y) == PixelOf(platform::kBlack) ? " 1" : " 0";
    rows.push_back(row);
  }
  return rows;
}

TEST(PBM, HeaderAndPixelRows) {
  TQRCode qr(platform::PortableGraphics(), nullptr);
  // Magnification 3 makes each module 3 pixels, so the 29-pixel symbol is 87 wide.
  qr.SetPxmag(3);
  qr.SetCode("PBM");
  EXPECT_EQ(qr.SymbolWidth(), 87);
  EXPECT_EQ(qr.QuietZone(), 12);
  const std::vector<std::string> pbm = qr.PBM();
  // Three header lines, two blank lines, then one line per pixel row.
  ASSERT_EQ(pbm.size(), 3u + 2 + 87);
  EXPECT_EQ(pbm[0], "P1");
  EXPECT_EQ(pbm[1], "Single Mode (Count = 1)");
  EXPECT_EQ(pbm[2], "87 87");
  EXPECT_EQ(pbm[3], "");
  EXPECT_EQ(pbm[4], "");
  const std::vector<std::string> rows(pbm.begin() + 5, pbm.end());
  EXPECT_EQ(rows, PbmRows(SymbolPixels("PBM", {}, {}, 3)));
  EXPECT_EQ(rows[0].size(), 2u * 87);
}

TEST(PBM, EachSymbolFromItsOwnPieceWithoutRedrawing) {
  TQRCode qr(platform::PortableGraphics(), nullptr);
  int redraws = 0;
  // Counts redraws, so the test can show PBM reads existing symbols without drawing again.
  qr.OnPaintSymbol = [&](TQRCode&, bool) { ++redraws; };
  qr.SetCode("ABCD");
  qr.SetCount(2);
  ASSERT_EQ(qr.Mode(), TQRMode::qrConnect);
  const int before = redraws;
  const std::vector<std::string> pbm = qr.PBM();
  EXPECT_EQ(redraws, before);
  // Each of the two symbols adds two blank lines and 29 rows: 3 + 2 × 31.
  ASSERT_EQ(pbm.size(), 3u + 2 * (2 + 29));
  EXPECT_EQ(pbm[1], "Connect Mode (Count = 2)");
  const std::uint32_t parity = 'A' ^ 'B' ^ 'C' ^ 'D';
  for (std::int32_t k = 1; k <= 2; ++k) {
    // Block k starts after the header and k - 1 earlier blocks of 31 lines.
    const auto start = pbm.begin() + 3 + (k - 1) * 31;
    EXPECT_EQ(*start, "");
    EXPECT_EQ(*(start + 1), "");
    const std::vector<std::string> rows(start + 2, start + 31);
    // "ABCD" split between two symbols gives "AB" and "CD".
    const std::string piece = k == 1 ? "AB" : "CD";
    EXPECT_EQ(rows, PbmRows(SymbolPixels(piece, {}, {TQRMode::qrConnect, k, 2, parity}, 1))) << k;
  }
}

TEST(PBM, ListsNothingBeyondTheData) {
  // The boundaries are those of the last redraw; the text has shrunk since.
  TQRCode qr(platform::PortableGraphics(), nullptr);
  qr.SetCode("ABCDEF");
  qr.SetCount(2);
  // With drawing off the new text is not drawn, so the earlier boundaries stay while the text is
  // one character; PBM then yields just its three header lines.
  qr.SetSymbolEnabled(false);
  qr.SetCode("A");
  EXPECT_EQ(qr.PBM().size(), 3u);
}

}  // namespace
}  // namespace pavix::qr
