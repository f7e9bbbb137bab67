/*
 * Reads and parses a settings file and caches the parse under the file's stat, so repeated loads
 * skip the read while the file is unchanged; a second cache keeps whether the folder and file can
 * be written. Callers stat the path first with StatPath and pass that in. Each cache compares
 * under its mutex and does the slow work outside it, and keeps a result only once the timestamps
 * are older than the check by more than kTimestampGranularity.
 */
#include "RegistryFileCache.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <ctime>

namespace pavix::platform {

namespace {

// Longer than the coarsest timestamps of a file system settings may live on.
constexpr std::chrono::seconds kTimestampGranularity{2};

using Clock = std::chrono::system_clock;

bool SameTime(const timespec& a, const timespec& b) { return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec; }

bool SameFile(const struct stat& a, const struct stat& b) {
  // A file renamed over this one changes the inode, an edit in place changes size or mtime, and
  // ctime also catches an mtime set back by hand.
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino && a.st_size == b.st_size && SameTime(a.st_mtim, b.st_mtim) &&
         SameTime(a.st_ctim, b.st_ctim);
}

bool SameRights(const struct stat& a, const struct stat& b) {
  // ctime moves on any chmod or chown, catching rights changes that mode, uid and gid alone may
  // not show.
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino && a.st_mode == b.st_mode && a.st_uid == b.st_uid &&
         a.st_gid == b.st_gid && SameTime(a.st_ctim, b.st_ctim);
}

Clock::time_point TimeOf(const timespec& t) {
  return Clock::time_point(std::chrono::duration_cast<Clock::duration>(std::chrono::seconds(t.tv_sec) +
                                                                       std::chrono::nanoseconds(t.tv_nsec)));
}

// Last changed long enough before `seen` that a later change cannot leave
// the times as they were.
bool SettledBefore(const struct stat& stamp, Clock::time_point seen) {
  // A zero st_ino marks the zeroed stamp of a missing or unread file, which never counts as
  // settled. Example: last change at t=100 s, read at t=103 s settles (102 < 103); read at t=101.5
  // s does not, and the next load reads again.
  return stamp.st_ino != 0 && std::max(TimeOf(stamp.st_mtim), TimeOf(stamp.st_ctim)) + kTimestampGranularity < seen;
}

bool Missing(int error) { return error == ENOENT || error == ENOTDIR; }

class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};

// The file's text and the stamp of what was read; the errno when it exists
// and cannot be read, else 0. A missing file gives no text and a zero stamp.
int ReadWithStamp(const std::string& path, std::string& text, struct stat& stamp) {
  text.clear();
  stamp = {};
  const Descriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (file.get() < 0) return Missing(errno) ? 0 : errno;
  if (::fstat(file.get(), &stamp) != 0) return errno;
  // Only a regular file's size is a useful guess at its length.
  if (S_ISREG(stamp.st_mode)) text.reserve(static_cast<std::size_t>(stamp.st_size));
  char buffer[16384];  // small: print jobs read the settings on small-stack threads
  for (;;) {
    const ssize_t got = ::read(file.get(), buffer, sizeof buffer);
    if (got == 0) return 0;
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return errno;
    text.append(buffer, static_cast<std::size_t>(got));
  }
}

std::shared_ptr<const RegistryFileState> Parse(const std::string& text, int readError, const StopRequest& stop) {
  auto state = std::make_shared<RegistryFileState>();
  state->readError = readError;
  if (readError != 0) return state;
  RegistryFileParse parse = ParseRegistryFile(text, stop);
  state->file = std::move(parse.file);
  state->fault = parse.fault;
  state->line = parse.line;
  return state;
}

}  // namespace

PathState StatPath(const std::string& path) {
  PathState state;
  state.exists = ::stat(path.c_str(), &state.info) == 0;
  if (!state.exists) {
    state.missing = Missing(errno);
    if (!state.missing) state.error = errno;
  }
  return state;
}

std::shared_ptr<const RegistryFileState> ReadRegistryFile(const std::string& path, const StopRequest& stop) {
  std::string text;
  struct stat stamp;
  const int error = ReadWithStamp(path, text, stamp);
  return Parse(text, error, stop);
}

std::shared_ptr<const RegistryFileState> RegistryFileCache::Load(const std::string& path, const PathState& now) {
  if (!now.exists) {
    auto state = std::make_shared<RegistryFileState>();
    state->readError = now.error;
    return state;
  }
  {
    std::lock_guard lock(mutex_);
    if (file_ && path_ == path && SameFile(stamp_, now.info)) return file_;
  }
  // Taken before the read, so a change made during the read counts as too recent.
  const auto readAt = Clock::now();
  std::string text;
  struct stat stamp;
  const int error = ReadWithStamp(path, text, stamp);
  auto state = Parse(text, error, stop_);
  // A stopped parse or a read error is returned but not cached, leaving the previous entry in
  // place.
  if (state->fault == RegistryFileFault::Stopped || error != 0) return state;
  std::lock_guard lock(mutex_);
  path_ = path;
  // The stamp of the descriptor actually read, not `now`: a file replaced between StatPath and the
  // open is keyed by what was parsed.
  stamp_ = stamp;
  // A file changed too recently is remembered by stamp but not cached, so the next load reads it
  // again.
  file_ = SettledBefore(stamp, readAt) ? state : nullptr;
  return state;
}

bool WriteRightsCache::Writable(const std::string& folder, const std::string& file, const PathState& fileNow) {
  const PathState folderNow = StatPath(folder);
  if (!folderNow.exists) return false;
  // A file that cannot even be looked at is asked about every time.
  const bool fileKnown = fileNow.exists || fileNow.missing;
  if (fileKnown) {
    std::lock_guard lock(mutex_);
    if (known_ && folderPath_ == folder && filePath_ == file && SameRights(folderStamp_, folderNow.info) &&
        fileStamp_.exists == fileNow.exists && (!fileNow.exists || SameRights(fileStamp_.info, fileNow.info))) {
      return writable_;
    }
  }
  const auto checkedAt = Clock::now();
  // Creating or replacing the file needs write and search on the folder; an existing file must
  // also be writable itself.
  const bool writable =
      ::access(folder.c_str(), W_OK | X_OK) == 0 && (!fileNow.exists || ::access(file.c_str(), W_OK) == 0);
  std::lock_guard lock(mutex_);
  folderPath_ = folder;
  filePath_ = file;
  folderStamp_ = folderNow.info;
  fileStamp_ = fileNow;
  writable_ = writable;
  // Stays false for a file that could not be looked at or for recent timestamps, so the next call
  // checks again.
  known_ = fileKnown && SettledBefore(folderNow.info, checkedAt) &&
           (!fileNow.exists || SettledBefore(fileNow.info, checkedAt));
  return writable;
}

}  // namespace pavix::platform
