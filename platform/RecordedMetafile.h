#pragma once

#include <string>
#include <variant>
#include <vector>

#include "Graphics.h"

// The portable metafile: the drawing operations as they were made, which can
// be played back onto any canvas or written as an SVG picture.
namespace pavix::platform {

struct FillOperation {
  Rect rect;
  Color color = kBlack;
};

struct TextOperation {
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::string text;  // system code page
  FontSpec font;
  Color background = kWhite;
  Size extent;
};

using DrawOperation = std::variant<FillOperation, TextOperation>;

class RecordedMetafile final : public IMetafile {
 public:
  RecordedMetafile(std::int32_t width, std::int32_t height, std::vector<DrawOperation> operations)
      : width_(width), height_(height), operations_(std::move(operations)) {}

  std::int32_t Width() const override { return width_; }
  std::int32_t Height() const override { return height_; }
  void SetSize(std::int32_t width, std::int32_t height) override {
    width_ = width;
    height_ = height;
  }
  const std::vector<DrawOperation>& Operations() const { return operations_; }

  void PlayOn(ICanvas& canvas) const;
  // A standalone SVG document of Width() × Height() pixels, in UTF-8.
  std::string Svg() const;

 private:
  std::int32_t width_;
  std::int32_t height_;
  std::vector<DrawOperation> operations_;
};

class MetafileRecorder final : public IMetafileRecorder {
 public:
  MetafileRecorder(std::int32_t width, std::int32_t height, FontSpec font)
      : width_(width), height_(height), font_(std::move(font)) {}

  const FontSpec& Font() const override { return font_; }
  void SetFont(const FontSpec& font) override { font_ = font; }
  void FillRect(const Rect& rect, Color color) override;
  void TextOut(std::int32_t x, std::int32_t y, std::string_view text, Color background) override;
  Size TextExtent(std::string_view text) override;
  std::unique_ptr<IMetafile> Finish() override;

 private:
  std::int32_t width_;
  std::int32_t height_;
  FontSpec font_;
  std::vector<DrawOperation> operations_;
  bool finished_ = false;
};

}  // namespace pavix::platform
