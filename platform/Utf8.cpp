/*
 * Converts text between UTF-8 and UTF-16 one code point at a time: DecodeUtf8Sequence reads a code
 * point, and AppendUtf8 and AppendUtf16 encode one. Utf8ToUtf16 turns each invalid sequence into
 * U+FFFD. Utf16ToUtf8 joins surrogate pairs and encodes a lone surrogate as it stands, so neither
 * conversion raises on malformed input.
 */
#include "CodePage.h"

namespace pavix::platform {

namespace {

constexpr char16_t kReplacement = 0xFFFD;

bool IsContinuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

}  // namespace

void AppendUtf8(std::string& out, char32_t code) {
  if (code < 0x80) {
    out += static_cast<char>(code);
  } else if (code < 0x800) {
    // Example: U+00E9 gives 0xC0|0x03 = 0xC3 and 0x80|0x29 = 0xA9, the bytes C3 A9.
    out += static_cast<char>(0xC0 | (code >> 6));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else if (code < 0x10000) {
    out += static_cast<char>(0xE0 | (code >> 12));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (code >> 18));
    out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  }
}

void AppendUtf16(std::u16string& out, char32_t code) {
  if (code >= 0x10000) {
    // Example: U+1F600 less 0x10000 is 0xF600; its top ten bits 0x3D give 0xD83D, and its low ten
    // bits 0x200 give 0xDE00.
    code -= 0x10000;
    out += static_cast<char16_t>(0xD800 + (code >> 10));
    out += static_cast<char16_t>(0xDC00 + (code & 0x3FF));
  } else {
    out += static_cast<char16_t>(code);
  }
}

std::optional<Utf8Sequence> DecodeUtf8Sequence(std::string_view text, std::size_t at) {
  // Precondition: at < text.size().
  const auto lead = static_cast<unsigned char>(text[at]);
  std::size_t length = 0;
  char32_t code = 0;
  char32_t minimum = 0;
  if (lead < 0x80) {
    return Utf8Sequence{lead, 1};
  } else if (lead >= 0xC2 && lead < 0xE0) {
    length = 2, code = lead & 0x1F, minimum = 0x80;
  } else if (lead >= 0xE0 && lead < 0xF0) {
    length = 3, code = lead & 0x0F, minimum = 0x800;
  } else if (lead >= 0xF0 && lead < 0xF5) {
    length = 4, code = lead & 0x07, minimum = 0x10000;
  } else {
    return std::nullopt;
  }
  // A sequence cut short by the end of the text counts as invalid.
  if (text.size() - at < length) return std::nullopt;
  for (std::size_t k = 1; k < length; ++k) {
    const auto next = static_cast<unsigned char>(text[at + k]);
    if (!IsContinuation(next)) return std::nullopt;
    code = (code << 6) | (next & 0x3F);
  }
  // Encoded surrogates pass: a lone surrogate is written in its 3-byte form.
  if (code < minimum || code > 0x10FFFF) return std::nullopt;
  return Utf8Sequence{code, length};
}

std::u16string Utf8ToUtf16(std::string_view text) {
  std::u16string out;
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    if (const auto sequence = DecodeUtf8Sequence(text, i)) {
      AppendUtf16(out, sequence->code);
      i += sequence->length;
      continue;
    }
    // One replacement for the bad lead byte and the continuation bytes after it.
    out += kReplacement;
    // Example: E2 82 followed by 'A' gives one U+FFFD, then 'A'.
    ++i;
    while (i < text.size() && IsContinuation(static_cast<unsigned char>(text[i]))) ++i;
  }
  return out;
}

std::string Utf16ToUtf8(std::u16string_view text) {
  std::string out;
  // Three bytes per unit is the most needed: a BMP unit takes at most 3 bytes, and a pair of units
  // takes 4.
  out.reserve(text.size() * 3);
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char16_t unit = text[i];
    // A high surrogate is paired only with a low surrogate that follows it; otherwise each unit is
    // encoded alone, in the 3-byte form that DecodeUtf8Sequence accepts back.
    const bool pair =
        unit >= 0xD800 && unit < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] < 0xE000;
    if (pair) {
      // Example: D83D DE00 gives 0x10000 + 0xF400 + 0x200 = U+1F600.
      AppendUtf8(out, 0x10000 + ((static_cast<char32_t>(unit) - 0xD800) << 10) + (text[i + 1] - 0xDC00));
      ++i;
    } else {
      AppendUtf8(out, unit);
    }
  }
  return out;
}

}  // namespace pavix::platform
