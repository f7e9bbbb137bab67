#include "VirtualPrinter.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <mutex>
#include <random>
#include <set>
#include <system_error>

#include "FileOps.h"

namespace pavix::platform {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kSuffix = "-pavix.prn";

// The number of a finished document's file name, or 0 for any other file.
unsigned long long DocumentNumber(const std::string& fileName) {
  if (fileName.size() <= kSuffix.size() || !fileName.ends_with(kSuffix)) return 0;
  unsigned long long number = 0;
  for (std::size_t i = 0; i + kSuffix.size() < fileName.size(); ++i) {
    const char c = fileName[i];
    if (c < '0' || c > '9' || number > 1'000'000'000'000ULL) return 0;
    number = number * 10 + static_cast<unsigned>(c - '0');
  }
  return number;
}

unsigned long long HighestDocumentNumber(const fs::path& folder) {
  unsigned long long highest = 0;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(folder, ec)) {
    highest = std::max(highest, DocumentNumber(entry.path().filename().string()));
  }
  return highest;
}

// The numbers given out in each folder by this process. The folder is
// scanned once, not for every document: a scan per document makes filing
// slower with every document the folder holds. A number is given to one
// document only, so the threads of this process never race for a name; only
// another process can take a number first, which the filing finds out.
class DocumentNumbers {
 public:
  unsigned long long Reserve(const fs::path& folder) {
    std::lock_guard lock(mutex_);
    const auto [highest, added] = highest_.try_emplace(folder.lexically_normal().string(), 0);
    if (added) highest->second = HighestDocumentNumber(folder);
    return ++highest->second;
  }

 private:
  std::mutex mutex_;
  std::map<std::string, unsigned long long> highest_;
};

DocumentNumbers& KnownDocumentNumbers() {
  static DocumentNumbers numbers;
  return numbers;
}

std::string ErrnoText() { return std::strerror(errno); }

// Temporary files of documents that a killed process never finished. Only
// files untouched for a while go: another process filing in the same folder
// writes its document in one go, well within that time. The names are
// those that TemporaryName gives.
constexpr std::string_view kTemporaryPrefix = ".pavix-";
constexpr std::string_view kTemporarySuffix = ".tmp";
constexpr auto kStaleAfter = std::chrono::minutes(1);

void RemoveStaleTemporaries(const fs::path& folder) {
  std::error_code ec;
  const auto now = fs::file_time_type::clock::now();
  for (const auto& entry : fs::directory_iterator(folder, ec)) {
    const std::string name = entry.path().filename().string();
    if (!name.starts_with(kTemporaryPrefix) || !name.ends_with(kTemporarySuffix)) continue;
    std::error_code entryError;
    const auto written = entry.last_write_time(entryError);
    if (!entryError && now - written > kStaleAfter) fs::remove(entry.path(), entryError);
  }
}

// The first use of a folder by this process clears what an earlier one left.
void RemoveStaleTemporariesOnce(const fs::path& folder) {
  static std::mutex mutex;
  static std::set<std::string> cleared;
  std::lock_guard lock(mutex);
  if (cleared.insert(folder.lexically_normal().string()).second) RemoveStaleTemporaries(folder);
}

// A name no other document, thread or process picks at the same moment.
std::string TemporaryName() {
  static std::atomic<unsigned long long> counter{0};
  static const unsigned long long processSalt = std::random_device{}();
  return ".pavix-" + std::to_string(processSalt) + "-" + std::to_string(++counter) + ".tmp";
}

// Renames a finished temporary file to the next free document name. Another
// process may take a number first; the rename then fails on the existing file
// and the next number is tried.
bool FileDocument(const fs::path& folder, const fs::path& tempPath, std::string& errorText) {
  for (;;) {
    const fs::path target = folder / VirtualPrinterFileName(KnownDocumentNumbers().Reserve(folder));
    if (RenameWithoutReplacing(tempPath, target)) return true;
    // Taken before the look at the target, which sets errno anew.
    const std::string reason = ErrnoText();
    std::error_code ec;
    if (!fs::exists(target, ec)) {
      errorText = "cannot file the document as " + target.string() + ": " + reason;
      return false;
    }
  }
}

// An ended document: the printer has it once it is filed.
class FiledDocument final : public ISpooledDocument {
 public:
  enum class Where { Held, Filed, Withdrawn };

  FiledDocument(fs::path folder, fs::path tempPath, Where where)
      : folder_(std::move(folder)), tempPath_(std::move(tempPath)), where_(where) {}
  ~FiledDocument() override {
    // Held and never released: nothing can print it any more.
    if (where_ == Where::Held) RemoveTemporary();
  }
  FiledDocument(const FiledDocument&) = delete;
  FiledDocument& operator=(const FiledDocument&) = delete;

