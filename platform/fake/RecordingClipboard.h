/*
 * Test clipboard that stores the latest text, picture size and bitmap pixels together with which
 * format was put last, so a test can read back what the code under test put and can put contents
 * itself to act as another program. Watchers live in WatchHandle objects and are listed here by
 * raw pointer.
 */
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "Clipboard.h"

// A clipboard in memory for the tests: it keeps what was put last and lets a
// test play another program that changes the contents.
namespace pavix::platform {

class RecordingClipboard final : public IClipboard {
 public:
  enum class ClipFormat { None, Text, Bitmap, EnhancedMetafile, MetafilePicture };

  std::optional<std::string> Text() override {
    // text_ is kept when a picture is put later; it is only hidden until text is put again.
    return format_ == ClipFormat::Text ? text_ : std::optional<std::string>();
  }
  void PutText(const std::string& text) override;
  void PutBitmap(const IBitmap& bitmap) override;
  void PutEnhancedMetafile(const IMetafile& metafile) override;
  void PutMetafilePicture(const IMetafile& metafile) override;
  std::unique_ptr<IClipboardWatch> Watch(std::function<void()> changed,
                                         std::function<void(const std::exception&)> failed) override;

  // None until the first put.
  ClipFormat Format() const { return format_; }
  Size PictureSize() const { return pictureSize_; }
  const std::vector<std::uint32_t>& BitmapPixels() const { return pixels_; }
  // Counts live watches, so a test can check that dropping a handle ended its watch.
  std::size_t Watchers() const { return watchers_.size(); }

 private:
  struct Watcher {
    std::function<void()> changed;
    std::function<void(const std::exception&)> failed;
  };
  class WatchHandle;

  void Changed(ClipFormat format);
  static void Notify(const Watcher& watcher);

  ClipFormat format_ = ClipFormat::None;
  std::string text_;
  Size pictureSize_;
  std::vector<std::uint32_t> pixels_;
  // Not owned: each entry points into a live WatchHandle, in the order the watches began.
  std::vector<Watcher*> watchers_;
};

}  // namespace pavix::platform
