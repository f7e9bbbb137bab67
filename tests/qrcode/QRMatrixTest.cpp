/*
 * Tests the QR module matrix. PlaceFunctionPatterns marks the function cells of a TModuleMatrix
 * for a given TVersionInfo: finders, separators, timing, alignment, format and version areas.
 * PlaceData then writes a codeword sequence into the cells left free. FormatBits and VersionBits
 * give the 15- and 18-bit words that an encoded symbol carries. Every test calls
 * PlaceFunctionPatterns before PlaceData, and one matrix is reused across versions and cases, so
 * the expected counts depend on PlaceFunctionPatterns re-sizing and clearing it. The last test
 * encodes whole symbols with TQRSymbolEncoder and reads both format copies and both version copies
 * back from the grid.
 */
#include "QRMatrix.h"

#include <gtest/gtest.h>

#include <vector>

#include "QRSymbolEncoder.h"

namespace pavix::qr {
namespace {

// Scans the whole Modules() × Modules() grid and counts the cells no function pattern claimed;
// these are the cells open to codeword bits and remainder bits.
std::int32_t FreeCells(const TModuleMatrix& m) {
  std::int32_t free = 0;
  for (std::int32_t r = 0; r < m.Modules(); ++r) {
    for (std::int32_t c = 0; c < m.Modules(); ++c) free += m.IsFunction(r, c) ? 0 : 1;
  }
  return free;
}

// Every version's function patterns leave exactly the cells its codewords
// and remainder bits need: finders, separators, timing, the alignment
// patterns not on finders, format and (from version 7) version areas.
TEST(FunctionPatterns, LeaveRoomForExactlyTheCodewords) {
  TModuleMatrix m;
  for (std::int32_t version = kMinVersion; version <= kMaxVersion; ++version) {
    const TVersionInfo& info = VersionInfo(version);
    PlaceFunctionPatterns(m, info);
    // For example, version 1 must leave 208 free cells: 26 codewords × 8 bits with no remainder
    // bits.
    EXPECT_EQ(FreeCells(m), info.totalCodewords * 8 + info.remainderBits) << "version " << version;
  }
}

TEST(FunctionPatterns, FindersAlignmentAndTiming) {
  TModuleMatrix m;
  PlaceFunctionPatterns(m, VersionInfo(8));
  // Version 8 is 49 modules wide, the figure VersionInfo(8).modules reports.
  const std::int32_t n = 49;
  // Finder rings: dark, light, dark core; separator light.
  for (const auto& [row, column] : {std::pair{0, 0}, std::pair{0, n - 7}, std::pair{n - 7, 0}}) {
    EXPECT_TRUE(m.IsDark(row, column));
    EXPECT_FALSE(m.IsDark(row + 1, column + 1));
    EXPECT_TRUE(m.IsDark(row + 3, column + 3));
  }
  // (7, 7) is the corner of the top-left separator, which is light.
  EXPECT_FALSE(m.IsDark(7, 7));
  // (7, n − 8) is the top-right separator's corner; it must be marked as function even though it
  // is light.
  EXPECT_TRUE(m.IsFunction(7, n - 8));
  // Six alignment patterns: the three centres on finders are left out.
  for (const auto& [row, column] : {std::pair{6, 24}, std::pair{24, 6}, std::pair{24, 24}, std::pair{24, 42},
                                    std::pair{42, 24}, std::pair{42, 42}}) {
    EXPECT_TRUE(m.IsDark(row, column) && m.IsFunction(row, column));
    EXPECT_FALSE(m.IsDark(row + 1, column - 1));
    EXPECT_TRUE(m.IsDark(row + 2, column + 2));
  }
  // (8, 40) lies inside the 5 × 5 square a pattern at (6, 42) would cover. It is also one column
  // short of the top-right format strip, which starts at n − 8 = 41, so it must stay free.
  EXPECT_FALSE(m.IsFunction(8, 40)) << "no alignment pattern at (6, 42)";
  EXPECT_FALSE(m.IsFunction(40, 8)) << "no alignment pattern at (42, 6)";
  // The timing row and column run between the separators, from 8 to n − 9 = 40, dark on even
  // indices. Where they cross the alignment patterns at (6, 24) and (24, 6), the even centre is
  // dark as well.
  for (std::int32_t i = 8; i <= n - 9; ++i) {
    EXPECT_EQ(m.IsDark(6, i), i % 2 == 0);
    EXPECT_EQ(m.IsDark(i, 6), i % 2 == 0);
  }
}

TEST(FunctionPatterns, VersionSevenIsTheFirstWithVersionInformation) {
  TModuleMatrix m;
  PlaceFunctionPatterns(m, VersionInfo(6));
  // The version areas are 6 × 3 blocks that start at offset n − 11. Version 6 has none, so (0, n −
  // 11) stays free; placing version 7 on the same matrix claims it.
  EXPECT_FALSE(m.IsFunction(0, m.Modules() - 11));
  EXPECT_FALSE(m.IsFunction(m.Modules() - 11, 0));
  PlaceFunctionPatterns(m, VersionInfo(7));
  EXPECT_TRUE(m.IsFunction(0, m.Modules() - 11));
  EXPECT_TRUE(m.IsFunction(m.Modules() - 11, 0));
}

TEST(PlaceData, ZigzagFromTheBottomRightCorner) {
  // Where bit k of the sequence lands in a version-1 symbol.
  struct Case {
    std::size_t bit;
    std::int32_t row;
    std::int32_t column;
  };
  // Bits 0 to 23 fill 12 rows (20 down to 9) × 2 columns. Version 1 has 208 free cells, so bit 207
  // is the last one.
  const Case cases[] = {
      {0, 20, 20},  {1, 20, 19}, {2, 19, 20},  {23, 9, 19},  // up the first two columns to the format area
      {24, 9, 18},  {25, 9, 17}, {26, 10, 18},               // then down the next two
      {207, 12, 0},                                          // the last cell, above the bottom-left finder
  };
  TModuleMatrix m;
  for (const Case& c : cases) {
    // Placed again for every case so that the previous case's data flags are gone; the check that
    // exactly one kData cell exists depends on this.
    PlaceFunctionPatterns(m, VersionInfo(1));
    std::vector<std::uint8_t> sequence(26, 0);
    // Sets only bit k, numbered MSB first within byte k / 8; for example, bit 23 is byte 2 with
    // mask 0x01.
    sequence[c.bit / 8] = static_cast<std::uint8_t>(0x80 >> (c.bit % 8));
    PlaceData(m, sequence);
    SCOPED_TRACE(c.bit);
    // kData is set only where a 1 bit was written, so the single set bit gives exactly one flagged
    // cell.
    EXPECT_EQ(m.Flags(c.row, c.column) & TModuleMatrix::kData, TModuleMatrix::kData);
    std::int32_t placed = 0;
    for (std::int32_t r = 0; r < 21; ++r) {
      for (std::int32_t col = 0; col < 21; ++col) placed += (m.Flags(r, col) & TModuleMatrix::kData) ? 1 : 0;
    }
    EXPECT_EQ(placed, 1);
  }
}

TEST(PlaceData, VerticalTimingColumnIsSkippedAndRemainderCellsStayEmpty) {
  TModuleMatrix m;
  const TVersionInfo& v2 = VersionInfo(2);
  PlaceFunctionPatterns(m, v2);
  // Every bit is 1, so every data cell gets kData. The non-function cells without it are the
  // remainder cells, 7 of them for version 2. The timing column is never written.
  PlaceData(m, std::vector<std::uint8_t>(v2.totalCodewords, 0xFF));
  std::int32_t empty = 0;
  for (std::int32_t r = 0; r < 25; ++r) {
    for (std::int32_t c = 0; c < 25; ++c) {
      if (!m.IsFunction(r, c) && !(m.Flags(r, c) & TModuleMatrix::kData)) ++empty;
    }
  }
  EXPECT_EQ(empty, 7);
}

TEST(FormatBits, StandardCodes) {
  struct Case {
    std::int32_t eclevel;
    std::int32_t mask;
    std::uint32_t bits;
  };
  const Case cases[] = {
      {0, 0, 0b111011111000100}, {0, 7, 0b110100101110110}, {1, 0, 0b101010000010010}, {1, 5, 0b100000011001110},
      {2, 3, 0b011101000000110}, {2, 6, 0b010111011011010}, {3, 0, 0b001011010001001}, {3, 7, 0b000100000111011},
  };
  // FormatBits(eclevel, mask) returns the 15-bit word; each case pairs a level and mask with its
  // expected word.
  for (const Case& c : cases) EXPECT_EQ(FormatBits(c.eclevel, c.mask), c.bits) << c.eclevel << "/" << c.mask;
}

TEST(VersionBits, StandardCodesFromVersionSeven) {
  EXPECT_EQ(VersionBits(7), 0x07C94u);
  EXPECT_EQ(VersionBits(8), 0x085BCu);
  EXPECT_EQ(VersionBits(40), 0x28C69u);
  // Versions below 7 carry no version information, so VersionBits throws.
  EXPECT_THROW(VersionBits(6), std::out_of_range);
}

// Reads the two copies of format information and version information back
// out of an encoded symbol.
TEST(Symbol, FormatAndVersionInformationAndTheDarkModule) {
  TQRSymbolEncoder encoder;
  for (std::int32_t version : {1, 6, 7, 8, 21, 40}) {
    // Masks 0, 3 and 6; version % 4 also varies the level, giving levels 1, 2, 3, 0, 1, 0 across
    // the versions.
    for (std::int32_t mask = 0; mask < 8; mask += 3) {
      std::int32_t emodeR = kModeNone;
      ASSERT_TRUE(encoder.Encode("PAVIX", {.version = version, .eclevel = version % 4, .masktype = mask}, {}, emodeR));
      const TModuleMatrix& m = encoder.Matrix();
      const std::int32_t n = m.Modules();
      SCOPED_TRACE(testing::Message() << "version " << version << " mask " << mask);
      // (n − 8, 8) is the dark module, which is dark under every mask.
      EXPECT_TRUE(m.IsDark(n - 8, 8));
      std::uint32_t nearTopLeft = 0;
      std::uint32_t split = 0;
      // The first copy reads bits 0 to 7 down column 8 over rows 0–5, 7 and 8, skipping timing row
      // 6, then bits 8 to 14 leftward along row 8, skipping column 6. The second copy reads bits 0
      // to 7 from (8, n − 1) leftward, then bits 8 to 14 down column 8 from row n − 7. Bit i is
      // shifted to position i, LSB first.
      const std::int32_t rowsA[] = {0, 1, 2, 3, 4, 5, 7, 8};
      for (std::int32_t i = 0; i < 8; ++i) {
        nearTopLeft |= static_cast<std::uint32_t>(m.IsDark(rowsA[i], 8)) << i;
        split |= static_cast<std::uint32_t>(m.IsDark(8, n - 1 - i)) << i;
      }
      const std::int32_t columnsB[] = {7, 5, 4, 3, 2, 1, 0};
      for (std::int32_t i = 0; i < 7; ++i) {
        nearTopLeft |= static_cast<std::uint32_t>(m.IsDark(8, columnsB[i])) << (8 + i);
        split |= static_cast<std::uint32_t>(m.IsDark(n - 7 + i, 8)) << (8 + i);
      }
      EXPECT_EQ(nearTopLeft, FormatBits(version % 4, mask));
      EXPECT_EQ(split, FormatBits(version % 4, mask));
      if (version < 7) continue;
      std::uint32_t bottomLeft = 0;
      std::uint32_t topRight = 0;
      // Bit i sits at offset (i / 3, i % 3) in the bottom-left block and transposed in the
      // top-right block; for example, bit 4 is at (n − 10, 1) and (1, n − 10).
      for (std::int32_t i = 0; i < 18; ++i) {
        bottomLeft |= static_cast<std::uint32_t>(m.IsDark(n - 11 + i % 3, i / 3)) << i;
        topRight |= static_cast<std::uint32_t>(m.IsDark(i / 3, n - 11 + i % 3)) << i;
      }
      EXPECT_EQ(bottomLeft, VersionBits(version));
      EXPECT_EQ(topRight, VersionBits(version));
    }
  }
}

}  // namespace
}  // namespace pavix::qr
