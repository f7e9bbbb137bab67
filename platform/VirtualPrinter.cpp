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

  bool Release(std::string& errorText) override {
    if (where_ == Where::Filed) return true;
    if (where_ == Where::Withdrawn) {
      errorText = "the document was withdrawn";
      return false;
    }
    if (!FileDocument(folder_, tempPath_, errorText)) return false;
    where_ = Where::Filed;
    return true;
  }

  bool Withdraw(std::string& errorText) override {
    if (where_ == Where::Filed) {
      errorText = "the document was already filed";
      return false;
    }
    RemoveTemporary();
    where_ = Where::Withdrawn;
    return true;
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

class VirtualPrinterConnection final : public IPrinterConnection {
 public:
  explicit VirtualPrinterConnection(fs::path folder) : folder_(std::move(folder)) {}

  ~VirtualPrinterConnection() override {
    if (inDocument_ || out_.is_open()) Discard();
  }

  // The first document's file, made when the printer is opened: whether it
  // can be made is what tells whether the folder can be used.
  bool Prepare(std::string& errorText) {
    if (CreateDocumentFile()) return true;
    errorText = ErrnoText();
    return false;
  }

  bool StartDocument(const std::string&, const std::string&) override {
    if (inDocument_) return Fail("a document is already open");
    if (!out_.is_open() && !CreateDocumentFile())
      return Fail("cannot create " + tempPath_.string() + ": " + ErrnoText());
    inDocument_ = true;
    return true;
  }

  bool StartPage() override { return inDocument_ || Fail("no document is open"); }

  bool Write(std::span<const std::uint8_t> bytes, std::size_t& written) override {
    written = 0;
    if (!inDocument_) return Fail("no document is open");
    out_.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out_) return Fail("cannot write " + tempPath_.string() + ": " + ErrnoText());
    written = bytes.size();
    return true;
  }

  bool EndPage() override { return inDocument_ || Fail("no document is open"); }

  bool EndDocument() override {
    if (!inDocument_) return Fail("no document is open");
    out_.close();
    if (!out_) {
      Discard();
      return Fail("cannot write " + tempPath_.string() + ": " + ErrnoText());
    }
    inDocument_ = false;
    if (hold_) {
      ended_ = std::make_unique<FiledDocument>(folder_, tempPath_, FiledDocument::Where::Held);
      return true;
    }
    std::string reason;
    if (!FileDocument(folder_, tempPath_, reason)) {
      Discard();
      return Fail(reason);
    }
    ended_ = std::make_unique<FiledDocument>(folder_, tempPath_, FiledDocument::Where::Filed);
    return true;
  }

  // A held document is filed only when it is released: until then it is a
  // temporary file that a reader of the folder does not count.
  bool HoldUntilReleased() override {
    hold_ = true;
    return true;
  }

  std::unique_ptr<ISpooledDocument> TakeSpooledDocument() override { return std::move(ended_); }

  std::string LastErrorText() const override { return lastError_; }

 private:
  bool Fail(std::string text) {
    lastError_ = std::move(text);
    return false;
  }

  bool CreateDocumentFile() {
    tempPath_ = folder_ / TemporaryName();
    out_.open(tempPath_, std::ios::binary | std::ios::trunc);
    return out_.is_open();
  }

  void Discard() {
    out_.close();
    std::error_code ec;
    fs::remove(tempPath_, ec);
    inDocument_ = false;
  }

  fs::path folder_;
  fs::path tempPath_;
  std::ofstream out_;
  bool inDocument_ = false;
  bool hold_ = false;
  std::unique_ptr<FiledDocument> ended_;
  std::string lastError_;
};

}  // namespace

std::string VirtualPrinterFileName(unsigned long long number) {
  char digits[24];
  std::snprintf(digits, sizeof digits, "%06llu", number);
  return digits + std::string(kSuffix);
}

std::unique_ptr<IPrinterConnection> VirtualPrinter::Open(std::string& errorText) const {
  RemoveStaleTemporariesOnce(folder_);
  auto connection = std::make_unique<VirtualPrinterConnection>(folder_);
  std::string reason;
  if (connection->Prepare(reason)) return connection;
  // Making the folder is for the first job.
  std::error_code ec;
  if (!fs::is_directory(folder_, ec) && fs::create_directories(folder_, ec) && connection->Prepare(reason)) {
    return connection;
  }
  if (ec) reason = ec.message();
  errorText = "the folder " + folder_.string() + " cannot be used: " + reason;
  return nullptr;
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
