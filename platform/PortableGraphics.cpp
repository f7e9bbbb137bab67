/*
 * A graphics back end that needs no system drawing API. It makes bitmaps in memory and recorded
 * metafiles, each starting in the built-in font.
 */
#include "MemoryBitmap.h"
#include "RecordedMetafile.h"

namespace pavix::platform {

namespace {

class MemoryGraphics final : public IGraphics {
 public:
  std::unique_ptr<IBitmap> CreateBitmap(std::int32_t width, std::int32_t height) const override {
    return std::make_unique<MemoryBitmap>(width, height, DefaultFont());
  }
  std::unique_ptr<IMetafileRecorder> RecordMetafile(std::int32_t width, std::int32_t height) const override {
    return std::make_unique<MetafileRecorder>(width, height, DefaultFont());
  }
  // One cell of the built-in font.
  FontSpec DefaultFont() const override { return FontSpec{"Builtin", 8}; }
};

}  // namespace

// One shared instance, built on the first call. It has no members, so callers on any thread see
// the same object.
const IGraphics& PortableGraphics() {
  static const MemoryGraphics graphics;
  return graphics;
}

}  // namespace pavix::platform
