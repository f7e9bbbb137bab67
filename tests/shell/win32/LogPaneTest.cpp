// The Win32 log pane after many lines: the newest whole lines stay, however
// the pane wraps them, and the text it holds stops growing.
#include <windows.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "CodePage.h"
#include "MainWindow.h"
#include "Win32Shell.h"

namespace pavix::desktop {
namespace {

std::wstring PaneText(HWND main) {
  HWND memo = FindWindowExW(main, nullptr, L"EDIT", nullptr);
  EXPECT_NE(memo, nullptr);
  std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(memo)) + 1, L'\0');
  text.resize(static_cast<std::size_t>(GetWindowTextW(memo, text.data(), static_cast<int>(text.size()))));
  return text;
}

TEST(LogPane, KeepsAboutTheNewestWholeLinesEvenWhenTheyWrap) {
  Win32Shell shell{std::filesystem::path()};  // no log file: the test writes nothing outside its process
  TfrmMain form(shell, [] { return platform::CalendarDateTime{2026, 12, 13, 9, 30, 0}; });
  auto& window = dynamic_cast<MainWindow&>(shell.CreateMainWindow(form));
  form.Attach(window);
  // Each line wraps in the 440-pixel pane: its own line count is not the log's.
  const std::string filler(150, 'x');
  // Past the first drop; each wrapped line costs Wine's edit control milliseconds.
  constexpr int kLines = 6000;
  std::size_t longestText = 0;
  for (int number = 0; number < kLines; ++number) {
    form.AddLog(filler + " line " + std::to_string(number));
    if (number % 500 == 499) longestText = std::max(longestText, PaneText(window.Handle()).size());
  }
  const std::wstring text = PaneText(window.Handle());
  std::vector<std::wstring> lines;
  for (std::size_t start = 0; start < text.size();) {
    const std::size_t end = text.find(L"\r\n", start);
    ASSERT_NE(end, std::wstring::npos) << "the pane ends with a line break";
    lines.push_back(text.substr(start, end - start));
    start = end + 2;
  }
  ASSERT_GE(lines.size(), kLogLinesKept);
  ASSERT_LE(lines.size(), kLogLinesKept + kLogLinesDroppedAtOnce);
  for (std::size_t index = 0; index < lines.size(); ++index) {
    const int number = kLines - static_cast<int>(lines.size() - index);
    const std::string expected = LogLine({2026, 12, 13, 9, 30, 0}, filler + " line " + std::to_string(number));
    const std::u16string wide = platform::SystemToUtf16(expected);
    ASSERT_EQ(lines[index], std::wstring(wide.begin(), wide.end())) << index;
  }
  // The pane never held more than 5,500 of the longest lines.
  EXPECT_LE(longestText, (kLogLinesKept + kLogLinesDroppedAtOnce) * (lines.back().size() + 2));
  shell.DestroyMainWindow();
}

}  // namespace
}  // namespace pavix::desktop
