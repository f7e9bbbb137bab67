/*
 * Packs one symbol's text into the data codewords of a fixed version and error-correction level,
 * following the QR bit layout. A BitWriter zeroes the codeword array, then sets bits most
 * significant first and counts the room left in the level's data codewords. The per-mode writers
 * turn digits, character pairs or two-byte kanji into fixed-width groups. EncodePiece writes an
 * optional structured-append header, then either automatic segments from NextSegment or one
 * segment in the fixed mode, then the terminator and padding. Capacity reads the version table's
 * per-mode character counts.
 */
#include "QRBitStream.h"

#include <algorithm>

#include "QRSegments.h"
#include "QRVersionTable.h"

namespace pavix::qr {

namespace {

// Bits are OR-ed into an array zeroed at construction, so writing zero bits only moves the
// position. byte_ and bit_ name the next bit to write. For example, with limit 19, byte_ 2 and
// bit_ 4, FreeBits gives (19-2)*8+4-7 = 133.
class BitWriter {
 public:
  BitWriter(TDataCodewords& codewords, std::int32_t dataCodewords) : codewords_(codewords), limit_(dataCodewords) {
    codewords_.fill(0);
  }

  // Bits still free in the level's data codewords.
  std::int32_t FreeBits() const { return (limit_ - byte_) * 8 + bit_ - 7; }

  // The low `count` bits of `value`, most significant first. Callers check
  // FreeBits before writing a segment.
  void Put(std::int32_t count, std::uint32_t value) {
    for (std::int32_t i = count - 1; i >= 0; --i) {
      if ((value >> i) & 1) codewords_[byte_] |= static_cast<std::uint8_t>(1u << bit_);
      if (--bit_ < 0) {
        bit_ = 7;
        ++byte_;
      }
    }
  }

