// The settings hive on POSIX: one registry export file that keeps the key
// paths, value names and string values of the Windows registry.
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <utility>

#include "AtomicFile.h"
#include "CodePage.h"
#include "NameValueList.h"
#include "Registry.h"
#include "RegistryFileCache.h"
#include "RegistryFileFormat.h"
#include "SettingsFilePath.h"
#include "TerminationRequests.h"

namespace pavix::platform {

namespace {

namespace fs = std::filesystem;

constexpr const char* kDefaultSettingsFile = "/etc/pavix-print-server/settings.reg";
constexpr std::string_view kRootName = "HKEY_LOCAL_MACHINE\\";
constexpr std::uint32_t kKeySetValue = 0x0002;

bool Store(const std::string& path, const RegistryFile& file) {
  return WriteFileAtomically(path, FormatRegistryFile(file), 0644);
}

bool StopWhenAsked() { return TerminationRequestArrived(); }

RegistryUnreadableError::Reason ReasonOf(RegistryFileFault fault) {
  using Reason = RegistryUnreadableError::Reason;
  switch (fault) {
    case RegistryFileFault::NoHeader: return Reason::NoHeader;
    case RegistryFileFault::BadEncoding: return Reason::BadEncoding;
    case RegistryFileFault::UnknownLine: return Reason::UnknownLine;
    case RegistryFileFault::UnclosedKey: return Reason::UnclosedKey;
    case RegistryFileFault::UnclosedText: return Reason::UnclosedText;
    case RegistryFileFault::Stopped: return Reason::Stopped;
    case RegistryFileFault::None:
    case RegistryFileFault::BadData: break;
  }
  return Reason::BadData;
}

// A file that cannot be read is reported, never taken for an empty one: the
// service would then run as if it had never been set up, and a save would
// replace what the file still holds.
void RequireUsable(const RegistryFileState& state, const std::string& path) {
  if (state.Usable()) return;
  if (state.readError != 0) {
    throw RegistryUnreadableError(Utf8ToSystem(path), RegistryUnreadableError::Reason::CannotRead, 0,
                                  Utf8ToSystem(std::strerror(state.readError)));
  }
  throw RegistryUnreadableError(Utf8ToSystem(path), ReasonOf(state.fault), state.line);
}

// The program is a 32-bit one on Windows: on a 64-bit system the registry
// keeps its key under WOW6432Node, and that is where an export taken there
// has it. Such a key is the same key, as an import there would make it.
const RegistryFileKey* FindKey(const RegistryFile& file, std::string_view keyPath) {
  if (const RegistryFileKey* key = file.FindKey(keyPath)) return key;
  constexpr std::string_view kSoftware = "HKEY_LOCAL_MACHINE\\SOFTWARE\\";
  if (keyPath.size() <= kSoftware.size() || !SameTextIgnoringCase(keyPath.substr(0, kSoftware.size()), kSoftware)) {
    return nullptr;
  }
  return file.FindKey(std::string(kSoftware) + "WOW6432Node\\" + std::string(keyPath.substr(kSoftware.size())));
}

RegistryFileKey* FindKey(RegistryFile& file, std::string_view keyPath) {
  return const_cast<RegistryFileKey*>(FindKey(std::as_const(file), keyPath));
}

// Readers take the cache's copy.
const RegistryFileKey* FindKey(const std::shared_ptr<const RegistryFileState>& state, std::string_view keyPath) {
  return state ? FindKey(state->file, keyPath) : nullptr;
}

// Writers read, change and replace the whole file under one lock, so two
// writers never lose each other's values. They read afresh, and a file that
// cannot be read or parsed fails the write rather than being replaced by
// settings that never saw it. `change` tells whether there is anything to
// write.
template <typename Change>
bool UpdateFile(const std::string& path, Change change) {
  FileLock lock(path + ".lock");
  if (!lock.Locked()) return false;
  const std::shared_ptr<const RegistryFileState> stored = ReadRegistryFile(path, StopWhenAsked);
  if (!stored->Usable()) return false;
  RegistryFile file = stored->file;
  if (!change(file)) return true;
  // Every save holds the lock, so a temporary file seen now is one that a
  // killed save left behind.
  RemoveLeftTemporaryFiles(path);
  return Store(path, file);
}

// Keys live for one call: each settings function opens the key, does its
// work and closes it. A key reads the file as it was opened, which is what
// a read a moment later would most likely find too, and afresh after its
// own writes.
class FileRegistryKey final : public IRegistryKey {
 public:
  FileRegistryKey(RegistryFileCache& cache, std::string filePath, std::string keyPath,
                  std::shared_ptr<const RegistryFileState> opened, bool writable)
      : cache_(cache),
        filePath_(std::move(filePath)),
        keyPath_(std::move(keyPath)),
        file_(std::move(opened)),
        writable_(writable) {}

