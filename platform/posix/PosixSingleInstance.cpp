#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "SettingsFilePath.h"
#include "SingleInstance.h"

namespace pavix::platform {

namespace {

namespace fs = std::filesystem;

// Where the packaged service keeps its lock (its unit's RuntimeDirectory).
constexpr const char* kSystemServiceRuntimeDir = "/run/pavix-print-server";

class LockFileClaim final : public ISingleInstanceClaim {
 public:
  explicit LockFileClaim(int fd) : fd_(fd) {}
  ~LockFileClaim() override {
    if (fd_ >= 0) ::close(fd_);
  }
  LockFileClaim(const LockFileClaim&) = delete;
  LockFileClaim& operator=(const LockFileClaim&) = delete;

 private:
  int fd_;
};

std::string LockFolder() {
  // systemd names the unit's RuntimeDirectory= here (several are ':'-separated).
  if (const char* service = std::getenv("RUNTIME_DIRECTORY"); service != nullptr && *service != '\0') {
    const std::string folders = service;
    return folders.substr(0, folders.find(':'));
  }
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  return runtime != nullptr && *runtime != '\0' ? runtime : "/tmp";
}

std::string LockFilePath(const std::string& folder, std::string_view name) {
  // The user's id in the name: /tmp is shared by every user, and each may run one copy.
  return folder + "/" + std::string(name) + "-" + std::to_string(::getuid()) + ".lock";
}

// The settings file as one text however it was named, so that a copy started
// with a relative PAVIX_SETTINGS_FILE is found by one started elsewhere.
std::string ServedSettings() {
  std::error_code ec;
  const fs::path path = fs::weakly_canonical(fs::absolute(SettingsFilePath(), ec), ec);
  return ec ? SettingsFilePath() : path.string();
}

// "<pid>\n<settings file>\n": what a reload request needs to find its copy.
void RecordHolder(int fd) {
  const std::string record = std::to_string(::getpid()) + "\n" + ServedSettings() + "\n";
  if (::ftruncate(fd, 0) != 0) return;
  [[maybe_unused]] const ssize_t written = ::pwrite(fd, record.data(), record.size(), 0);
}

// The process holding the lock file `path` for our settings file, or -1.
// The process holding the lock at `path` and serving our settings file; 0
// when there is none, -1 when the lock cannot be looked at (another user's).
pid_t HolderServingOurSettings(const fs::path& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
  if (fd < 0) return errno == EACCES ? -1 : 0;
  pid_t holder = 0;
  struct stat file {};
  // A lock we can take is held by nobody: its copy has ended.
  if (::fstat(fd, &file) == 0 && S_ISREG(file.st_mode) && ::flock(fd, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK) {
    char buffer[4096];
    const ssize_t size = ::pread(fd, buffer, sizeof buffer, 0);
    const std::string record(buffer, size > 0 ? static_cast<std::size_t>(size) : 0);
    const auto firstEnd = record.find('\n');
    const auto secondEnd = firstEnd == std::string::npos ? firstEnd : record.find('\n', firstEnd + 1);
    if (secondEnd != std::string::npos && record.substr(firstEnd + 1, secondEnd - firstEnd - 1) == ServedSettings()) {
      char* end = nullptr;
      const long pid = std::strtol(record.c_str(), &end, 10);
      struct stat process {};
      // Only the lock's owner speaks for a process: a file anyone could write
      // in /tmp must not direct root's signal at a process of another user.
      if (end == record.c_str() + firstEnd && pid > 1 &&
          ::stat(("/proc/" + std::to_string(pid)).c_str(), &process) == 0 && process.st_uid == file.st_uid) {
        holder = static_cast<pid_t>(pid);
      }
    }
  }
  ::close(fd);
  return holder;
}

}  // namespace

std::unique_ptr<ISingleInstanceClaim> ClaimSingleInstance(std::string_view name) {
  const int fd = ::open(LockFilePath(LockFolder(), name).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  // A folder we cannot write to must not keep the shop's only copy from
  // starting: without a lock file we cannot tell, so we run.
  if (fd < 0) return std::make_unique<LockFileClaim>(-1);
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    ::close(fd);
    return nullptr;
  }
  RecordHolder(fd);
  return std::make_unique<LockFileClaim>(fd);
}

ReloadRequest RequestReloadOfRunningCopy(std::string_view name) {
  const std::string prefix = std::string(name) + "-";
  int found = 0;
  int told = 0;
  for (const std::string& folder : {LockFolder(), std::string(kSystemServiceRuntimeDir)}) {
    std::error_code ec;
    for (fs::directory_iterator entry(folder, ec), end; !ec && entry != end; entry.increment(ec)) {
      const std::string file = entry->path().filename().string();
      if (file.rfind(prefix, 0) != 0 || !file.ends_with(".lock")) continue;
      const pid_t holder = HolderServingOurSettings(entry->path());
      if (holder == 0) continue;
      ++found;
      if (holder > 0 && ::kill(holder, SIGHUP) == 0) ++told;
    }
    if (folder == kSystemServiceRuntimeDir) break;
  }
  if (found == 0) return ReloadRequest::NoCopyRunning;
  return told == found ? ReloadRequest::Sent : ReloadRequest::NotSent;
}

}  // namespace pavix::platform