 private:
  TDataCodewords& codewords_;
  std::int32_t limit_;
  std::int32_t byte_ = 0;
  std::int32_t bit_ = 7;
};

bool IsDigit(unsigned char byte) { return byte >= '0' && byte <= '9'; }

// A group of three digits takes 10 bits, a trailing two takes 7 and a trailing one takes 4. For
// example, "12345" is written as 123 in 10 bits, then 45 in 7. A non-digit stops it with false.
bool PutNumeric(BitWriter& out, std::string_view digits) {
  for (std::size_t i = 0; i < digits.size(); i += 3) {
    const std::size_t group = std::min<std::size_t>(3, digits.size() - i);
    std::uint32_t value = 0;
    for (std::size_t j = i; j < i + group; ++j) {
      const auto byte = static_cast<unsigned char>(digits[j]);
      if (!IsDigit(byte)) return false;
      value = value * 10 + (byte - '0');
    }
    out.Put(group == 3 ? 10 : group == 2 ? 7 : 4, value);
  }
  return true;
}

// A pair with values a and b becomes 45*a+b in 11 bits, so values 1 and 2 give 47. A lone last
// character takes 6 bits. A negative AlphanumericValue gives false.
bool PutAlphanumeric(BitWriter& out, std::string_view text) {
  for (std::size_t i = 0; i < text.size(); i += 2) {
    const std::int32_t first = AlphanumericValue(static_cast<unsigned char>(text[i]));
    if (first < 0) return false;
    if (i + 1 == text.size()) {
      out.Put(6, static_cast<std::uint32_t>(first));
      break;
    }
    const std::int32_t second = AlphanumericValue(static_cast<unsigned char>(text[i + 1]));
    if (second < 0) return false;
    out.Put(11, static_cast<std::uint32_t>(45 * first + second));
  }
  return true;
}

// Each byte pair becomes one 13-bit value. An odd byte count, or a pair that KanjiValue rejects,
// gives false.
bool PutKanji(BitWriter& out, std::string_view pairs) {
  if (pairs.size() % 2 != 0) return false;
  for (std::size_t i = 0; i < pairs.size(); i += 2) {
    const auto lead = static_cast<unsigned char>(pairs[i]);
    const std::int32_t value = KanjiValue(lead, static_cast<unsigned char>(pairs[i + 1]));
    if (value < 0) return false;
    out.Put(13, static_cast<std::uint32_t>(value));
  }
  return true;
}

// One segment: mode indicator, count, data. False when it does not fit or a
// character does not belong to the mode.
bool PutSegment(BitWriter& out, std::int32_t mode, std::string_view text, std::int32_t version) {
  const auto length = static_cast<std::int32_t>(text.size());
  // The room check comes before any bit is written, because Put does not stop at the limit itself.
  if (SegmentBits(mode, length, version) > out.FreeBits()) return false;
  // The mode indicator has a single bit set, at the mode's position: mode 2 writes 0100.
  out.Put(4, 1u << mode);
  // In kanji mode the count is in byte pairs, not bytes.
  out.Put(VersionInfo(version).countWidth[mode], static_cast<std::uint32_t>(mode == kModeKanji ? length / 2 : length));
  switch (mode) {
    case kModeNumeric: return PutNumeric(out, text);
    case kModeAlphanumeric: return PutAlphanumeric(out, text);
    case kModeByte:
      for (const char byte : text) out.Put(8, static_cast<unsigned char>(byte));
      return true;
    default: return PutKanji(out, text);
  }
}

}  // namespace

bool EncodePiece(std::string_view piece, const TEncodeSettings& settings, const TSymbolPosition& position,
                 TDataCodewords& codewords, std::int32_t& emodeR) {
  if (piece.size() > static_cast<std::size_t>(kMaxPieceBytes)) return false;
  const TVersionInfo& info = VersionInfo(settings.version);
  // .at throws std::out_of_range for an eclevel outside the table.
  BitWriter out(codewords, info.levels.at(static_cast<std::size_t>(settings.eclevel)).dataCodewords);

  if (position.mode == TQRMode::qrConnect) {
    // The structured-append header is indicator 0011, then index and count each stored minus one
    // in four bits, then eight bits of parity: 20 bits in all.
    out.Put(4, 0b0011);
    out.Put(4, static_cast<std::uint32_t>(position.index - 1));
    out.Put(4, static_cast<std::uint32_t>(position.count - 1));
    out.Put(8, position.parity & 0xFF);
  }

  if (settings.emode == kModeNone) {
    std::int32_t lastMode = kModeNone;
    for (std::size_t at = 0; at < piece.size();) {
      const TSegment segment = NextSegment(piece.substr(at), settings.usejis, settings.version);
      if (!PutSegment(out, segment.mode, piece.substr(at, segment.length), settings.version)) return false;
      at += segment.length;
      lastMode = segment.mode;
    }
    // For an empty piece the loop never runs, so emodeR becomes kModeNone.
    emodeR = lastMode;
  } else if (!PutSegment(out, settings.emode, piece, settings.version)) {
    return false;
  }

  // The terminator shrinks to the room left. After it, FreeBits % 8 equals the bits left in the
  // current byte, so the next Put ends on a byte boundary.
  out.Put(std::min(4, out.FreeBits()), 0);
  out.Put(out.FreeBits() % 8, 0);
  // XOR with 0xEC^0x11 switches between the two pads, so three free codewords get EC 11 EC.
  for (std::uint32_t pad = 0xEC; out.FreeBits() >= 8; pad ^= 0xEC ^ 0x11) out.Put(8, pad);  // 0xEC, 0x11, 0xEC, ...
  return true;
}

std::int32_t Capacity(std::int32_t version, std::int32_t eclevel, std::int32_t emodeR, std::int32_t count) {
  const TEcLevelInfo& level = VersionInfo(version).levels.at(static_cast<std::size_t>(eclevel));
  // For example, a table capacity of 100 with count 3 gives 300.
  return level.capacity.at(static_cast<std::size_t>(emodeR == kModeNone ? kModeAlphanumeric : emodeR)) * count;
}

}  // namespace pavix::qr