  DocumentStatus Status() override {
    DocumentStatus status;
    if (where_ == Where::Filed) status.state = DocumentStatus::State::Delivered;
    if (where_ == Where::Withdrawn) {
      status.state = DocumentStatus::State::Discarded;
      status.problem = DocumentStatus::Problem::Cancelled;
    }
    return status;
  }

  void Release() override {
    if (where_ == Where::Filed) return;
    if (where_ == Where::Withdrawn) throw SpoolerError(SpoolerError::Step::Release, "the document was withdrawn");
    std::string reason;
    if (!FileDocument(folder_, tempPath_, reason)) throw SpoolerError(SpoolerError::Step::Release, reason);
    where_ = Where::Filed;
  }

  void Withdraw() override {
    if (where_ == Where::Filed) throw SpoolerError(SpoolerError::Step::Withdraw, "the document was already filed");
    RemoveTemporary();
    where_ = Where::Withdrawn;
  }

 private:
  void RemoveTemporary() {
    std::error_code ec;
    fs::remove(tempPath_, ec);
  }

  fs::path folder_;
  fs::path tempPath_;
  Where where_;
};

// The temporary file a document is written to, removed unless it was kept.
class TemporaryDocument {
 public:
  explicit TemporaryDocument(const fs::path& folder) : path_(folder / TemporaryName()) {
    out_.open(path_, std::ios::binary | std::ios::trunc);
  }
  ~TemporaryDocument() {
    if (kept_) return;
    out_.close();
    std::error_code ec;
    fs::remove(path_, ec);
  }
  TemporaryDocument(const TemporaryDocument&) = delete;
  TemporaryDocument& operator=(const TemporaryDocument&) = delete;

  bool IsOpen() const { return out_.is_open(); }
  const fs::path& Path() const { return path_; }
  bool Write(std::span<const std::uint8_t> bytes) {
    out_.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out_);
  }
  bool Close() {
    out_.close();
    return static_cast<bool>(out_);
  }
  // From now on the file belongs to whoever files or removes it.
  const fs::path& Keep() {
    kept_ = true;
    return path_;
  }

 private:
  fs::path path_;
  std::ofstream out_;
  bool kept_ = false;
};

[[noreturn]] void FailWriting(SpoolerError::Step step, const fs::path& path) {
  throw SpoolerError(step, "cannot write " + path.string() + ": " + ErrnoText());
}

}  // namespace

std::string VirtualPrinterFileName(unsigned long long number) {
  char digits[24];
  std::snprintf(digits, sizeof digits, "%06llu", number);
  return digits + std::string(kSuffix);
}

// A held document is filed only when it is released: until then it is a
// temporary file that a reader of the folder does not count.
std::unique_ptr<ISpooledDocument> VirtualPrinter::Submit(const RawDocument& document) const {
  RemoveStaleTemporariesOnce(folder_);
  auto file = std::make_unique<TemporaryDocument>(folder_);
  // Whether its file can be made is what tells whether the folder can be used.
  std::string reason = file->IsOpen() ? "" : ErrnoText();
  std::error_code ec;
  // Making the folder is for the first job.
  if (!file->IsOpen() && !fs::is_directory(folder_, ec) && fs::create_directories(folder_, ec)) {
    file = std::make_unique<TemporaryDocument>(folder_);
    if (!file->IsOpen()) reason = ErrnoText();
  }
  if (!file->IsOpen()) {
    if (ec) reason = ec.message();
    throw SpoolerError(SpoolerError::Step::Open, "the folder " + folder_.string() + " cannot be used: " + reason);
  }
  for (const std::vector<std::uint8_t>& block : document.blocks) {
    if (!file->Write(block)) FailWriting(SpoolerError::Step::Write, file->Path());
  }
  if (!file->Close()) FailWriting(SpoolerError::Step::EndDocument, file->Path());
  if (document.hold) return std::make_unique<FiledDocument>(folder_, file->Keep(), FiledDocument::Where::Held);
  if (!FileDocument(folder_, file->Path(), reason)) throw SpoolerError(SpoolerError::Step::EndDocument, reason);
  return std::make_unique<FiledDocument>(folder_, file->Keep(), FiledDocument::Where::Filed);
}

PrinterState VirtualPrinter::State() const {
  std::ifstream file(folder_ / kVirtualPrinterStateFile);
  if (!file) return PrinterState::Ready;
  std::string word;
  file >> word;
  static const std::map<std::string, PrinterState, std::less<>> kWords = {
      {"ready", PrinterState::Ready},          {"offline", PrinterState::Offline},    {"paused", PrinterState::Paused},
      {"paper-out", PrinterState::OutOfPaper}, {"door-open", PrinterState::DoorOpen}, {"error", PrinterState::Error},
  };
  const auto found = kWords.find(word);
  return found != kWords.end() ? found->second : PrinterState::Unknown;
}

}  // namespace pavix::platform
