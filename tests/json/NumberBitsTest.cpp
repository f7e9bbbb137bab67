/*
 * Checks NumberBits, which holds the raw bytes of a long double. Of captures a value and Value
 * restores it, with -0 and NaN kept. OfWhole builds the bytes of a signed 64-bit magnitude
 * directly, and its output must match, byte for byte, what Of gives for the same value after
 * conversion. WholeByte succeeds only for whole numbers from 0 to 255, and writes its out argument
 * only when it succeeds.
 */
#include "NumberBits.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

namespace pavix {
namespace {

// The same value, or both NaN; -0 and +0 told apart.
bool SameValue(long double a, long double b) {
  // NaN never equals itself, so two NaNs count as the same by kind alone. Comparing signbit keeps
  // -0 apart from +0, which == treats as equal.
  if (std::isnan(a) || std::isnan(b)) return std::isnan(a) && std::isnan(b);
  return a == b && std::signbit(a) == std::signbit(b);
}

TEST(NumberBitsTest, KeepsEveryValue) {
  // The values cover both zeros, a fraction with no exact binary form, the largest and smallest
  // normals, the smallest subnormal, both infinities and a NaN.
  const long double values[] = {0.0L,
                                -0.0L,
                                1.0L,
                                -2.5L,
                                0.1L,
                                255.0L,
                                18446744073709551615.0L,
                                std::numeric_limits<long double>::max(),
                                std::numeric_limits<long double>::lowest(),
                                std::numeric_limits<long double>::min(),
                                std::numeric_limits<long double>::denorm_min(),
                                std::numeric_limits<long double>::infinity(),
                                -std::numeric_limits<long double>::infinity(),
                                std::numeric_limits<long double>::quiet_NaN()};
  for (const long double value : values) {
    EXPECT_TRUE(SameValue(NumberBits::Of(value).Value(), value)) << static_cast<double>(value);
  }
  // A default-constructed NumberBits holds +0.
  EXPECT_TRUE(SameValue(NumberBits().Value(), 0.0L));
}

// Whole numbers are built without the FPU: they must be the very bytes the
// FPU's conversion gives, or trees read from text would differ from trees
// built from values.
TEST(NumberBitsTest, WholeNumbersAreTheConvertedFloatsBytes) {
  // The magnitudes cover small values, byte edges, values beyond a double's 53-bit precision, and
  // the top bit of 64. The expected bytes come from the conversion itself, so any rounding it does
  // must be matched too.
  const std::uint64_t magnitudes[] = {0,
                                      1,
                                      2,
                                      3,
                                      127,
                                      128,
                                      255,
                                      256,
                                      1000,
                                      (std::uint64_t{1} << 53) + 1,
                                      999999999999999999u,
                                      std::uint64_t{1} << 63,
                                      std::numeric_limits<std::uint64_t>::max()};
  for (const std::uint64_t magnitude : magnitudes) {
    for (const bool negative : {false, true}) {
      const auto value = static_cast<long double>(magnitude);
      const NumberBits expected = NumberBits::Of(negative ? -value : value);
      const NumberBits built = NumberBits::OfWhole(negative, magnitude);
      // With magnitude 0 and negative set, the expected value is -0.0, so OfWhole must also
      // produce the sign bit for zero. Only the first kSize bytes are compared.
      EXPECT_EQ(std::memcmp(built.bytes, expected.bytes, NumberBits::kSize), 0) << (negative ? "-" : "") << magnitude;
    }
  }
}

TEST(NumberBitsTest, WholeByteOnlyForWholeNumbersFrom0To255) {
  struct Case {
    long double value;
    bool whole;
    std::uint8_t byte;
  };
  // -0 counts as whole 0. The false cases sit just outside the range (256, -1), just off a whole
  // number (254.5, a 1/1024 step below 255, one epsilon above 1), or have no whole value at all.
  const Case cases[] = {
      {0.0L, true, 0},
      {-0.0L, true, 0},
      {1.0L, true, 1},
      {27.0L, true, 27},
      {128.0L, true, 128},
      {255.0L, true, 255},
      {256.0L, false, 0},
      {-1.0L, false, 0},
      {0.5L, false, 0},
      {254.5L, false, 0},
      {255.0L - 1.0L / 1024, false, 0},
      {1.0L + std::numeric_limits<long double>::epsilon(), false, 0},
      {std::numeric_limits<long double>::denorm_min(), false, 0},
      {std::numeric_limits<long double>::infinity(), false, 0},
      {std::numeric_limits<long double>::quiet_NaN(), false, 0},
  };
  for (const Case& c : cases) {
    // The sentinel 77 shows whether WholeByte wrote the byte when it returned false.
    std::uint8_t byte = 77;
    EXPECT_EQ(NumberBits::Of(c.value).WholeByte(byte), c.whole) << static_cast<double>(c.value);
    EXPECT_EQ(byte, c.whole ? c.byte : 77) << static_cast<double>(c.value);
  }
}

}  // namespace
}  // namespace pavix
