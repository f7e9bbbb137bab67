// The symbol component as a host drives it: setters, the redraw cycle and its
// layout of several symbols, events and the clipboard.
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>

#include "MemoryBitmap.h"
#include "QRCode.h"
#include "RecordingClipboard.h"
#include "SymbolPictures.h"

namespace pavix::qr {
namespace {

using pictures::FirstNonWhite;
using pictures::Pixels;
using pictures::Region;
using pictures::Snapshot;
using pictures::SymbolPixels;
using platform::PixelOf;

// A component on the portable back-end that counts its redraws.
class Component : public ::testing::Test {
 protected:
  // Counting happens in OnPaintedSymbol, so redraws_ counts completed redraws. A test that
  // replaces that handler stops the count.
  Component() {
    qr_.OnPaintedSymbol = [this](TQRCode&, bool) { ++redraws_; };
  }
  Pixels Picture() const { return Snapshot(*qr_.Picture().Bitmap()); }

  platform::RecordingClipboard clipboard_;
  // Declared after clipboard_, so the clipboard is built first and destroyed last, outliving the
  // component that keeps a pointer to it.
  TQRCode qr_{platform::PortableGraphics(), &clipboard_};
  int redraws_ = 0;
};

TEST_F(Component, InitialState) {
  EXPECT_EQ(qr_.Width(), 105);
  EXPECT_EQ(qr_.Height(), 105);
  EXPECT_FALSE(qr_.Picture().HasGraphic());
  EXPECT_TRUE(qr_.Binary());
  EXPECT_TRUE(qr_.BinaryOperation());
  EXPECT_EQ(qr_.Mode(), TQRMode::qrSingle);
  EXPECT_EQ(qr_.Count(), 1);
  EXPECT_EQ(qr_.Column(), 16);
  EXPECT_EQ(qr_.Numbering(), TNumbering::nbrIfVoid);
  EXPECT_EQ(qr_.Version(), 1);
  EXPECT_EQ(qr_.Emode(), -1);
  // Masktype -1 is the automatic choice, as the mask test below shows.
  EXPECT_EQ(qr_.Masktype(), -1);
  EXPECT_EQ(qr_.Pxmag(), 1);
  EXPECT_TRUE(qr_.Match());
  EXPECT_FALSE(qr_.Transparent());
  EXPECT_EQ(qr_.SymbolPicture(), TPictures::picBMP);
  EXPECT_TRUE(qr_.SymbolEnabled());
  EXPECT_FALSE(qr_.SymbolDisped());
  EXPECT_EQ(qr_.ComFont(), platform::PortableGraphics().DefaultFont());
}

TEST_F(Component, PairingSequenceDrawsThe57PixelSymbol) {
  const std::string text = pictures::PairingText();
  ASSERT_EQ(text.size(), 176u);
  qr_.SetEclevel(0);
  qr_.SetVersion(8);
  qr_.SetCode(text);
  // SetEclevel and SetVersion redraw at once, even before any code is set, and so does SetCode.
  EXPECT_EQ(redraws_, 3);  // each setter redraws
  ASSERT_TRUE(qr_.SymbolDisped());
  // Version 8 is 49 modules across. A 4-module quiet zone on each side at Pxmag 1 gives 49 + 8 =
  // 57 pixels, with the first dark pixel at (4, 4).
  EXPECT_EQ(qr_.Width(), 57);
  EXPECT_EQ(qr_.Height(), 57);
  const Pixels picture = Picture();
  EXPECT_EQ(picture, SymbolPixels(text, {.version = 8, .eclevel = 0}, {}, 1));
  EXPECT_EQ(FirstNonWhite(picture), std::make_pair(4, 4));
}

TEST_F(Component, TextThatDoesNotFitLeavesThePictureAsItWas) {
  qr_.SetVersion(8);
  qr_.SetCode(std::string(192, 'x'));
  EXPECT_TRUE(qr_.SymbolDisped());
  const Pixels fits = Picture();

  // A text that does not fit throws nothing. SymbolDisped turns false while the last good picture
  // stays.
  EXPECT_NO_THROW(qr_.SetCode(std::string(193, 'x')));
  EXPECT_FALSE(qr_.SymbolDisped());
  EXPECT_EQ(Picture(), fits);

  // Turning ClearOption on after the failure empties the picture at once.
  qr_.SetClearOption(true);
  EXPECT_FALSE(qr_.Picture().HasGraphic());
  // From then on a failure clears by itself.
  qr_.SetCode("fits");
  EXPECT_TRUE(qr_.Picture().HasGraphic());
  qr_.SetCode(std::string(200, 'x'));
  EXPECT_FALSE(qr_.Picture().HasGraphic());
}

TEST_F(Component, CapacityFollowsModeUsedAndCount) {
  qr_.SetSymbolEnabled(false);
  qr_.SetVersion(8);
  qr_.SetCount(3);
  EXPECT_EQ(qr_.Capacity(), 3 * 279);  // alphanumeric while no mode has been used
  qr_.SetCode(std::string(30, 'a'));
  qr_.SetSymbolEnabled(true);
  EXPECT_EQ(qr_.Count(), 3);
  EXPECT_EQ(qr_.EmodeR(), kModeByte);
  // Thirty lower-case letters need byte mode, so the capacity drops to 192 per symbol, three times
  // over.
  EXPECT_EQ(qr_.Capacity(), 3 * 192);
}

TEST_F(Component, OutOfRangeValuesAreIgnored) {
  struct Case {
    const char* name;
    std::function<void()> set;
    std::function<std::int32_t()> get;
  };
  const std::vector<Case> cases = {
      {"Angle 45", [&] { qr_.SetAngle(45); }, [&] { return qr_.Angle(); }},
      {"Count 0", [&] { qr_.SetCount(0); }, [&] { return qr_.Count(); }},
      {"Count 1025", [&] { qr_.SetCount(1025); }, [&] { return qr_.Count(); }},
      {"Column 0", [&] { qr_.SetColumn(0); }, [&] { return qr_.Column(); }},
      {"Version 41", [&] { qr_.SetVersion(41); }, [&] { return qr_.Version(); }},
      {"Eclevel 4", [&] { qr_.SetEclevel(4); }, [&] { return qr_.Eclevel(); }},
      {"Emode -2", [&] { qr_.SetEmode(-2); }, [&] { return qr_.Emode(); }},
      {"Masktype 8", [&] { qr_.SetMasktype(8); }, [&] { return qr_.Masktype(); }},
      {"Pxmag 11", [&] { qr_.SetPxmag(11); }, [&] { return qr_.Pxmag(); }},
      {"Numbering 4", [&] { qr_.SetNumbering(static_cast<TNumbering>(4)); },
       [&] { return static_cast<std::int32_t>(qr_.Numbering()); }},
      {"Mode 3", [&] { qr_.SetMode(static_cast<TQRMode>(3)); }, [&] { return static_cast<std::int32_t>(qr_.Mode()); }},
  };
  for (const Case& c : cases) {
    // Each rejected value must leave both the property and the redraw count unchanged:
    // out-of-range input is dropped, not clamped.
    const std::int32_t before = c.get();
    const int redrawsBefore = redraws_;
    c.set();
    EXPECT_EQ(c.get(), before) << c.name;
    EXPECT_EQ(redraws_, redrawsBefore) << c.name;
  }
}

TEST_F(Component, EmodeAndMasktypeAreReportedAsUsed) {
  qr_.SetMasktype(5);
  EXPECT_EQ(qr_.MasktypeR(), 5);
  // -1 returns to the automatic mask, and the next redraw reports the mask it chose through
  // MasktypeR.
  qr_.SetMasktype(-1);
  qr_.SetCode("HELLO");
  EXPECT_GE(qr_.MasktypeR(), 0);  // the automatic choice
  qr_.SetEmode(1);
  EXPECT_EQ(qr_.EmodeR(), 1);
  EXPECT_TRUE(qr_.SymbolDisped());
  qr_.SetEmode(0);  // letters in numeric mode
  // EmodeR still reports the requested numeric mode, even though "HELLO" cannot be drawn in it.
  EXPECT_FALSE(qr_.SymbolDisped());
  EXPECT_EQ(qr_.EmodeR(), 0);
}

TEST_F(Component, ModeRequestsAreAdjustedByTheSplit) {
  qr_.SetSymbolEnabled(false);
  qr_.SetCode("A");
  qr_.SetMode(TQRMode::qrConnect);
  // While symbols are off, SetMode(qrConnect) alone gives a count of 2. Enabling symbols redraws,
  // and the split settles on one single symbol.
  EXPECT_EQ(qr_.Count(), 2);
  qr_.SetSymbolEnabled(true);  // one byte makes one symbol
  EXPECT_EQ(qr_.Count(), 1);
  EXPECT_EQ(qr_.Mode(), TQRMode::qrSingle);

  qr_.SetCode(std::string(100, 'b'));
  qr_.SetCount(20);
  // Asking for 20 symbols for 100 bytes switches the mode to plus, and choosing single afterwards
  // resets the count to 1.
  EXPECT_EQ(qr_.Mode(), TQRMode::qrPlus);
  qr_.SetMode(TQRMode::qrSingle);
  EXPECT_EQ(qr_.Count(), 1);
}

TEST_F(Component, ConnectedSymbolsInRowsWithTheirNumbers) {
  const std::string text = "ABCDEFGHI";  // three pieces of three bytes
  qr_.SetSymbolEnabled(false);
  qr_.SetCode(text);
  qr_.SetSymbolSpaceUp(10);
  qr_.SetSymbolSpaceDown(10);
  qr_.SetCount(3);
  qr_.SetColumn(2);
  qr_.SetSymbolEnabled(true);
  ASSERT_TRUE(qr_.SymbolDisped());
  EXPECT_EQ(qr_.Mode(), TQRMode::qrConnect);
  // The parity is the XOR of all nine bytes and is shared by every symbol of the connected set.
  EXPECT_EQ(qr_.Parity(), 'A' ^ 'B' ^ 'C' ^ 'D' ^ 'E' ^ 'F' ^ 'G' ^ 'H' ^ 'I');
  EXPECT_TRUE(qr_.CommentUp().empty());  // the numbers are not left behind

  const std::int32_t w = qr_.SymbolWidth();  // 29
  const std::int32_t cellHeight = qr_.SymbolHeightS();
  // A cell is one symbol plus SymbolSpaceUp and SymbolSpaceDown: 29 + 10 + 10 = 49 pixels. Three
  // symbols in two columns need two rows.
  ASSERT_EQ(cellHeight, w + 20);
  const Pixels picture = Picture();
  ASSERT_EQ(picture.width, 2 * w);
  ASSERT_EQ(picture.height, 2 * cellHeight);

  // Symbols fill rows left to right: symbol 1 at (0, 0), 2 at (w, 0) and 3 at (0, cellHeight).
  const std::int32_t cells[3][2] = {{0, 0}, {w, 0}, {0, cellHeight}};
  for (std::int32_t k = 1; k <= 3; ++k) {
    const auto [left, top] = std::pair(cells[k - 1][0], cells[k - 1][1]);
    const TSymbolPosition position{TQRMode::qrConnect, k, 3, static_cast<std::uint32_t>(qr_.Parity())};
    EXPECT_EQ(Region(picture, left, top + 10, w, w),
              SymbolPixels(text.substr(static_cast<std::size_t>(3 * (k - 1)), 3), {}, position, 1))
        << "symbol " << k;
    // Its number at the top of the cell and at the bottom, on the left.
    platform::MemoryBitmap number(w, 10, qr_.ComFont());
    // The number is drawn alone on a w × 10 bitmap in the component's font, and only its top 8
    // rows are compared. They are matched at the cell's top and two pixels below the symbol.
    number.TextOut(0, 0, std::to_string(k), platform::kWhite);
    EXPECT_EQ(Region(picture, left, top, w, 8), Region(Snapshot(number), 0, 0, w, 8)) << "number above " << k;
    EXPECT_EQ(Region(picture, left, top + 10 + w + 2, w, 8), Region(Snapshot(number), 0, 0, w, 8))
        << "number below " << k;
  }
  // The fourth cell stays background.
  const Pixels empty = Region(picture, w, cellHeight, w, cellHeight);
  // FirstNonWhite gives (-1, -1) when the region holds no non-white pixel.
  EXPECT_EQ(FirstNonWhite(empty), std::make_pair(-1, -1));
}

TEST_F(Component, LayoutSizes) {
  qr_.SetSymbolEnabled(false);
  qr_.SetCode("ABCDEFGHIJ");
  qr_.SetPxmag(2);
  qr_.SetSymbolSpaceLeft(3);
  qr_.SetSymbolSpaceRight(4);
  qr_.SetSymbolSpaceUp(5);
  qr_.SetSymbolSpaceDown(6);
  qr_.SetCount(5);
  qr_.SetColumn(2);
  // At Pxmag 2 the 4-module quiet zone is 8 pixels, so a 21-module version-1 symbol is (21 + 8) ×
  // 2 = 58 pixels.
  EXPECT_EQ(qr_.QuietZone(), 8);
  EXPECT_EQ(qr_.SymbolWidth(), (21 + 8) * 2);
  // The spaces widen the cell: 58 + 3 + 4 = 65 across and 58 + 5 + 6 = 69 down.
  EXPECT_EQ(qr_.SymbolWidthS(), 58 + 7);
  EXPECT_EQ(qr_.SymbolHeightS(), 58 + 11);
  EXPECT_EQ(qr_.SymbolWidthA(), 2 * qr_.SymbolWidthS());
  // Five symbols in two columns need three rows, so the layout is 2 × 65 wide and 3 × 69 high.
  EXPECT_EQ(qr_.SymbolHeightA(), 3 * qr_.SymbolHeightS());
  qr_.SetSymbolLeft(7);
  qr_.SetSymbolTop(9);
  qr_.SetSymbolEnabled(true);
  // SymbolLeft and SymbolTop offset the whole layout: 7 + 130 = 137 wide and 9 + 207 = 216 high.
  EXPECT_EQ(qr_.Width(), 7 + 2 * qr_.SymbolWidthS());
  EXPECT_EQ(qr_.Height(), 9 + 3 * qr_.SymbolHeightS());
}

TEST_F(Component, MatchTransparentAndPictureKindStayConsistent) {
  qr_.SetTransparent(true);
  // Transparent and Match exclude each other: turning one on turns the other off.
  EXPECT_FALSE(qr_.Match());
  EXPECT_EQ(qr_.SymbolPicture(), TPictures::picBMP);
  qr_.SetMatch(true);
  EXPECT_FALSE(qr_.Transparent());
  qr_.SetSymbolPicture(TPictures::picEMF);
  EXPECT_EQ(qr_.SymbolPicture(), TPictures::picEMF);
  qr_.SetMatch(false);
  // EMF is kept only while Match is on. Turning Match off falls back to BMP, and WMF is then
  // refused without a redraw.
  EXPECT_EQ(qr_.SymbolPicture(), TPictures::picBMP);
  const int before = redraws_;
  qr_.SetSymbolPicture(TPictures::picWMF);
  EXPECT_EQ(qr_.SymbolPicture(), TPictures::picBMP);
  EXPECT_EQ(redraws_, before);
}

TEST_F(Component, TransparentSymbolsAreDrawnOverThePicture) {
  qr_.SetSymbolColor(platform::RgbColor(0, 0, 255));
  qr_.SetCode("over");
  const Pixels first = Picture();
  // The red back colour is set after Transparent, so any red pixel found below would mean the
  // background was painted.
  qr_.SetTransparent(true);
  qr_.SetBackColor(platform::RgbColor(255, 0, 0));
  qr_.SetCode("again");
  const Pixels second = Picture();
  const Pixels expected = SymbolPixels("again", {}, {}, 1);
  ASSERT_EQ(second.width, first.width);
  for (std::int32_t y = 0; y < second.height; ++y) {
    for (std::int32_t x = 0; x < second.width; ++x) {
      // Dark modules in the symbol colour; elsewhere what was there before, never the back colour.
      const bool dark = expected.At(x, y) == PixelOf(platform::kBlack);
      ASSERT_EQ(second.At(x, y), dark ? PixelOf(platform::RgbColor(0, 0, 255)) : first.At(x, y)) << x << "," << y;
    }
  }
}

TEST_F(Component, EventsAroundACodeChange) {
  std::vector<std::string> seen;
  qr_.OnChangeCode = [&](TQRCode& sender, bool watch) {
    seen.push_back("change " + sender.Code() + (watch ? " watch" : ""));
  };
  qr_.OnPaintSymbol = [&](TQRCode&, bool) { seen.emplace_back("paint"); };
  qr_.OnPaintedSymbol = [&](TQRCode& sender, bool) {
    seen.push_back(sender.SymbolDisped() ? "painted" : "not painted");
  };
  qr_.OnChangedCode = [&](TQRCode& sender, bool) { seen.push_back("changed " + sender.Code()); };
  qr_.SetCode("one");
  qr_.SetCode("two");
  // OnChangeCode runs before the redraw and sees the old code, which is empty the first time.
  // OnChangedCode runs after OnPaintedSymbol and sees the new code.
  EXPECT_EQ(seen, (std::vector<std::string>{"change ", "paint", "painted", "changed one", "change one", "paint",
                                            "painted", "changed two"}));

  // A redraw that raises ends the change before OnChangedCode.
  seen.clear();
  qr_.OnPaintSymbol = [](TQRCode&, bool) { throw std::runtime_error("host failed"); };
  EXPECT_THROW(qr_.SetCode("three"), std::runtime_error);
  // Only the change event ran. The throwing paint handler ended the cycle before the painted and
  // changed events, and the symbol counts as not displayed.
  EXPECT_EQ(seen, (std::vector<std::string>{"change two"}));
  EXPECT_FALSE(qr_.SymbolDisped());

  // With symbols off neither code event is called, nor does anything draw.
  seen.clear();
  qr_.OnPaintSymbol = nullptr;
  qr_.SetSymbolEnabled(false);
  qr_.SetCode("four");
  EXPECT_TRUE(seen.empty());
  qr_.SetSymbolEnabled(true);
  // Re-enabling symbols redraws the code set while they were off, which calls OnPaintedSymbol but
  // neither code event.
  EXPECT_EQ(seen, (std::vector<std::string>{"painted"}));
}

TEST_F(Component, MalformedEscapesTurnEscapesOff) {
  qr_.SetCode("~1F~");
  // "~1F~" is one escaped byte, so the length is 1 and escapes stay on.
  EXPECT_EQ(qr_.Len(), 1);
  EXPECT_TRUE(qr_.Binary());
  qr_.SetCode("~G1~");
  // A malformed escape turns both BinaryOperation and Binary off, and the text counts literally:
  // four characters.
  EXPECT_FALSE(qr_.BinaryOperation());
  EXPECT_FALSE(qr_.Binary());
  EXPECT_EQ(qr_.Len(), 4);
  qr_.SetCode("~41~");  // stays literal until the host turns escapes on again
  EXPECT_EQ(qr_.Len(), 4);
  qr_.SetBinaryOperation(true);
  // Turning escapes on re-reads the current code, so "~41~" becomes one byte and draws the same
  // symbol as "A".
  EXPECT_EQ(qr_.Len(), 1);
  EXPECT_EQ(Picture(), SymbolPixels("A", {}, {}, 1));
}

TEST_F(Component, ClipboardWatchLoadsChangedTextWithWatchSet) {
  std::vector<std::pair<std::string, bool>> changes;
  qr_.OnChangedCode = [&](TQRCode& sender, bool watch) { changes.emplace_back(sender.Code(), watch); };
  clipboard_.PutText("before");
  qr_.SetClipWatch(true);
  EXPECT_EQ(clipboard_.Watchers(), 1u);
  EXPECT_TRUE(qr_.Code().empty());  // turning the watch on loads nothing

  clipboard_.PutText("from another program");
  // By the time PutText returns, the watch has loaded the text with watch set. PasteFromClipboard
  // then loads the same text with watch false.
  EXPECT_EQ(qr_.Code(), "from another program");
  qr_.PasteFromClipboard();
  EXPECT_EQ(changes, (std::vector<std::pair<std::string, bool>>{{"from another program", true},
                                                                {"from another program", false}}));

  // Turning it on again while on is no new registration and swallows nothing.
  qr_.SetClipWatch(true);
  clipboard_.PutText("next");
  EXPECT_EQ(qr_.Code(), "next");

  qr_.SetClipWatch(false);
  EXPECT_EQ(clipboard_.Watchers(), 0u);
  clipboard_.PutText("ignored");
  // With the watch off, PutText no longer reaches the component, so the code stays "next".
  EXPECT_EQ(qr_.Code(), "next");
}

TEST_F(Component, ErrorsInClipboardNotificationsGoToTheHandler) {
  std::vector<std::string> reported;
  qr_.OnClipboardException = [&](const std::exception& error) { reported.emplace_back(error.what()); };
  qr_.OnChangedCode = [](TQRCode&, bool) { throw std::runtime_error("host failed"); };
  qr_.SetClipWatch(true);
  // The exception from OnChangedCode is caught inside the notification and handed to
  // OnClipboardException with its message, so PutText itself does not throw.
  EXPECT_NO_THROW(clipboard_.PutText("text"));
  EXPECT_EQ(reported, std::vector<std::string>{"host failed"});
  // The watch flag does not stay set after the failure.
  qr_.OnChangedCode = [](TQRCode&, bool watch) { EXPECT_FALSE(watch); };
  // The handler asserts that this change by hand reports watch false.
  qr_.SetCode("by hand");
}

TEST_F(Component, DestructionLeavesTheWatch) {
  {
    TQRCode watching(platform::PortableGraphics(), &clipboard_);
    watching.SetClipWatch(true);
    EXPECT_EQ(clipboard_.Watchers(), 1u);
  }
  // Destroying the component removes its registration, so later clipboard changes reach no
  // destroyed component.
  EXPECT_EQ(clipboard_.Watchers(), 0u);
  EXPECT_NO_THROW(clipboard_.PutText("after"));
}

TEST_F(Component, CopyPutsThePictureInTheFormAskedFor) {
  using Format = platform::RecordingClipboard::ClipFormat;
  qr_.SetCode("copy");
  qr_.CopyToClipboard();
  EXPECT_EQ(clipboard_.Format(), Format::Bitmap);
  // A bitmap copy carries exactly the pixels of the current picture.
  EXPECT_EQ(clipboard_.BitmapPixels(), Picture().pixels);

  qr_.SetSymbolPicture(TPictures::picEMF);
  qr_.CopyToClipboard();
  EXPECT_EQ(clipboard_.Format(), Format::EnhancedMetafile);
  EXPECT_EQ(clipboard_.PictureSize(), (platform::Size{30, 30}));

  qr_.SetSymbolPicture(TPictures::picWMF);
  qr_.CopyToClipboard();
  EXPECT_EQ(clipboard_.Format(), Format::MetafilePicture);

  // A failed redraw: the picture goes as what it holds, the empty bitmap.
  qr_.SetCode(std::string(100, 'x'));
  ASSERT_FALSE(qr_.SymbolDisped());
  qr_.CopyToClipboard();
  EXPECT_EQ(clipboard_.Format(), Format::Bitmap);
}

TEST(ComponentWithoutClipboard, CopyPasteAndWatchDoNothing) {
  TQRCode qr(platform::PortableGraphics(), nullptr);
  qr.SetCode("text");
  EXPECT_NO_THROW(qr.CopyToClipboard());
  EXPECT_NO_THROW(qr.PasteFromClipboard());
  qr.SetClipWatch(true);
  // Without a clipboard the watch flag is still stored and reported, but nothing changes the code.
  EXPECT_TRUE(qr.ClipWatch());
  EXPECT_EQ(qr.Code(), "text");
}

}  // namespace
}  // namespace pavix::qr
