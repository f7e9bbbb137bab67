/*
 * Converts a Variant to a 32-bit integer, a double, a boolean or UTF-16 text, and gives the type
 * names used in conversion errors. Text is first narrowed to ASCII, then checked against an
 * integer or number form before std::from_chars reads it, with any leading "+" removed first. A
 * result out of double range is split in two: too small reads as a zero of the text's sign, too
 * large is an overflow. Rounding to an integer is done by hand, ties to even. Null falls through
 * every switch to a VariantConversionError.
 */
#include "Variant.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <optional>
#include <string_view>
#include <system_error>

#include "FormatFloat.h"
#include "JsonErrors.h"

namespace pavix {

namespace {

// Variant::Type has no integer alternative, so VariantTypeName cannot give this target's name.
constexpr const char* kInteger = "Integer";

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Number texts are pure ASCII; anything else is not a number.
std::optional<std::string> AsciiOf(std::u16string_view text) {
  std::string ascii;
  ascii.reserve(text.size());
  for (const char16_t unit : text) {
    // One unit at or above 0x80 rejects the whole text rather than being cut down by the cast
    // below, so a non-ASCII digit is simply not a number.
    if (unit >= 0x80) return std::nullopt;
    ascii.push_back(static_cast<char>(unit));
  }
  return ascii;
}

// Consumes one or more digits from `pos`; false when there is none.
bool SkipDigits(std::string_view text, std::size_t& pos) {
  const std::size_t start = pos;
  while (pos < text.size() && IsDigit(text[pos])) ++pos;
  return pos > start;
}

// Returns the count of sign characters (0 or 1), so callers can add it to a position.
std::size_t SkipSign(std::string_view text) { return !text.empty() && (text[0] == '+' || text[0] == '-') ? 1 : 0; }

bool HasIntegerForm(std::string_view text) {
  std::size_t pos = SkipSign(text);
  return SkipDigits(text, pos) && pos == text.size();
}

// [+-]digits[.digits][(e|E)[+-]digits], the whole text.
bool HasNumberForm(std::string_view text) {
  std::size_t pos = SkipSign(text);
  if (!SkipDigits(text, pos)) return false;
  // A dot needs digits after it, and digits are already required before it, so "1." and ".5" both
  // fail.
  if (pos < text.size() && text[pos] == '.') {
    ++pos;
    if (!SkipDigits(text, pos)) return false;
  }
  if (pos < text.size() && (text[pos] == 'e' || text[pos] == 'E')) {
    ++pos;
    // The sign is looked for in the rest of the text, and its length is added to pos.
    pos += SkipSign(text.substr(pos));
    if (!SkipDigits(text, pos)) return false;
  }
  return pos == text.size();
}

// from_chars takes no "+".
std::string_view WithoutPlus(std::string_view text) { return !text.empty() && text[0] == '+' ? text.substr(1) : text; }

// For a number text too large or too small for a double: true when it is too
// small (it then reads as zero), false when too large. Decided by the decimal
// exponent of its leading significant digit.
bool IsBelowRange(std::string_view text) {
  // Only reached after from_chars reported out of range, so the text has number form. magnitude
  // ends as the decimal exponent of the first non-zero digit. For "0.00123e-400" the two zeros
  // after the dot give -2 and the 1 gives -3; adding -400 gives -403, below range. For "123e400"
  // it is 2 + 400, too large.
  std::size_t pos = SkipSign(text);
  long long magnitude = 0;
  bool seenSignificant = false;
  bool inFraction = false;
  for (; pos < text.size() && text[pos] != 'e' && text[pos] != 'E'; ++pos) {
    if (text[pos] == '.') {
      inFraction = true;
    } else if (!seenSignificant && text[pos] == '0') {
      if (inFraction) --magnitude;
    } else if (!seenSignificant) {
      seenSignificant = true;
      if (inFraction) --magnitude;
    } else if (!inFraction) {
      ++magnitude;
    }
  }
  long long exponent = 0;
  if (pos < text.size()) {
    // Number form guarantees digits after the e and its optional sign, so text[pos + 1] below
    // exists.
    const std::string_view digits = text.substr(pos + 1 + SkipSign(text.substr(pos + 1)));
    for (const char c : digits) {
      // The clamp keeps a very long exponent from overflowing long long.
      exponent = std::min(exponent * 10 + (c - '0'), 1'000'000'000LL);  // far beyond any range
    }
    if (text[pos + 1] == '-') exponent = -exponent;
  }
  return magnitude + exponent < 0;
}

// The value of a number text; nullopt when it is too large for a double.
std::optional<double> ParseNumberText(std::string_view text) {
  const std::string_view digits = WithoutPlus(text);
  double value = 0;
  const auto result = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  if (result.ec == std::errc::result_out_of_range) {
    if (!IsBelowRange(text)) return std::nullopt;
    // For example, "-1e-400" reads as -0.0.
    return text[0] == '-' ? -0.0 : 0.0;
  }
  return value;
}

std::int32_t RoundToInt32(double value, const char* from) {
  if (!std::isfinite(value)) throw VariantOverflowError(from, kInteger);
  // Explicit ties-to-even: the result must not depend on the FPU rounding mode.
  const double floor = std::floor(value);
  const double fraction = value - floor;  // exact for every double
  // fraction is never negative, so -2.5 has floor -3 and fraction 0.5. fmod(-3, 2) is -1, so it
  // rounds up to -2. For 2.5, floor 2 is even and the result stays 2.
  const bool up = fraction > 0.5 || (fraction == 0.5 && std::fmod(floor, 2.0) != 0.0);
  const double rounded = up ? floor + 1.0 : floor;
  // Checked after rounding: 2147483647.4 fits, but 2147483647.5 rounds to 2147483648 and
  // overflows.
  if (rounded < -2147483648.0 || rounded > 2147483647.0) throw VariantOverflowError(from, kInteger);
  return static_cast<std::int32_t>(rounded);
}

std::int32_t TextToInt32(std::u16string_view text) {
  const char* from = VariantTypeName(Variant::Type::String);
  const auto ascii = AsciiOf(text);
  // Integer texts go straight to int32 with no pass through double, so from_chars fails here only
  // on range, as for "2147483648". Other number forms round: "65.5" gives 66.
  if (ascii && HasIntegerForm(*ascii)) {
    const std::string_view digits = WithoutPlus(*ascii);
    std::int32_t value = 0;
    const auto result = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (result.ec != std::errc()) throw VariantOverflowError(from, kInteger);
    return value;
  }
  if (ascii && HasNumberForm(*ascii)) {
    const auto value = ParseNumberText(*ascii);
    if (!value) throw VariantOverflowError(from, kInteger);
    return RoundToInt32(*value, from);
  }
  // Text that is not a number, non-ASCII text included, is a conversion error rather than an
  // overflow.
  throw VariantConversionError(from, kInteger);
}

double TextToDouble(std::u16string_view text) {
  const char* from = VariantTypeName(Variant::Type::String);
  const char* to = VariantTypeName(Variant::Type::Double);
  const auto ascii = AsciiOf(text);
  if (!ascii || !HasNumberForm(*ascii)) throw VariantConversionError(from, to);
  const auto value = ParseNumberText(*ascii);
  if (!value) throw VariantOverflowError(from, to);
  return *value;
}

bool EqualsIgnoringAsciiCase(std::string_view text, std::string_view lowerWord) {
  if (text.size() != lowerWord.size()) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Only ASCII capitals are folded, so lowerWord must already be lower case.
    const char c = text[i] >= 'A' && text[i] <= 'Z' ? static_cast<char>(text[i] - 'A' + 'a') : text[i];
    if (c != lowerWord[i]) return false;
  }
  return true;
}

bool TextToBoolean(std::u16string_view text) {
  const auto ascii = AsciiOf(text);
  if (ascii && EqualsIgnoringAsciiCase(*ascii, "true")) return true;
  if (ascii && EqualsIgnoringAsciiCase(*ascii, "false")) return false;
  if (ascii && HasNumberForm(*ascii)) {
    const auto value = ParseNumberText(*ascii);
    // "1e400" is true, while "0.0" and "1e-400" (read as zero) are false.
    return !value || *value != 0.0;  // too large for a double is still not zero
  }
  throw VariantConversionError(VariantTypeName(Variant::Type::String), VariantTypeName(Variant::Type::Boolean));
}

// Each ASCII char widens to one UTF-16 unit of the same value.
std::u16string AsciiToText(std::string_view ascii) { return std::u16string(ascii.begin(), ascii.end()); }

}  // namespace

const char* VariantTypeName(Variant::Type type) {
  switch (type) {
    case Variant::Type::Null: return "Null";
    case Variant::Type::Double: return "Double";
    case Variant::Type::String: return "String";
    case Variant::Type::Boolean: return "Boolean";
  }
  // Reached only for a value outside the four enumerators.
  return "Unknown";
}

std::int32_t Variant::ToInt32() const {
  switch (GetType()) {
    case Type::Null: break;
    case Type::Double: return RoundToInt32(std::get<double>(value_), VariantTypeName(Type::Double));
    case Type::String: return TextToInt32(std::get<std::u16string>(value_));
    case Type::Boolean: return std::get<bool>(value_) ? -1 : 0;
  }
  // Only Null gets here, since every other case returns.
  throw VariantConversionError(VariantTypeName(GetType()), kInteger);
}

double Variant::ToDouble() const {
  switch (GetType()) {
    case Type::Null: break;
    case Type::Double: return std::get<double>(value_);
    case Type::String: return TextToDouble(std::get<std::u16string>(value_));
    case Type::Boolean: return std::get<bool>(value_) ? -1.0 : 0.0;
  }
  throw VariantConversionError(VariantTypeName(GetType()), VariantTypeName(Type::Double));
}

bool Variant::ToBoolean() const {
  switch (GetType()) {
    case Type::Null: break;
    case Type::Double: return std::get<double>(value_) != 0.0;
    case Type::String: return TextToBoolean(std::get<std::u16string>(value_));
    case Type::Boolean: return std::get<bool>(value_);
  }
  throw VariantConversionError(VariantTypeName(GetType()), VariantTypeName(Type::Boolean));
}

std::u16string Variant::ToText() const {
  switch (GetType()) {
    case Type::Null: break;
    case Type::Double: return AsciiToText(FormatFloat15(std::get<double>(value_)));
    case Type::String: return std::get<std::u16string>(value_);
    case Type::Boolean: return AsciiToText(std::get<bool>(value_) ? "true" : "false");
  }
  throw VariantConversionError(VariantTypeName(GetType()), VariantTypeName(Type::String));
}

}  // namespace pavix
