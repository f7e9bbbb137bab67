// Log lines on a writer thread: lines in order, a caller that never waits for
// the output, the lines that did not fit counted in their place, and an end
// that a stuck reader cannot hold up.
#include "LineWriter.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

namespace pavix::platform {
namespace {

using namespace std::chrono_literals;

// An output that takes lines only while open; closed, a write waits until it
// opens or the writer stops, as a pipe nobody reads does.
class GatedOutput {
 public:
  explicit GatedOutput(bool open) : open_(open) {}

  LineWriter::Output Writer() {
    return [this](std::string_view bytes, const std::stop_token& stop) {
      std::unique_lock lock(mutex_);
      ++attempts_;
      changed_.notify_all();
      if (!changed_.wait(lock, stop, [this] { return open_ || gone_; })) return false;
      if (gone_) return false;
      text_ += bytes;
      changed_.notify_all();
      return true;
    };
  }
  void Open() { Set(open_, true); }
  void Close() { Set(gone_, true); }
  // Waits until a write has begun; false when none did within 10 s.
  bool WaitForAttempt() {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, 10s, [this] { return attempts_ > 0; });
  }
  bool WaitForText(const std::string& ending) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, 10s, [&] { return text_.ends_with(ending); });
  }
  std::string Text() {
    std::lock_guard lock(mutex_);
    return text_;
  }

 private:
  void Set(bool& flag, bool value) {
    std::lock_guard lock(mutex_);
    flag = value;
    changed_.notify_all();
  }
  std::mutex mutex_;
  std::condition_variable_any changed_;
  bool open_;
  bool gone_ = false;
  int attempts_ = 0;
  std::string text_;
};

std::string LeftOut(std::size_t count) { return "left out: " + std::to_string(count); }

// Lines of 9 bytes with their newline: 30 bytes of queue hold three.
constexpr LineWriter::Limits kThreeLines{30, 50ms};

TEST(LineWriter, WritesEveryLineInOrder) {
  GatedOutput output(true);
  {
    LineWriter log(output.Writer(), LeftOut, {});
    for (int i = 0; i < 1000; ++i) log.Append("line " + std::to_string(i));
  }
  std::string expected;
  for (int i = 0; i < 1000; ++i) expected += "line " + std::to_string(i) + "\n";
  EXPECT_EQ(output.Text(), expected);
}

TEST(LineWriter, AStuckOutputCountsWhatDidNotFitInItsPlace) {
  GatedOutput output(false);
  LineWriter log(output.Writer(), LeftOut, kThreeLines);
  log.Append("line 001");  // being written, and still held
  ASSERT_TRUE(output.WaitForAttempt());
  log.Append("line 002");
  log.Append("line 003");
  for (int i = 4; i <= 8; ++i) log.Append("line 00" + std::to_string(i));  // none waits for the output
  output.Open();
  // Said once the output moves, without waiting for another line.
  ASSERT_TRUE(output.WaitForText("left out: 5\n"));
  log.Append("line 009");
  ASSERT_TRUE(output.WaitForText("line 009\n"));
  EXPECT_EQ(output.Text(), "line 001\nline 002\nline 003\nleft out: 5\nline 009\n");
}

TEST(LineWriter, TheEndIsNotHeldUpByAStuckOutput) {
  GatedOutput output(false);
  {
    LineWriter log(output.Writer(), LeftOut, kThreeLines);
    log.Append("line 001");
    ASSERT_TRUE(output.WaitForAttempt());
    log.Append("line 002");
  }  // returns after the 50 ms grace; a hang is caught by the test's time-out
  EXPECT_EQ(output.Text(), "");
}

TEST(LineWriter, AGoneOutputKeepsNothing) {
  GatedOutput output(false);
  {
    LineWriter log(output.Writer(), LeftOut, kThreeLines);
    log.Append("line 001");
    ASSERT_TRUE(output.WaitForAttempt());
    output.Close();
    for (int i = 0; i < 100; ++i) log.Append("line 002");
    output.Open();
    log.Append("line 003");
  }  // the writer has stopped: whatever it did is done
  // The writer stopped writing for good: no line reached the output, and the
  // end did not wait out the grace for lines that nobody will read.
  EXPECT_EQ(output.Text(), "");
}

}  // namespace
}  // namespace pavix::platform
