#pragma once

#include <windows.h>

#include <array>
#include <deque>
#include <filesystem>
#include <memory>

#include "DpiScale.h"
#include "GdiHandles.h"
#include "RotatingLogFile.h"
#include "TrayIcon.h"
#include "WindowHost.h"
#include "uMain.h"

// The main window on Win32: the controls of kMainLayout, the log pane, the
// tray icon with its menu. Its events go to TfrmMain.
namespace pavix::desktop {

class MainWindow final : public IMainView, private IMessageHandler {
 public:
  // Each log line also goes to `logFile` when there is one.
  MainWindow(IProgramShell& shell, TfrmMain& form, platform::RotatingLogFile* logFile);
  ~MainWindow();
  MainWindow(const MainWindow&) = delete;
  MainWindow& operator=(const MainWindow&) = delete;

  HWND Handle() const { return window_.get(); }

  void SetCaption(MainControl control, const std::string& caption) override;
  void AppendLogLine(const std::string& line) override;
  void DropOldestLogLines(std::size_t count) override;
  // The log file cannot be written: said in the window's log.
  void ReportLogFileTrouble(const std::filesystem::path& file);
  void SetWindowVisible(bool visible) override;
  void SetTrayIconVisible(bool visible) override;
  void SetTrayTip(const std::string& tip) override;

 private:
  LRESULT OnMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) override;
  void OnCommand(int id);
  // Starts, stops and the settings wait for the UI thread's outermost loop.
  void RunAtTopLevel(void (TfrmMain::*handler)());
  void OnTrayMessage(UINT mouseMessage);
  void ShowTrayMenu();
  void OpenLogFolder() const;
  void Paint();
  void Rescale(const DpiScale& scale);
  HWND Control(MainControl control) const;

  IProgramShell& shell_;
  TfrmMain& form_;
  const UINT taskbarCreated_;
  UniqueWindow window_;
  DpiScale scale_;
  platform::UniqueFont font_;  // the message font at scale_
  std::array<HWND, kMainLayout.size()> controls_{};
  std::unique_ptr<TrayIcon> tray_;
  platform::RotatingLogFile* const logFile_;
  std::deque<std::size_t> logLineLengths_;  // of the pane's lines, line break included
};

}  // namespace pavix::desktop
