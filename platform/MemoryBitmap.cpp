/*
 * Keeps the pixels in one row-major vector of width × height 32-bit values that starts out white.
 * Drawing is clipped to the bitmap, and text paints its background box before the ink rectangles
 * the built-in font reports. Resizing keeps the overlapping top-left corner.
 */
#include "MemoryBitmap.h"

#include <algorithm>
#include <stdexcept>

#include "BuiltinFont.h"

namespace pavix::platform {

namespace {

// Throws on a negative side, while a zero side gives an empty vector. The product is taken in
// size_t, not in 32-bit int.
std::vector<std::uint32_t> WhitePixels(std::int32_t width, std::int32_t height) {
  if (width < 0 || height < 0) throw std::invalid_argument("negative bitmap size");
  return std::vector<std::uint32_t>(static_cast<std::size_t>(width) * static_cast<std::size_t>(height),
                                    PixelOf(kWhite));
}

}  // namespace

MemoryBitmap::MemoryBitmap(std::int32_t width, std::int32_t height, FontSpec font)
    : width_(width), height_(height), pixels_(WhitePixels(width, height)), font_(std::move(font)) {}

void MemoryBitmap::FillRect(const Rect& rect, Color color) {
  // Clips to the bitmap, e.g. {-5, 2, 20, 4} on a 10-wide bitmap fills columns 0 to 9 of rows 2
  // and 3. A rectangle that is empty or wholly outside fills nothing, and the row loop does not
  // run when top >= bottom.
  const std::int32_t left = std::max(rect.left, 0);
  const std::int32_t right = std::min(rect.right, width_);
  const std::int32_t top = std::max(rect.top, 0);
  const std::int32_t bottom = std::min(rect.bottom, height_);
  if (left >= right) return;
  const std::uint32_t pixel = PixelOf(color);
  for (std::int32_t y = top; y < bottom; ++y) {
    const auto row = pixels_.begin() + static_cast<std::ptrdiff_t>(y) * width_;
    std::fill(row + left, row + right, pixel);
  }
}

void MemoryBitmap::TextOut(std::int32_t x, std::int32_t y, std::string_view text, Color background) {
  const Size extent = TextExtent(text);
  FillRect({x, y, x + extent.width, y + extent.height}, background);
  BuiltinTextInk(font_, x, y, text, [this](const Rect& rect) { FillRect(rect, font_.color); });
}

Size MemoryBitmap::TextExtent(std::string_view text) { return BuiltinTextExtent(font_, text); }

void MemoryBitmap::SetSize(std::int32_t width, std::int32_t height) {
  std::vector<std::uint32_t> pixels = WhitePixels(width, height);
  // Rows and columns beyond the smaller of the old and new sizes stay white.
  const std::int32_t keepWidth = std::min(width, width_);
  for (std::int32_t y = 0; y < std::min(height, height_); ++y) {
    const auto from = pixels_.begin() + static_cast<std::ptrdiff_t>(y) * width_;
    std::copy(from, from + keepWidth, pixels.begin() + static_cast<std::ptrdiff_t>(y) * width);
  }
  pixels_ = std::move(pixels);
  width_ = width;
  height_ = height;
}

}  // namespace pavix::platform
