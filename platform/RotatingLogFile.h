#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "LineWriter.h"

// A log kept on disk across restarts that never grows for ever: lines go to
// `file`, and once it would pass its size it becomes `name.1.ext`, the older
// ones moving up to `name.<keptFiles-1>.ext` and the oldest going. Each file
// starts with a UTF-8 byte-order mark so that plain editors show the Chinese.
// Lines are written on a thread of its own: whoever logs (the UI thread, a
// job) hands a line over and goes on, whatever the disk does.
namespace pavix::platform {

class RotatingLogFile {
 public:
  struct Limits {
    std::uintmax_t maxFileBytes = 1024 * 1024;
    std::size_t keptFiles = 5;  // the current one included
    // What may wait for a slow disk; lines past it are counted instead.
    std::size_t maxQueuedBytes = 256 * 1024;
  };
  // Called on the writer thread, once when writing starts to fail (and once
  // again only after a line was written since): the file's path.
  using TroubleReport = std::function<void(const std::filesystem::path& file)>;
  // The line (UTF-8) that stands for `count` lines left out.
  using LeftOutLine = LineWriter::LeftOutLine;

  RotatingLogFile(std::filesystem::path file, Limits limits, TroubleReport trouble, LeftOutLine leftOutLine);
  // Writes what waits (a local disk takes it in moments), then ends the thread.
  ~RotatingLogFile() = default;
  RotatingLogFile(const RotatingLogFile&) = delete;
  RotatingLogFile& operator=(const RotatingLogFile&) = delete;

  // Any thread; `line` is UTF-8 without its line break. Never waits for the disk.
  void Append(std::string line) { lines_.Append(std::move(line)); }
  // Waits until every line handed over has been written or given up; false
  // when that took longer than `limit`.
  bool WaitUntilWritten(std::chrono::milliseconds limit) { return lines_.WaitUntilWritten(limit); }

  const std::filesystem::path& File() const { return file_; }
  // The file that `age` rotations have made of the current one (0: itself).
  std::filesystem::path RotatedFile(std::size_t age) const;

 private:
  // Writer thread only; a line that cannot be written is dropped.
  void Write(std::string_view bytes);
  void ReportTrouble();
  bool OpenFile();
  void Rotate();

  const std::filesystem::path file_;
  const Limits limits_;
  const TroubleReport trouble_;

  // The writer thread's own.
  std::ofstream out_;
  std::uintmax_t fileBytes_ = 0;
  bool failing_ = false;

  LineWriter lines_;  // last: its thread stops and joins before the rest goes
};

}  // namespace pavix::platform