  std::optional<RegistryValue> Query(std::string_view valueName) override {
    if (!file_) file_ = cache_.Load(filePath_);
    RequireUsable(*file_, filePath_);
    const RegistryFileKey* key = FindKey(file_, keyPath_);
    if (key == nullptr) return std::nullopt;
    const RegistryFileValue* value = RegistryFile::FindValue(*key, SystemToUtf8(valueName));
    if (value == nullptr) return std::nullopt;
    if (!value->isString) return RegistryValue{};
    const std::string text = Utf8ToSystem(value->data);
    return RegistryValue{true, text.substr(0, text.find('\0'))};
  }

  bool SetString(std::string_view valueName, std::string_view value) override {
    if (!writable_) return false;
    file_.reset();
    return UpdateFile(filePath_, [&](RegistryFile& file) {
      RegistryFileKey* key = FindKey(file, keyPath_);
      if (key == nullptr) key = &file.keys.emplace_back(RegistryFileKey{keyPath_, {}});
      RegistryFile::SetString(*key, SystemToUtf8(valueName), SystemToUtf8(value.substr(0, value.find('\0'))));
      return true;
    });
  }

 private:
  RegistryFileCache& cache_;
  std::string filePath_;
  std::string keyPath_;
  std::shared_ptr<const RegistryFileState> file_;  // none: load at the next read
  bool writable_;
};

class FileRegistry final : public IRegistry {
 public:
  std::unique_ptr<IRegistryKey> CreateKey(std::string_view subKey, std::uint32_t access) override {
    const std::string filePath = SettingsFilePath();
    const fs::path folder = fs::path(filePath).parent_path();
    const std::string folderPath = folder.empty() ? "." : folder.string();
    std::string keyPath(kRootName);
    keyPath += SystemToUtf8(subKey);
    const bool wantsWrite = (access & kKeySetValue) != 0;

    const PathState file = StatPath(filePath);
    if (!file.missing) {
      // Opening never writes to a file that is there: a key it lacks is made
      // by its first value. A file this process may not replace is still
      // read (the service only reads it); its writes fail.
      std::shared_ptr<const RegistryFileState> opened = cache_.Load(filePath, file);
      RequireUsable(*opened, filePath);
      const bool writable = wantsWrite && rights_.Writable(folderPath, filePath, file);
      if (!writable && FindKey(opened, keyPath) == nullptr) return nullptr;  // missing and cannot be made
      return std::make_unique<FileRegistryKey>(cache_, filePath, keyPath, std::move(opened), writable);
    }

    // No file yet: it is made with the key, as the registry makes a missing key.
    if (!wantsWrite || !MakeFolder(folder)) return nullptr;
    if (!rights_.Writable(folderPath, filePath, StatPath(filePath))) return nullptr;
    if (!AddKey(filePath, keyPath)) return nullptr;
    return std::make_unique<FileRegistryKey>(cache_, filePath, keyPath, nullptr, true);
  }

 private:
  static bool MakeFolder(const fs::path& folder) {
    std::error_code ec;
    if (folder.empty() || fs::is_directory(folder, ec)) return true;
    fs::create_directories(folder, ec);
    return !ec;
  }

  static bool AddKey(const std::string& filePath, const std::string& keyPath) {
    return UpdateFile(filePath, [&](RegistryFile& file) {
      if (FindKey(file, keyPath) != nullptr) return false;  // another writer was first
      file.keys.push_back(RegistryFileKey{keyPath, {}});
      return true;
    });
  }

  RegistryFileCache cache_{StopWhenAsked};
  WriteRightsCache rights_;
};

}  // namespace

std::string SettingsFilePath() {
  const char* path = std::getenv("PAVIX_SETTINGS_FILE");
  return (path != nullptr && *path != '\0') ? path : kDefaultSettingsFile;
}

IRegistry& SystemRegistry() {
  static FileRegistry registry;
  return registry;
}

}  // namespace pavix::platform
