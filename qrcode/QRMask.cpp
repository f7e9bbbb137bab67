#include "QRMask.h"

#include <array>
#include <bitset>
#include <cstdlib>
#include <limits>
#include <stdexcept>

namespace pavix::qr {

namespace {

// The eight conditions, numbered as the standard numbers the mask patterns.
// Chosen once per mask rather than per cell: the automatic choice masks the
// whole matrix eight times.
template <typename Visit>
void WithCondition(std::int32_t mask, Visit visit) {
  switch (mask) {
    case 0: return visit([](std::int32_t i, std::int32_t j) { return (i + j) % 2 == 0; });
    case 1: return visit([](std::int32_t i, std::int32_t) { return i % 2 == 0; });
    case 2: return visit([](std::int32_t, std::int32_t j) { return j % 3 == 0; });
    case 3: return visit([](std::int32_t i, std::int32_t j) { return (i + j) % 3 == 0; });
    case 4: return visit([](std::int32_t i, std::int32_t j) { return (i / 2 + j / 3) % 2 == 0; });
    case 5: return visit([](std::int32_t i, std::int32_t j) { return (i * j) % 2 + (i * j) % 3 == 0; });
    case 6: return visit([](std::int32_t i, std::int32_t j) { return ((i * j) % 2 + (i * j) % 3) % 2 == 0; });
    default: return visit([](std::int32_t i, std::int32_t j) { return ((i + j) % 2 + (i * j) % 3) % 2 == 0; });
  }
}

// One row or column, a bit a cell (1 dark), with room for a light cell on
// each side. The penalty runs eight times per symbol and dominates encoding;
// as bits, each rule takes a line a handful of word operations at a time.
using Line = std::bitset<kMaxModules + 2>;

// Every row and every column of a square of `n` cells.
struct Lines {
  std::int32_t n = 0;
  std::array<Line, kMaxModules> rows;
  std::array<Line, kMaxModules> columns;
};

// Bits first..last, inclusive.
Line Span(std::int32_t first, std::int32_t last) {
  Line span;
  for (std::int32_t k = first; k <= last; ++k) span.set(static_cast<std::size_t>(k));
  return span;
}

Lines DarkLines(const TModuleMatrix& m) {
  Lines lines;
  lines.n = m.Modules();
  for (std::int32_t i = 0; i < lines.n; ++i) {
    for (std::int32_t j = 0; j < lines.n; ++j) {
      if (!m.IsDark(i, j)) continue;
      lines.rows[static_cast<std::size_t>(i)].set(static_cast<std::size_t>(j));
      lines.columns[static_cast<std::size_t>(j)].set(static_cast<std::size_t>(i));
    }
  }
  return lines;
}

// A run of length L >= 5 has L - 4 cells ending five equal cells, and one
// first such cell: (L - 4) + 2 is its 3 + (L - 5).
std::int32_t LineRuns(const Line& line, const Line& endsOfFive) {
  const Line same = ~(line ^ (line << 1));
  const Line five = same & (same << 1) & (same << 2) & (same << 3) & endsOfFive;
  const Line first = five & ~(five << 1);
  return static_cast<std::int32_t>(five.count() + 2 * first.count());
}

// Dark, light, dark, dark, dark, light, dark with a light cell or the edge on
// each side: the line moved one cell up so that both edges read as light.
std::int32_t LineFinderLike(const Line& line, const Line& endsOfNine) {
  const Line p = line << 1;
  const Line q = ~p;
  const Line found = (q << 8) & (p << 7) & (q << 6) & (p << 5) & (p << 4) & (p << 3) & (q << 2) & (p << 1) & q;
  return static_cast<std::int32_t>(40 * (found & endsOfNine).count());
}

std::int32_t Runs(const Lines& lines) {
  const Line ends = Span(4, lines.n - 1);
  std::int32_t penalty = 0;
  for (std::int32_t i = 0; i < lines.n; ++i) {
    const auto k = static_cast<std::size_t>(i);
    penalty += LineRuns(lines.rows[k], ends) + LineRuns(lines.columns[k], ends);
  }
  return penalty;
}

std::int32_t FinderLike(const Lines& lines) {
  const Line ends = Span(8, lines.n + 1);
  std::int32_t penalty = 0;
  for (std::int32_t i = 0; i < lines.n; ++i) {
    const auto k = static_cast<std::size_t>(i);
    penalty += LineFinderLike(lines.rows[k], ends) + LineFinderLike(lines.columns[k], ends);
  }
  return penalty;
}

std::int32_t Blocks(const Lines& lines) {
  const Line corners = Span(0, lines.n - 2);
  std::size_t blocks = 0;
  for (std::int32_t i = 0; i + 1 < lines.n; ++i) {
    const Line& top = lines.rows[static_cast<std::size_t>(i)];
    const Line& bottom = lines.rows[static_cast<std::size_t>(i + 1)];
    const Line below = ~(top ^ bottom);
    const Line beside = ~(top ^ (top >> 1));
    blocks += (below & (below >> 1) & beside & corners).count();
  }
  return static_cast<std::int32_t>(3 * blocks);
}

std::int32_t Balance(const Lines& lines) {
  const std::int32_t n = lines.n;
  std::size_t dark = 0;
  for (std::int32_t i = 0; i < n; ++i) dark += lines.rows[static_cast<std::size_t>(i)].count();
  const std::int32_t percent = static_cast<std::int32_t>(dark) * 100 / (n * n);
  return 10 * (std::abs(percent - 50) / 5);
}

std::int32_t Penalty(const Lines& lines) { return Runs(lines) + Blocks(lines) + FinderLike(lines) + Balance(lines); }

// Where each mask's condition holds, for the largest symbol: a mask pattern
// depends on the cell's place only, so smaller symbols use its top-left corner.
struct MaskPatterns {
  MaskPatterns() {
    for (std::int32_t mask = 0; mask < 8; ++mask) {
      WithCondition(mask, [&](auto holds) {
        for (std::int32_t i = 0; i < kMaxModules; ++i) {
          for (std::int32_t j = 0; j < kMaxModules; ++j) {
            if (!holds(i, j)) continue;
            rows[static_cast<std::size_t>(mask)][static_cast<std::size_t>(i)].set(static_cast<std::size_t>(j));
            columns[static_cast<std::size_t>(mask)][static_cast<std::size_t>(j)].set(static_cast<std::size_t>(i));
          }
        }
      });
    }
  }
  std::array<std::array<Line, kMaxModules>, 8> rows;
  std::array<std::array<Line, kMaxModules>, 8> columns;
};

const MaskPatterns& Patterns() {
  static const MaskPatterns patterns;
  return patterns;
}

// The matrix before masking as lines: the data bits, the free cells, and the
// colour of the function cells, which no mask changes.
struct Unmasked {
  explicit Unmasked(const TModuleMatrix& m) : n(m.Modules()) {
    for (std::int32_t i = 0; i < n; ++i) {
      for (std::int32_t j = 0; j < n; ++j) {
        const std::uint8_t flags = m.Flags(i, j);
        const auto r = static_cast<std::size_t>(i);
        const auto c = static_cast<std::size_t>(j);
        if (flags & TModuleMatrix::kFunction) {
          if (flags & TModuleMatrix::kDark) {
            fixedDark.rows[r].set(c);
            fixedDark.columns[c].set(r);
          }
          continue;
        }
        free.rows[r].set(c);
        free.columns[c].set(r);
        if (flags & TModuleMatrix::kData) {
          data.rows[r].set(c);
          data.columns[c].set(r);
        }
      }
    }
  }

