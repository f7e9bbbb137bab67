#include "QRMask.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <string>

#include "QRSymbolEncoder.h"

namespace pavix::qr {
namespace {

constexpr std::int32_t kSide = 21;

// A 21 × 21 fixture with no function cells: '1' dark, '0' light per cell.
TModuleMatrix Uniform(bool dark) {
  TModuleMatrix m;
  m.Clear(kSide);
  for (std::int32_t r = 0; r < kSide; ++r) {
    for (std::int32_t c = 0; c < kSide; ++c) m.SetFlags(r, c, dark ? TModuleMatrix::kDark : 0);
  }
  return m;
}

TModuleMatrix Checkerboard() {
  TModuleMatrix m = Uniform(false);
  for (std::int32_t r = 0; r < kSide; ++r) {
    for (std::int32_t c = 0; c < kSide; ++c) m.SetFlags(r, c, (r + c) % 2 == 0 ? TModuleMatrix::kDark : 0);
  }
  return m;
}

// Line 10, as a row or as a column, replaced by `cells`.
void SetLine(TModuleMatrix& m, const std::string& cells, bool column) {
  for (std::int32_t k = 0; k < kSide; ++k) {
    const std::uint8_t flags = cells[static_cast<std::size_t>(k)] == '1' ? TModuleMatrix::kDark : 0;
    if (column) {
      m.SetFlags(k, 10, flags);
    } else {
      m.SetFlags(10, k, flags);
    }
  }
}

TEST(ApplyMask, ConditionsInvertOnlyFreeCells) {
  struct Case {
    std::int32_t mask;
    std::int32_t row;
    std::int32_t column;
    bool inverted;
  };
  const Case cases[] = {
      {0, 0, 0, true}, {0, 1, 2, false}, {1, 2, 5, true}, {1, 3, 0, false}, {2, 5, 3, true}, {2, 3, 5, false},
      {3, 1, 2, true}, {3, 2, 2, false}, {4, 2, 3, true}, {4, 1, 3, false}, {5, 2, 3, true}, {5, 1, 1, false},
      {6, 1, 2, true}, {6, 1, 5, false}, {7, 2, 4, true}, {7, 2, 2, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "mask " << c.mask << " at " << c.row << "," << c.column);
    TModuleMatrix m = Uniform(false);
    m.SetFlags(0, 20, TModuleMatrix::kData);       // data 1: dark unless inverted
    m.SetFlags(20, 20, TModuleMatrix::kFunction);  // never touched
    ApplyMask(m, c.mask);
    EXPECT_EQ(m.IsDark(c.row, c.column), c.inverted);
    EXPECT_FALSE(m.IsDark(20, 20));
    EXPECT_EQ(m.Flags(0, 20) & TModuleMatrix::kData, TModuleMatrix::kData);
  }
  TModuleMatrix m = Uniform(false);
  m.SetFlags(0, 1, TModuleMatrix::kData);
  ApplyMask(m, 0);  // (0 + 1) mod 2 is 1: not inverted, so the data bit shows
  EXPECT_TRUE(m.IsDark(0, 1));
}

TEST(MaskPenalty, RunsOfFiveOrMore) {
  // A checkerboard has no runs; one line replaced scores only its own runs.
  struct Case {
    const char* line;
    std::int32_t penalty;
  };
  const Case cases[] = {
      {"101010101010101010101", 0}, {"111110101010101010101", 3},  {"111111010101010101010", 4},
      {"000001111101010101010", 6}, {"101011111111111111111", 15}, {"000000000000000000000", 19},
  };
  for (const bool column : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(column ? "column " : "row ") + c.line);
      TModuleMatrix m = Checkerboard();
      SetLine(m, c.line, column);
      EXPECT_EQ(PenaltyRuns(m), c.penalty);
    }
  }
}

TEST(MaskPenalty, OnlyTheExactSevenCellFinderPattern) {
  // One line on an all-light matrix: no column can match crosswise.
  struct Case {
    const char* what;
    const char* line;
    std::int32_t matches;
  };
  const Case cases[] = {
      {"at the start, light after", "101110100000000000000", 1},
      {"at the end", "000000000000001011101", 1},
      {"dark before", "110111010000000000000", 0},
      {"dark after", "101110110000000000000", 0},
      {"light on both sides", "000010111010000000000", 1},
      {"two sharing a module", "101110101110100000000", 2},
      {"twice as wide", "110011111100110000000", 0},
  };
  for (const bool column : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(column ? "column: " : "row: ") + c.what);
      TModuleMatrix m = Uniform(false);
      SetLine(m, c.line, column);
      EXPECT_EQ(PenaltyFinderLike(m), 40 * c.matches);
    }
  }
}

