#include "NumberRun.h"

#include <cstring>

namespace pavix {

static_assert(sizeof(NumberBits) == NumberBits::kSize);

namespace {

// A byte stands for the value only when the value is that very float:
// -0 reads as 0 but is kept as -0.
bool AsExactByte(const NumberBits& value, std::uint8_t& byte) {
  if (!value.WholeByte(byte)) return false;
  // A whole byte in the 80-bit float has one form; only the sign of zero differs.
  if constexpr (NumberBits::kExtended) return (value.bytes[9] & 0x80) == 0;
  return std::memcmp(value.bytes, NumberBits::OfWhole(false, byte).bytes, NumberBits::kSize) == 0;
}

}  // namespace

NumberRun::NumberRun(std::span<const NumberBits> values) {
  storage_.resize(values.size());
  wholeBytes_ = true;
  for (std::size_t i = 0; i < values.size(); ++i) {
    if (!AsExactByte(values[i], storage_[i])) {
      wholeBytes_ = false;
      break;
    }
  }
  if (wholeBytes_) return;
  storage_ = std::vector<std::uint8_t>(values.size() * NumberBits::kSize);
  std::memcpy(storage_.data(), values.data(), storage_.size());
}

NumberBits NumberRun::At(std::size_t index) const {
  if (wholeBytes_) return NumberBits::OfWhole(false, storage_[index]);
  NumberBits value;
  std::memcpy(value.bytes, storage_.data() + index * NumberBits::kSize, NumberBits::kSize);
  return value;
}

}  // namespace pavix
