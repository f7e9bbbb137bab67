#pragma once

#include <sys/stat.h>

#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "RegistryFileFormat.h"

namespace pavix::platform {

// What one stat of a path found.
struct PathState {
  bool exists = false;
  bool missing = false;  // neither it nor, perhaps, its folder is there
  int error = 0;         // errno of a stat that failed for another reason
  struct stat info {};
};
PathState StatPath(const std::string& path);

// What reading the settings file found: the hive it holds (empty when there
// is no file), or why it cannot be used.
struct RegistryFileState {
  RegistryFile file;
  RegistryFileFault fault = RegistryFileFault::None;
  std::size_t line = 0;  // of the fault
  int readError = 0;     // errno when the file is there and cannot be read

  bool Usable() const { return fault == RegistryFileFault::None && readError == 0; }
};

// Asked now and then while a long file is parsed; true ends the parse.
using StopRequest = std::function<bool()>;

// The settings file as it is now, read and parsed afresh.
std::shared_ptr<const RegistryFileState> ReadRegistryFile(const std::string& path, const StopRequest& stop = {});

// The same, parsed once and then given again for as long as the file is
// certainly unchanged: the settings are read for every print job, and a stat
// costs far less than a read and a parse. Any change replaces the file's
// inode (our writers) or moves its change time (the kernel's, which no
// program can set back), so a file with the same inode, size and times is
// the file that was parsed. A file changed shortly before it was parsed is
// the exception: a second change within the timestamps' granularity might
// leave the times as they were, so such a parse is never reused. A damaged
// file's fault is kept the same way; a stopped parse is not kept.
class RegistryFileCache {
 public:
  explicit RegistryFileCache(StopRequest stop = {}) : stop_(std::move(stop)) {}

  std::shared_ptr<const RegistryFileState> Load(const std::string& path) { return Load(path, StatPath(path)); }
  // With what a stat of `path` has just found.
  std::shared_ptr<const RegistryFileState> Load(const std::string& path, const PathState& now);

 private:
  StopRequest stop_;
  std::mutex mutex_;
  std::string path_;
  struct stat stamp_ {};
  std::shared_ptr<const RegistryFileState> file_;  // reusable while the stamp matches
};

// Whether this process may replace the settings file: write and search
// rights on its folder, and write rights on the file when there is one.
// Asking access() takes three path walks, and the settings are opened for
// every print job, so the answer is kept while the folder and the file are
// certainly unchanged: a change of mode, owner or ACL moves the change time,
// and a new folder or file has a new inode. The racy rule of the file cache
// applies.
class WriteRightsCache {
 public:
  bool Writable(const std::string& folder, const std::string& file, const PathState& fileNow);

 private:
  std::mutex mutex_;
  std::string folderPath_;
  std::string filePath_;
  struct stat folderStamp_ {};
  PathState fileStamp_;
  bool known_ = false;
  bool writable_ = false;
};

}  // namespace pavix::platform
