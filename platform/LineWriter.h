#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <stop_token>
#include <string>
#include <string_view>
#include <thread>

// Log lines written on a thread of their own: whoever logs (the UI thread, a
// job) hands a line over and goes on, whatever the output does (a pipe that
// nobody reads, a slow disk). Lines keep their order; while the output stands
// still at most `maxQueuedBytes` of them wait, and the rest are counted, the
// count taking their place once the output moves again.
namespace pavix::platform {

class LineWriter {
 public:
  // Writes bytes, true once all are out; false when the stop came first or
  // the output is gone.
  using Output = std::function<bool(std::string_view, const std::stop_token&)>;
  // The line that stands for `count` lines left out.
  using LeftOutLine = std::function<std::string(std::size_t count)>;

  struct Limits {
    std::size_t maxQueuedBytes = 256 * 1024;
    // At the end, what still waits is written for at most this long.
    std::chrono::milliseconds flushGrace{1000};
    // Ends each line: "\n", or "\r\n" for files that Notepad opens.
    std::string_view lineEnd = "\n";
  };

  LineWriter(Output output, LeftOutLine leftOutLine, Limits limits);
  ~LineWriter();
  LineWriter(const LineWriter&) = delete;
  LineWriter& operator=(const LineWriter&) = delete;

  // Any thread; `line` comes without its line end. Never waits for the output.
  void Append(std::string line);
  // Waits until every line handed over has been written or given up; false
  // when that took longer than `limit`.
  bool WaitUntilWritten(std::chrono::milliseconds limit);

 private:
  void WriteLines(const std::stop_token& stop);
  void Queue(std::string line);

  const Output output_;
  const LeftOutLine leftOutLine_;
  const Limits limits_;
  std::mutex mutex_;
  std::condition_variable_any changed_;
  std::deque<std::string> queued_;
  std::size_t queuedBytes_ = 0;
  std::size_t leftOut_ = 0;
  bool writing_ = false;
  bool outputGone_ = false;
  std::jthread writer_;  // last: it stops and joins before the rest goes
};

}  // namespace pavix::platform
