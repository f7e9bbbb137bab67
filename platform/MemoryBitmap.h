/*
 * An IBitmap whose pixels live in a vector it owns, drawn in the built-in font and resized by
 * SetSize, which keeps whatever still fits.
 */
#pragma once

#include <vector>

#include "Graphics.h"

// A 32-bit bitmap in memory, drawn in the built-in font.
namespace pavix::platform {

class MemoryBitmap final : public IBitmap {
 public:
  MemoryBitmap(std::int32_t width, std::int32_t height, FontSpec font);

  const FontSpec& Font() const override { return font_; }
  void SetFont(const FontSpec& font) override { font_ = font; }
  void FillRect(const Rect& rect, Color color) override;
  void TextOut(std::int32_t x, std::int32_t y, std::string_view text, Color background) override;
  Size TextExtent(std::string_view text) override;

  std::int32_t Width() const override { return width_; }
  std::int32_t Height() const override { return height_; }
  void SetSize(std::int32_t width, std::int32_t height) override;
  std::span<std::uint32_t> Pixels() override { return pixels_; }
  std::span<const std::uint32_t> Pixels() const override { return pixels_; }

 private:
  std::int32_t width_ = 0;
  std::int32_t height_ = 0;
  // Row-major with width_ × height_ entries. Pixels() hands out this buffer itself, so a span
  // taken before SetSize refers to the buffer that SetSize replaces.
  std::vector<std::uint32_t> pixels_;
  FontSpec font_;
};

}  // namespace pavix::platform