TEST(MaskPenalty, BlocksAndBalance) {
  TModuleMatrix block = Checkerboard();
  for (std::int32_t r = 0; r < 3; ++r) {
    for (std::int32_t c = 0; c < 3; ++c) block.SetFlags(r, c, TModuleMatrix::kDark);
  }
  EXPECT_EQ(PenaltyBlocks(block), 4 * 3);
  EXPECT_EQ(PenaltyBlocks(Checkerboard()), 0);

  // The dark share is cut to a whole per cent before it is compared.
  struct Case {
    std::int32_t dark;
    std::int32_t penalty;
  };
  for (const Case c :
       {Case{0, 100}, Case{197, 10}, Case{199, 10}, Case{221, 0}, Case{242, 0}, Case{243, 10}, Case{441, 100}}) {
    TModuleMatrix m = Uniform(false);
    for (std::int32_t i = 0; i < c.dark; ++i) m.SetFlags(i / kSide, i % kSide, TModuleMatrix::kDark);
    EXPECT_EQ(PenaltyBalance(m), c.penalty) << c.dark << " dark cells";
  }
}

TEST(MaskPenalty, SumsTheFourRules) {
  // All light: 42 lines of 21 cells (19 each), 400 blocks, 0 % dark.
  EXPECT_EQ(MaskPenalty(Uniform(false)), 42 * 19 + 400 * 3 + 100);
  EXPECT_EQ(MaskPenalty(Uniform(true)), 42 * 19 + 400 * 3 + 100);
  EXPECT_EQ(MaskPenalty(Checkerboard()), 0);
  // Rows 0..12 dark: rows 21 × 19; columns 21 × (13 dark: 11, 8 light: 6);
  // blocks in 12 + 7 row pairs; 61 % dark.
  TModuleMatrix top = Uniform(false);
  for (std::int32_t i = 0; i < 13 * kSide; ++i) top.SetFlags(i / kSide, i % kSide, TModuleMatrix::kDark);
  EXPECT_EQ(MaskPenalty(top), 21 * 19 + 21 * (11 + 6) + (12 + 7) * 20 * 3 + 20);
}

// The four rules cell by cell, as the standard words them: the oracle for the
// penalty on random matrices whose lines cross the 64-cell word boundaries.
std::int32_t CellByCellPenalty(const TModuleMatrix& m) {
  const std::int32_t n = m.Modules();
  auto dark = [&m](std::int32_t line, std::int32_t k, bool column) {
    return column ? m.IsDark(k, line) : m.IsDark(line, k);
  };
  std::int32_t penalty = 0;
  std::int32_t darkCells = 0;
  for (const bool column : {false, true}) {
    for (std::int32_t line = 0; line < n; ++line) {
      std::int32_t run = 1;
      for (std::int32_t k = 1; k <= n; ++k) {
        if (k < n && dark(line, k, column) == dark(line, k - 1, column)) {
          ++run;
          continue;
        }
        if (run >= 5) penalty += 3 + run - 5;
        run = 1;
      }
      for (std::int32_t start = 0; start + 7 <= n; ++start) {
        bool found =
            (start == 0 || !dark(line, start - 1, column)) && (start + 7 == n || !dark(line, start + 7, column));
        for (std::int32_t k = 0; k < 7; ++k) found = found && dark(line, start + k, column) == ("1011101"[k] == '1');
        if (found) penalty += 40;
      }
    }
  }
  for (std::int32_t i = 0; i < n; ++i) {
    for (std::int32_t j = 0; j < n; ++j) {
      darkCells += m.IsDark(i, j) ? 1 : 0;
      if (i + 1 < n && j + 1 < n && m.IsDark(i, j) == m.IsDark(i + 1, j) && m.IsDark(i, j) == m.IsDark(i, j + 1) &&
          m.IsDark(i, j) == m.IsDark(i + 1, j + 1)) {
        penalty += 3;
      }
    }
  }
  return penalty + 10 * (std::abs(darkCells * 100 / (n * n) - 50) / 5);
}

// Cells random, one in `functionShare` a function cell (dark or light);
// runs and finder-like patterns are planted often enough to be counted.
TModuleMatrix RandomMatrix(std::int32_t n, std::uint32_t seed, std::int32_t functionShare) {
  std::mt19937 random(seed);
  TModuleMatrix m;
  m.Clear(n);
  for (std::int32_t i = 0; i < n; ++i) {
    for (std::int32_t j = 0; j < n; ++j) {
      const std::uint32_t draw = random();
      const bool dark = (draw & 1) != 0 || (i % 7 == 3 && j % 11 < 6);
      const bool function = functionShare > 0 && (draw >> 8) % static_cast<std::uint32_t>(functionShare) == 0;
      std::uint8_t flags = dark ? TModuleMatrix::kDark : 0;
      if (function) flags |= TModuleMatrix::kFunction;
      if (!function && (draw & 2) != 0) flags |= TModuleMatrix::kData;
      m.SetFlags(i, j, flags);
    }
  }
  return m;
}

