/*
 * Keeps the last text or picture put on an in-memory clipboard and tells every live watcher after
 * each put. A WatchHandle adds a pointer to its own Watcher member to the clipboard's list and
 * removes it when destroyed, so a watch lasts exactly as long as its handle, and the clipboard
 * must outlive every handle. Changed works on a copy of the list and skips any watcher removed
 * meanwhile. Notify hands an exception from a watcher's callback to its failed callback.
 */
#include "RecordingClipboard.h"

#include <algorithm>

namespace pavix::platform {

class RecordingClipboard::WatchHandle final : public IClipboardWatch {
 public:
  WatchHandle(RecordingClipboard& clipboard, Watcher watcher) : clipboard_(clipboard), watcher_(std::move(watcher)) {
    // The address is of the handle's own member, so it stays valid while the handle lives; copying
    // is deleted below so no second handle shares it.
    clipboard_.watchers_.push_back(&watcher_);
  }
  ~WatchHandle() override { std::erase(clipboard_.watchers_, &watcher_); }
  WatchHandle(const WatchHandle&) = delete;
  WatchHandle& operator=(const WatchHandle&) = delete;

 private:
  RecordingClipboard& clipboard_;
  Watcher watcher_;
};

void RecordingClipboard::PutText(const std::string& text) {
  text_ = text;
  Changed(ClipFormat::Text);
}

void RecordingClipboard::PutBitmap(const IBitmap& bitmap) {
  pictureSize_ = {bitmap.Width(), bitmap.Height()};
  // The pixels are copied, so the caller's bitmap may go away after the call.
  pixels_.assign(bitmap.Pixels().begin(), bitmap.Pixels().end());
  Changed(ClipFormat::Bitmap);
}

// Metafiles record only their size; pixels_ keep whatever an earlier bitmap left.
void RecordingClipboard::PutEnhancedMetafile(const IMetafile& metafile) {
  pictureSize_ = {metafile.Width(), metafile.Height()};
  Changed(ClipFormat::EnhancedMetafile);
}

void RecordingClipboard::PutMetafilePicture(const IMetafile& metafile) {
  pictureSize_ = {metafile.Width(), metafile.Height()};
  Changed(ClipFormat::MetafilePicture);
}

std::unique_ptr<IClipboardWatch> RecordingClipboard::Watch(std::function<void()> changed,
                                                           std::function<void(const std::exception&)> failed) {
  auto watch = std::make_unique<WatchHandle>(*this, Watcher{std::move(changed), std::move(failed)});
  // The new watcher is told at once, as after a change, so it can read what is there now; back()
  // is the entry the handle's constructor just pushed.
  Notify(*watchers_.back());
  return watch;
}

void RecordingClipboard::Changed(ClipFormat format) {
  format_ = format;
  // A watcher may end its watch while being told.
  const std::vector<Watcher*> watchers = watchers_;
  for (Watcher* watcher : watchers) {
    // Skips watchers whose watch ended while earlier ones were being told.
    if (std::find(watchers_.begin(), watchers_.end(), watcher) != watchers_.end()) Notify(*watcher);
  }
}

void RecordingClipboard::Notify(const Watcher& watcher) {
  try {
    watcher.changed();
  } catch (const std::exception& error) {
    // Without a failed callback the exception is dropped here.
    if (watcher.failed) watcher.failed(error);
  }
}

}  // namespace pavix::platform
