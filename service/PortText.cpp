/*
 * Parses port text. IntegerOf turns conversion errors into an empty result, and ParsePort keeps
 * only values from 1 to 65535.
 */
#include "PortText.h"

#include "IntegerText.h"

namespace pavix {

namespace {

std::optional<std::int32_t> IntegerOf(const std::string& text) {
  try {
    return StrToInt(text);
  } catch (const IntegerConversionError&) {
    return std::nullopt;
  }
}

}  // namespace

std::optional<std::uint16_t> ParsePort(const std::string& text) {
  const std::optional<std::int32_t> value = IntegerOf(text);
  if (!value || *value < 1 || *value > 65535) return std::nullopt;
  return static_cast<std::uint16_t>(*value);
}

std::optional<std::uint16_t> ParseListenPort(const std::string& text) {
  // Text that is not a number compares unequal to 0, so it goes on to ParsePort and comes back
  // empty.
  if (IntegerOf(text) == 0) return 0;
  return ParsePort(text);
}

}  // namespace pavix
