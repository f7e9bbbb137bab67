/*
 * Converts between bytes and standard-alphabet Base64. DecodeBase64 is strict and rejects
 * malformed text as a whole. DecodeBase64Lenient skips unknown characters instead. Both decoders
 * use a table built at compile time from the alphabet, where -1 marks any other character,
 * including "=".
 */
#include "Base64.h"

#include <array>
#include <cstdint>

namespace pavix {

namespace {

constexpr std::string_view kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

constexpr std::array<std::int8_t, 256> MakeDecodeTable() {
  std::array<std::int8_t, 256> table{};
  table.fill(-1);
  for (std::size_t i = 0; i < kAlphabet.size(); ++i)
    table[static_cast<unsigned char>(kAlphabet[i])] = static_cast<std::int8_t>(i);
  return table;
}
constexpr auto kDecodeTable = MakeDecodeTable();

// The six bits `c` stands for, or -1 for a character outside the alphabet.
int SextetOf(char c) { return static_cast<int>(kDecodeTable[static_cast<unsigned char>(c)]); }

std::uint32_t ByteAt(std::string_view bytes, std::size_t i) {
  return i < bytes.size() ? static_cast<unsigned char>(bytes[i]) : 0u;
}

}  // namespace

std::string EncodeBase64(std::string_view bytes) {
  std::string text;
  // Four characters for each started group of three bytes, e.g. 5 bytes give 8.
  text.reserve((bytes.size() + 2) / 3 * 4);
  for (std::size_t i = 0; i < bytes.size(); i += 3) {
    const std::size_t left = bytes.size() - i;
    // Bytes past the end read as zero, so the last group's unused low bits come out as zeros.
    const std::uint32_t triple = ByteAt(bytes, i) << 16 | ByteAt(bytes, i + 1) << 8 | ByteAt(bytes, i + 2);
    text.push_back(kAlphabet[(triple >> 18) & 0x3F]);
    text.push_back(kAlphabet[(triple >> 12) & 0x3F]);
    // One byte left gives two "=", two bytes left give one.
    text.push_back(left > 1 ? kAlphabet[(triple >> 6) & 0x3F] : '=');
    text.push_back(left > 2 ? kAlphabet[triple & 0x3F] : '=');
  }
  return text;
}

std::optional<std::string> DecodeBase64(std::string_view text) {
  // Empty text passes and gives no bytes.
  if (text.size() % 4 != 0) return std::nullopt;
  std::string bytes;
  bytes.reserve(text.size() / 4 * 3);
  for (std::size_t i = 0; i < text.size(); i += 4) {
    const bool last = i + 4 == text.size();
    // "=" only at the end of the last group: "xx==" or "xxx=".
    const int padding = !last ? 0 : text[i + 3] != '=' ? 0 : text[i + 2] != '=' ? 1 : 2;
    std::uint32_t quad = 0;
    for (int j = 0; j < 4; ++j) {
      // Padded positions count as zero sextets, and nonzero spare bits in "xx==" are not rejected.
      const int value = j < 4 - padding ? SextetOf(text[i + j]) : 0;
      if (value < 0) return std::nullopt;
      quad = quad << 6 | static_cast<std::uint32_t>(value);
    }
    bytes.push_back(static_cast<char>(quad >> 16));
    if (padding < 2) bytes.push_back(static_cast<char>(quad >> 8 & 0xFF));
    if (padding < 1) bytes.push_back(static_cast<char>(quad & 0xFF));
  }
  return bytes;
}

std::string DecodeBase64Lenient(std::string_view text) {
  std::string bytes;
  std::uint32_t bits = 0;
  int count = 0;
  for (const char c : text) {
    if (c == '=') break;
    const int value = SextetOf(c);
    if (value < 0) continue;
    bits = bits << 6 | static_cast<std::uint32_t>(value);
    count += 6;
    if (count >= 8) {
      count -= 8;
      // Each byte is the 8 bits just above the leftover count. Older bits shift off the top of the
      // 32-bit word harmlessly. Two characters give 12 bits, so one byte, and the remaining 4 bits
      // are dropped.
      bytes.push_back(static_cast<char>(bits >> count & 0xFF));
    }
  }
  return bytes;
}

}  // namespace pavix
