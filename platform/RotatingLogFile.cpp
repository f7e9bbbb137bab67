#include "RotatingLogFile.h"

#include <algorithm>
#include <string_view>
#include <system_error>

namespace pavix::platform {

namespace {

constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";
// The line break Notepad has always understood.
constexpr std::string_view kLineEnd = "\r\n";

std::filesystem::path RotatedPath(const std::filesystem::path& file, std::size_t age) {
  if (age == 0) return file;
  std::filesystem::path rotated = file;
  rotated.replace_filename(file.stem().string() + "." + std::to_string(age) + file.extension().string());
  return rotated;
}

}  // namespace

RotatingLogFile::RotatingLogFile(std::filesystem::path file, Limits limits, TroubleReport trouble,
                                 LeftOutLine leftOutLine)
    : file_(std::move(file)),
      limits_(limits),
      trouble_(std::move(trouble)),
      // The file never stops taking lines for good: a failing line is dropped
      // and said once, and the next is tried afresh. At the end, what waits
      // is written: a local disk takes it in moments.
      lines_(
          [this](std::string_view bytes, const std::stop_token&) {
            Write(bytes);
            return true;
          },
          std::move(leftOutLine), {limits.maxQueuedBytes, std::chrono::seconds(5), kLineEnd}) {}

std::filesystem::path RotatingLogFile::RotatedFile(std::size_t age) const { return RotatedPath(file_, age); }

void RotatingLogFile::Write(std::string_view bytes) {
  bool open = out_.is_open() || OpenFile();
  // Also a file left too big by the last run moves aside before it grows.
  if (open && fileBytes_ > kUtf8Bom.size() && fileBytes_ + bytes.size() > limits_.maxFileBytes) {
    Rotate();
    open = OpenFile();
  }
  if (!open) {
    ReportTrouble();
    return;
  }
  out_.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  out_.flush();
  if (!out_) {
    // A full disk or a file taken away: opened afresh at the next line.
    out_.close();
    out_.clear();
    ReportTrouble();
    return;
  }
  fileBytes_ += bytes.size();
  failing_ = false;
}

void RotatingLogFile::ReportTrouble() {
  // One report for a whole stretch of failing lines, not one each.
  if (failing_) return;
  failing_ = true;
  trouble_(file_);
}

bool RotatingLogFile::OpenFile() {
  std::error_code error;
  std::filesystem::create_directories(file_.parent_path(), error);
  out_.clear();
  out_.open(file_, std::ios::binary | std::ios::app);
  if (!out_.is_open()) return false;
  const auto size = std::filesystem::file_size(file_, error);
  fileBytes_ = error ? 0 : size;
  if (fileBytes_ == 0) {
    out_.write(kUtf8Bom.data(), static_cast<std::streamsize>(kUtf8Bom.size()));
    out_.flush();
    if (!out_) {
      out_.close();
      return false;
    }
    fileBytes_ = kUtf8Bom.size();
  }
  return true;
}

void RotatingLogFile::Rotate() {
  out_.close();
  std::error_code error;
  // A file that cannot move is overwritten by the next rename or left: the
  // log goes on either way.
  const std::size_t oldest = std::max<std::size_t>(limits_.keptFiles, 1) - 1;
  std::filesystem::remove(RotatedFile(oldest), error);
  for (std::size_t age = oldest; age > 0; --age) {
    std::filesystem::rename(RotatedFile(age - 1), RotatedFile(age), error);
  }
}

}  // namespace pavix::platform
