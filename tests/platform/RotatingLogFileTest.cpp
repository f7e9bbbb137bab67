// The log file on disk: what a restart finds, how far it may grow, and a
// folder that cannot be written.
#include "RotatingLogFile.h"

#include <gtest/gtest.h>

#include <chrono>
#include <mutex>
#include <string>
#include <vector>

#include "TestSupport.h"

namespace pavix::platform {
namespace {

using namespace std::chrono_literals;

constexpr std::string_view kBom = "\xEF\xBB\xBF";

struct Troubles {
  std::mutex mutex;
  std::vector<std::filesystem::path> files;

  RotatingLogFile::TroubleReport Report() {
    return [this](const std::filesystem::path& file) {
      std::lock_guard lock(mutex);
      files.push_back(file);
    };
  }
  std::size_t Count() {
    std::lock_guard lock(mutex);
    return files.size();
  }
};

std::string LeftOut(std::size_t count) { return "left out " + std::to_string(count); }

std::string NumberedLine(int number) { return "2026-12-13 10:00:00  打印机 line " + std::to_string(number); }

// The file's lines without the byte-order mark and the line breaks.
std::vector<std::string> LinesOf(const std::filesystem::path& file) {
  std::string text = test::ReadFileText(file);
  EXPECT_TRUE(text.starts_with(kBom)) << file;
  text.erase(0, kBom.size());
  std::vector<std::string> lines;
  for (std::size_t start = 0; start < text.size();) {
    const std::size_t end = text.find("\r\n", start);
    if (end == std::string::npos) {
      ADD_FAILURE() << "no line break at the end of " << file;
      break;
    }
    lines.push_back(text.substr(start, end - start));
    start = end + 2;
  }
  return lines;
}

TEST(RotatingLogFileTest, RotationKeepsTheNewestLinesInAtMostTheConfiguredFilesEachUnderItsSize) {
  test::TempDir folder;
  const auto path = folder / "logs" / "pavix-print-server.log";
  const RotatingLogFile::Limits limits{4096, 3, 1024 * 1024};
  Troubles troubles;
  constexpr int kLines = 2000;  // about 100 KiB: many times what three files hold
  {
    RotatingLogFile log(path, limits, troubles.Report(), LeftOut);
    for (int number = 0; number < kLines; ++number) log.Append(NumberedLine(number));
    ASSERT_TRUE(log.WaitUntilWritten(10s));
    EXPECT_EQ(log.RotatedFile(2), folder / "logs" / "pavix-print-server.2.log");
  }
  std::vector<std::filesystem::path> files;
  for (const auto& entry : std::filesystem::directory_iterator(folder / "logs")) files.push_back(entry.path());
  EXPECT_EQ(files.size(), 3u);
  // Oldest first, the lines run on from file to file up to the last one written.
  std::vector<std::string> lines;
  for (const char* name : {"pavix-print-server.2.log", "pavix-print-server.1.log", "pavix-print-server.log"}) {
    const auto file = folder / "logs" / name;
    ASSERT_TRUE(std::filesystem::exists(file)) << name;
    EXPECT_LE(std::filesystem::file_size(file), limits.maxFileBytes) << name;
    // Full files, not a line or two each.
    if (std::string(name) != "pavix-print-server.log") {
      EXPECT_GT(std::filesystem::file_size(file), limits.maxFileBytes - 100) << name;
    }
    for (auto& line : LinesOf(file)) lines.push_back(std::move(line));
  }
  ASSERT_FALSE(lines.empty());
  const int first = kLines - static_cast<int>(lines.size());
  EXPECT_GT(first, 0);
  for (std::size_t index = 0; index < lines.size(); ++index) {
    ASSERT_EQ(lines[index], NumberedLine(first + static_cast<int>(index)));
  }
  EXPECT_EQ(troubles.Count(), 0u);
}

TEST(RotatingLogFileTest, ARestartAppendsToTheFileTheLastRunLeft) {
  test::TempDir folder;
  const auto path = folder / "pavix-print-server.log";
  Troubles troubles;
  {
    RotatingLogFile log(path, {}, troubles.Report(), LeftOut);
    log.Append("服务成功启动");
    log.Append("first run's last line");
  }  // the end writes what waits, without a WaitUntilWritten
  {
    RotatingLogFile log(path, {}, troubles.Report(), LeftOut);
    log.Append("second run");
  }
  // One mark at the start only: Notepad would show a second one in the text.
  EXPECT_EQ(LinesOf(path), (std::vector<std::string>{"服务成功启动", "first run's last line", "second run"}));
  EXPECT_EQ(troubles.Count(), 0u);
}

TEST(RotatingLogFileTest, AFileLeftTooBigByTheLastRunMovesAsideBeforeItGrows) {
  test::TempDir folder;
  const auto path = folder / "pavix-print-server.log";
  test::WriteFileText(path, std::string(kBom) + std::string(5000, 'x') + "\r\n");
  {
    Troubles troubles;
    RotatingLogFile log(path, {4096, 2, 1024 * 1024}, troubles.Report(), LeftOut);
    log.Append("after the restart");
  }
  EXPECT_EQ(LinesOf(path), std::vector<std::string>{"after the restart"});
  EXPECT_EQ(LinesOf(folder / "pavix-print-server.1.log"), std::vector<std::string>{std::string(5000, 'x')});
}

TEST(RotatingLogFileTest, AFolderThatCannotBeMadeIsReportedOnceAndLoggingGoesOn) {
  test::TempDir folder;
  // A plain file where the folder should be: no folder can be made there,
  // whoever runs the test (root included).
  test::WriteFileText(folder / "logs", "in the way");
  Troubles troubles;
  RotatingLogFile log(folder / "logs" / "pavix-print-server.log", {}, troubles.Report(), LeftOut);
  const auto start = std::chrono::steady_clock::now();
  for (int number = 0; number < 1000; ++number) log.Append(NumberedLine(number));
  const auto appending = std::chrono::steady_clock::now() - start;
  ASSERT_TRUE(log.WaitUntilWritten(10s));
  ASSERT_EQ(troubles.Count(), 1u);
  EXPECT_EQ(troubles.files[0], folder / "logs" / "pavix-print-server.log");
  // The callers were never held up by the failing disk.
  EXPECT_LT(appending, 1s);
  log.Append("one more");
  ASSERT_TRUE(log.WaitUntilWritten(10s));
  EXPECT_EQ(troubles.Count(), 1u);
}

TEST(RotatingLogFileTest, AFolderThatBecomesWritableTakesTheNextLinesWithoutAnotherReport) {
  test::TempDir folder;
  test::WriteFileText(folder / "logs", "in the way");
  Troubles troubles;
  RotatingLogFile log(folder / "logs" / "pavix-print-server.log", {}, troubles.Report(), LeftOut);
  log.Append("lost");
  ASSERT_TRUE(log.WaitUntilWritten(10s));
  std::filesystem::remove(folder / "logs");
  log.Append("written once the folder can be made");
  ASSERT_TRUE(log.WaitUntilWritten(10s));
  EXPECT_EQ(LinesOf(folder / "logs" / "pavix-print-server.log"),
            std::vector<std::string>{"written once the folder can be made"});
  EXPECT_EQ(troubles.Count(), 1u);
}

}  // namespace
}  // namespace pavix::platform
