#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>

namespace pavix {

// The bytes of a long double that carry its value. The 80-bit float of x86
// GCC and MinGW takes 16 bytes with padding but means only 10: a number kept
// as these bytes leaves a tree's number at 24 bytes instead of 32.
struct NumberBits {
  static constexpr bool kExtended = std::numeric_limits<long double>::digits == 64;
  static constexpr std::size_t kSize = kExtended ? 10 : sizeof(long double);

  unsigned char bytes[kSize] = {};  // all zero: +0

  static NumberBits Of(long double value) {
    NumberBits bits;
    std::memcpy(bits.bytes, &value, kSize);
    return bits;
  }

  // -0 when negative and magnitude is 0. Exact for every magnitude the float
  // holds exactly. Built without the FPU, whose 80-bit loads and stores are
  // slow: the bytes of print jobs are such whole numbers.
  static NumberBits OfWhole(bool negative, std::uint64_t magnitude) {
    if constexpr (kExtended) {
      // 64 bits of significand with an explicit leading one, then sign and
      // a 15-bit exponent biased by 16383, little-endian.
      const int shift = magnitude == 0 ? 0 : std::countl_zero(magnitude);
      const std::uint64_t significand = magnitude << shift;
      const unsigned exponent = magnitude == 0 ? 0 : 16383u + 63u - static_cast<unsigned>(shift);
      const auto top = static_cast<std::uint16_t>(exponent | (negative ? 0x8000u : 0u));
      NumberBits bits;
      std::memcpy(bits.bytes, &significand, 8);
      std::memcpy(bits.bytes + 8, &top, 2);
      return bits;
    } else {
      const auto value = static_cast<long double>(magnitude);
      return Of(negative ? -value : value);
    }
  }

  long double Value() const {
    std::array<unsigned char, sizeof(long double)> raw{};
    std::memcpy(raw.data(), bytes, kSize);
    return std::bit_cast<long double>(raw);
  }

  // True with the value in byte when it is a whole number from 0 to 255
  // (-0 counts as 0); false leaves byte as it was.
  bool WholeByte(std::uint8_t& byte) const {
    if constexpr (kExtended) {
      std::uint64_t significand = 0;
      std::uint16_t top = 0;
      std::memcpy(&significand, bytes, 8);
      std::memcpy(&top, bytes + 8, 2);
      if ((top & 0x7FFFu) == 0 && significand == 0) {
        byte = 0;
        return true;
      }
      // Positive, 1 to 255: the exponent says how many bits stand before the
      // point, and none may be set after it.
      const unsigned exponent = top;
      if (exponent < 16383u || exponent > 16383u + 7u || (significand >> 63) == 0) return false;
      const unsigned fraction = 63u - (exponent - 16383u);
      if ((significand & ((std::uint64_t{1} << fraction) - 1)) != 0) return false;
      byte = static_cast<std::uint8_t>(significand >> fraction);
      return true;
    } else {
      const long double value = Value();
      if (!(value >= 0 && value <= 255)) return false;
      const auto whole = static_cast<std::uint8_t>(value);
      if (whole != value) return false;
      byte = whole;
      return true;
    }
  }
};

}  // namespace pavix