  // What ApplyMask(mask) would leave, without touching the matrix.
  void Masked(std::int32_t mask, Lines& out) const {
    const MaskPatterns& patterns = Patterns();
    const auto& maskRows = patterns.rows[static_cast<std::size_t>(mask)];
    const auto& maskColumns = patterns.columns[static_cast<std::size_t>(mask)];
    out.n = n;
    for (std::int32_t i = 0; i < n; ++i) {
      const auto k = static_cast<std::size_t>(i);
      out.rows[k] = (free.rows[k] & (data.rows[k] ^ maskRows[k])) | fixedDark.rows[k];
      out.columns[k] = (free.columns[k] & (data.columns[k] ^ maskColumns[k])) | fixedDark.columns[k];
    }
  }

  std::int32_t n;
  Lines data;
  Lines free;
  Lines fixedDark;
};

}  // namespace

void ApplyMask(TModuleMatrix& m, std::int32_t mask) {
  if (mask < 0 || mask > 7) throw std::out_of_range("QR mask pattern");
  const std::int32_t n = m.Modules();
  WithCondition(mask, [&m, n](auto holds) {
    for (std::int32_t i = 0; i < n; ++i) {
      for (std::int32_t j = 0; j < n; ++j) {
        const std::uint8_t flags = m.Flags(i, j);
        if (flags & TModuleMatrix::kFunction) continue;
        const bool dark = ((flags & TModuleMatrix::kData) != 0) != holds(i, j);
        m.SetFlags(i, j, static_cast<std::uint8_t>((flags & TModuleMatrix::kData) | (dark ? TModuleMatrix::kDark : 0)));
      }
    }
  });
}

std::int32_t PenaltyRuns(const TModuleMatrix& m) { return Runs(DarkLines(m)); }

std::int32_t PenaltyBlocks(const TModuleMatrix& m) { return Blocks(DarkLines(m)); }

std::int32_t PenaltyFinderLike(const TModuleMatrix& m) { return FinderLike(DarkLines(m)); }

std::int32_t PenaltyBalance(const TModuleMatrix& m) { return Balance(DarkLines(m)); }

std::int32_t MaskPenalty(const TModuleMatrix& m) { return Penalty(DarkLines(m)); }

std::int32_t ChooseMask(TModuleMatrix& m, std::int32_t masktype) {
  if (masktype != kMaskAutomatic) {
    ApplyMask(m, masktype);
    return masktype;
  }
  // Each mask is scored on its lines alone; the matrix is masked once, with the winner.
  const Unmasked unmasked(m);
  Lines masked;
  std::int32_t best = 0;
  std::int32_t bestPenalty = std::numeric_limits<std::int32_t>::max();
  for (std::int32_t mask = 0; mask < 8; ++mask) {
    unmasked.Masked(mask, masked);
    const std::int32_t penalty = Penalty(masked);
    if (penalty < bestPenalty) {  // a tie keeps the lower-numbered mask
      best = mask;
      bestPenalty = penalty;
    }
  }
  ApplyMask(m, best);
  return best;
}

}  // namespace pavix::qr
