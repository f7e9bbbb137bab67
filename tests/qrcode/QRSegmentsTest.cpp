/*
 * Tests how text is split into QR encoding segments. ClassifyChar gives the mode of the character
 * at a position, and KanjiValue maps a byte pair to its 13-bit value or −1. SegmentBits sizes a
 * segment's bit stream from its mode, count and version. NextSegment uses these to choose the
 * length and mode of the next segment at the version it is given. With usejis false, every byte is
 * 8-bit.
 */
#include "QRSegments.h"

#include <gtest/gtest.h>

namespace pavix::qr {
namespace {

TEST(ClassifyChar, ClassesWithUsejis) {
  struct Case {
    std::string text;
    std::int32_t mode;  // of the first character
  };
  // With usejis set, digits are numeric, and uppercase letters, space and ':' are alphanumeric. A
  // lead byte counts as kanji only if it has a valid trail whose value fits 13 bits; everything
  // else is 8-bit.
  const Case cases[] = {
      {"0", kModeNumeric},      {"9", kModeNumeric},      {"Z", kModeAlphanumeric}, {" ", kModeAlphanumeric},
      {":", kModeAlphanumeric}, {"a", kModeByte},         {"\r", kModeByte},        {"#", kModeByte},
      {"\x80", kModeByte},      {"\xA0", kModeByte},      {"\xDF", kModeByte},      {"\x88\x9F", kModeKanji},
      {"\x88\x40", kModeKanji}, {"\xEB\xBF", kModeKanji},  // the last value that fits 13 bits
      {"\x88\x7F", kModeByte},                             // 0x7F is no trail byte
      {"\x88", kModeByte},                                 // a lead byte at the end stands alone
      {"\xEC\x40", kModeByte},                             // beyond the kanji lead ranges
      {"\xEB\xC0", kModeByte},                             // would need a fourteenth bit
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.text));
    EXPECT_EQ(ClassifyChar(c.text, 0, true), c.mode);
    EXPECT_EQ(ClassifyChar(c.text, 0, false), kModeByte);
  }
  // A position at or past the end gives kModeNone.
  EXPECT_EQ(ClassifyChar("A", 1, true), kModeNone);
  EXPECT_EQ(ClassifyChar("", 0, false), kModeNone);
}

TEST(KanjiValue, StandardExamplesAndRanges) {
  // The expected values follow the standard's mapping: 0x935F − 0x8140 = 0x121F, and 0x12 × 0xC0 +
  // 0x1F = 0x0D9F. For leads from 0xE0, the base is 0xC140.
  EXPECT_EQ(KanjiValue(0x93, 0x5F), 0x0D9F);  // the standard's two examples
  EXPECT_EQ(KanjiValue(0xE4, 0xAA), 0x1AAA);
  EXPECT_EQ(KanjiValue(0x81, 0x40), 0);
  EXPECT_EQ(KanjiValue(0x9F, 0xFC), 0x173C);
  EXPECT_EQ(KanjiValue(0xE0, 0x40), 0x1740);
  EXPECT_EQ(KanjiValue(0xEB, 0xBF), 0x1FFF);
  // Rejected pairs: a lead outside 0x81–0x9F and 0xE0–0xEB, a trail outside 0x40–0xFC, and a value
  // past 0x1FFF.
  EXPECT_EQ(KanjiValue(0xEB, 0xC0), -1);
  EXPECT_EQ(KanjiValue(0xA0, 0x40), -1);
  EXPECT_EQ(KanjiValue(0x81, 0xFD), -1);
  EXPECT_EQ(KanjiValue(0x81, 0x3F), -1);
}

TEST(SegmentBits, IndicatorCountAndData) {
  struct Case {
    std::int32_t mode;
    std::int32_t count;
    std::int32_t version;
    std::int32_t bits;
  };
  // Each total is a 4-bit mode indicator, plus the count width for the version, plus the data.
  // Eight digits cost 10 + 10 + 7 = 27 bits; 11 alphanumerics cost 5 × 11 + 6 = 61. Bytes cost 8
  // bits each and kanji 13. The byte count field widens from 8 to 16 bits at version 10.
  const Case cases[] = {
      {kModeNumeric, 8, 1, 4 + 10 + 27},      {kModeNumeric, 3, 1, 4 + 10 + 10},
      {kModeNumeric, 4, 10, 4 + 12 + 14},     {kModeNumeric, 0, 27, 4 + 14},
      {kModeAlphanumeric, 11, 1, 4 + 9 + 61}, {kModeAlphanumeric, 2, 26, 4 + 11 + 11},
      {kModeAlphanumeric, 1, 40, 4 + 13 + 6}, {kModeByte, 192, 8, 4 + 8 + 1536},
      {kModeByte, 1, 9, 4 + 8 + 8},           {kModeByte, 1, 10, 4 + 16 + 8},
      {kModeKanji, 4, 1, 4 + 8 + 26},         {kModeKanji, 4, 27, 4 + 12 + 26},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "mode " << c.mode << " count " << c.count << " version " << c.version);
    EXPECT_EQ(SegmentBits(c.mode, c.count, c.version), c.bits);
  }
}

TEST(NextSegment, ChoosesTheShorterStream) {
  struct Case {
    const char* what;
    std::string text;
    bool usejis;
    std::size_t length;
    std::int32_t mode;
  };
  // A short digit run inside alphanumerics stays in the segment, while a long one ends it, so "A"
  // followed by 20 digits yields just "A". A kanji segment never absorbs, or is absorbed by, a
  // neighbour.
  const Case cases[] = {
      {"eight digits", "01234567", true, 8, kModeNumeric},
      {"digits inside alphanumerics cost less kept in", "AB12", true, 4, kModeAlphanumeric},
      {"a run that resumes the segment counts its restart", "A1234567B", true, 9, kModeAlphanumeric},
      {"a long digit run is split off", "A12345678901234567890", true, 1, kModeAlphanumeric},
      {"a wider run is taken in when equal", "123a", true, 4, kModeByte},
      {"a wider run stays apart when shorter", "12345a", true, 5, kModeNumeric},
      {"only the run is taken into the wider mode", "123a45678", true, 4, kModeByte},
      {"kanji never merges",
       "\x88\x9F"
       "A",
       true, 2, kModeKanji},
      {"nor does what precedes it", "A\x88\x9F", true, 1, kModeAlphanumeric},
      {"a lone lead byte at the end is a byte", "A\x88", true, 2, kModeByte},
      {"CR LF is 8-bit", "a\r\n", true, 3, kModeByte},
      {"without Usejis everything is one 8-bit segment", "0123 ABC\r\n\x88\x9F", false, 12, kModeByte},
      {"nothing left", "", true, 0, kModeNone},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const TSegment segment = NextSegment(c.text, c.usejis, 1);
    EXPECT_EQ(segment.length, c.length);
    // An empty result carries no meaningful mode, so the mode is compared only when something was
    // taken.
    if (c.length > 0) {
      EXPECT_EQ(segment.mode, c.mode);
    }
  }
}

}  // namespace
}  // namespace pavix::qr
