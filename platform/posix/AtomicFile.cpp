/*
 * Replaces a file through a temporary sibling that is fsynced, renamed over the target and then
 * followed by an fsync of the folder. Leftover temporaries are found by the target's file name
 * plus ".tmp-" and exactly six more characters. FileLock blocks until it gets an exclusive flock
 * on its file.
 */
#include "AtomicFile.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

namespace pavix::platform {

namespace {

constexpr std::string_view kTemporarySuffix = ".tmp-";
// For "settings.reg", a leftover must be 17 characters long: the 11-character prefix
// "settings.reg.tmp-" plus these six.
constexpr std::size_t kTemporaryTailLength = 6;  // what mkstemp puts for "XXXXXX"

bool WriteAll(int fd, std::string_view content) {
  while (!content.empty()) {
    const ssize_t n = ::write(fd, content.data(), content.size());
    // A write interrupted by a signal is retried; a zero-byte write counts as failure, which ends
    // the loop.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    content.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

bool SyncFolder(const std::string& folder) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool synced = ::fsync(fd) == 0;
  ::close(fd);
  return synced;
}

}  // namespace

bool WriteFileAtomically(const std::string& path, std::string_view content, unsigned mode) {
  std::string folder = std::filesystem::path(path).parent_path().string();
  // A bare file name has an empty parent path, so the working directory is synced.
  if (folder.empty()) folder = ".";
  std::string temp = path + std::string(kTemporarySuffix) + "XXXXXX";
  const int fd = ::mkstemp(temp.data());
  if (fd < 0) return false;
  // The && chain short-circuits, so a failed fchmod skips the write and fsync, but the descriptor
  // is still closed below.
  const bool written = ::fchmod(fd, static_cast<mode_t>(mode)) == 0 && WriteAll(fd, content) && ::fsync(fd) == 0;
  const bool closed = ::close(fd) == 0;
  if (!written || !closed || ::rename(temp.c_str(), path.c_str()) != 0) {
    ::unlink(temp.c_str());
    return false;
  }
  return SyncFolder(folder);
}

void RemoveLeftTemporaryFiles(const std::string& path) {
  const std::filesystem::path target(path);
  const std::string prefix = target.filename().string() + std::string(kTemporarySuffix);
  std::filesystem::path folder = target.parent_path();
  if (folder.empty()) folder = ".";
  std::error_code ec;
  for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    // Requiring the exact length keeps files that merely start with the prefix.
    if (name.size() == prefix.size() + kTemporaryTailLength && name.starts_with(prefix)) {
      std::error_code ignored;
      std::filesystem::remove(it->path(), ignored);
    }
  }
}

FileLock::FileLock(const std::string& path) {
  fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  if (fd_ < 0) return;
  int result;
  do {
    result = ::flock(fd_, LOCK_EX);
  } while (result != 0 && errno == EINTR);
  if (result != 0) {
    ::close(fd_);
    fd_ = -1;
  }
}

FileLock::~FileLock() {
  if (fd_ >= 0) ::close(fd_);  // closing releases the lock
}

}  // namespace pavix::platform