TEST(MaskPenalty, MatchesTheRulesCellByCellAtEverySize) {
  for (const std::int32_t n : {21, 57, 62, 63, 64, 65, 126, 127, 128, 129, 177}) {
    for (std::uint32_t seed = 1; seed <= 3; ++seed) {
      const TModuleMatrix m = RandomMatrix(n, seed * 1000 + static_cast<std::uint32_t>(n), 0);
      EXPECT_EQ(MaskPenalty(m), CellByCellPenalty(m)) << n << " modules, seed " << seed;
    }
  }
}

TEST(ChooseMask, TheLowestPenaltyOfTheMaskedMatrix) {
  // The choice scores the masks without masking the matrix eight times; it
  // must still pick what masking and scoring each would, and leave the same cells.
  for (const std::int32_t n : {21, 65, 129, 177}) {
    for (std::uint32_t seed = 1; seed <= 4; ++seed) {
      const TModuleMatrix start = RandomMatrix(n, seed, 5);
      std::int32_t expected = 0;
      std::int32_t lowest = 0;
      for (std::int32_t mask = 0; mask < 8; ++mask) {
        TModuleMatrix m = start;
        ApplyMask(m, mask);
        const std::int32_t penalty = CellByCellPenalty(m);
        if (mask == 0 || penalty < lowest) {
          expected = mask;
          lowest = penalty;
        }
      }
      TModuleMatrix chosen = start;
      TModuleMatrix applied = start;
      ApplyMask(applied, expected);
      ASSERT_EQ(ChooseMask(chosen, kMaskAutomatic), expected) << n << " modules, seed " << seed;
      for (std::int32_t i = 0; i < n; ++i) {
        for (std::int32_t j = 0; j < n; ++j) ASSERT_EQ(chosen.Flags(i, j), applied.Flags(i, j)) << i << "," << j;
      }
    }
  }
}

TEST(ChooseMask, FirstOfTheLowestWins) {
  // All cells are function cells but one: the masks that invert it tie, and
  // so do those that do not. A dark cell breaks runs and blocks, so the
  // inverting masks win, and the lowest-numbered of them is taken.
  struct Case {
    std::int32_t row;
    std::int32_t column;
    std::int32_t winner;  // first mask whose condition holds at the cell
  };
  for (const Case c : {Case{1, 1, 0}, Case{0, 1, 1}, Case{1, 0, 2}, Case{1, 2, 3}, Case{3, 4, 4}, Case{1, 4, 7}}) {
    TModuleMatrix m = Uniform(false);
    for (std::int32_t r = 0; r < kSide; ++r) {
      for (std::int32_t col = 0; col < kSide; ++col) m.SetFlags(r, col, TModuleMatrix::kFunction);
    }
    m.SetFlags(c.row, c.column, 0);
    EXPECT_EQ(ChooseMask(m, kMaskAutomatic), c.winner) << c.row << "," << c.column;
    EXPECT_TRUE(m.IsDark(c.row, c.column));
  }
}

TEST(ChooseMask, AFixedMaskIsUsedAsItIs) {
  TModuleMatrix m = Uniform(false);
  EXPECT_EQ(ChooseMask(m, 5), 5);
  EXPECT_TRUE(m.IsDark(0, 7));  // (0 * 7) mod 2 + (0 * 7) mod 3 = 0
  EXPECT_FALSE(m.IsDark(1, 1));
}

// Scoring happens before format and version information are written; a
// score taken afterwards would choose another mask for each of these
// (found once by scoring both ways). The mask a symbol gets is part of
// what the app has always scanned, so these must not change.
TEST(ChooseMask, ScoredWithoutFormatInformation) {
  struct Case {
    const char* text;
    std::int32_t version;
    std::int32_t eclevel;
    std::int32_t mask;
  };
  const Case cases[] = {
      {"PAVIX0", 1, 0, 3},
      {"PAVIX1", 1, 0, 6},
      {"PAVIX3", 1, 0, 2},
  };
  TQRSymbolEncoder encoder;
  for (const Case& c : cases) {
    std::int32_t emodeR = kModeNone;
    EXPECT_EQ(encoder.Encode(c.text, {.version = c.version, .eclevel = c.eclevel}, {}, emodeR), c.mask) << c.text;
  }
}

}  // namespace
}  // namespace pavix::qr
