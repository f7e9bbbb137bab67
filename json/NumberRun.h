#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "NumberBits.h"

namespace pavix {

// The items of a list read as numbers only, held as values rather than as an
// object each: a byte a number when every one is a whole number from 0 to
// 255, as in the lines of a print job, otherwise the value's bytes.
class NumberRun {
 public:
  NumberRun() = default;
  explicit NumberRun(std::span<const NumberBits> values);

  std::size_t size() const { return wholeBytes_ ? storage_.size() : storage_.size() / NumberBits::kSize; }
  bool empty() const { return storage_.empty(); }
  NumberBits At(std::size_t index) const;
  // The items when each is a whole number from 0 to 255; otherwise empty.
  std::span<const std::uint8_t> Bytes() const {
    return wholeBytes_ ? std::span<const std::uint8_t>(storage_) : std::span<const std::uint8_t>();
  }

 private:
  std::vector<std::uint8_t> storage_;
  bool wholeBytes_ = false;
};

}  // namespace pavix
