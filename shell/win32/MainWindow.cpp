#include "MainWindow.h"

#include "Browser.h"
#include "CodePage.h"
#include "DesktopMessages.h"
#include "LayoutControls.h"
#include "WideText.h"

namespace pavix::desktop {

namespace {

constexpr DWORD kMainStyle = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN;
constexpr DWORD kMainExStyle = WS_EX_DLGMODALFRAME | WS_EX_APPWINDOW;
// The first display's work runs once the window is up, not inside ShowWindow.
constexpr UINT kFormShowMessage = WM_APP + 2;
constexpr COLORREF kTeal = RGB(0, 128, 128);
constexpr COLORREF kWarningRed = RGB(192, 0, 0);

}  // namespace

MainWindow::MainWindow(IProgramShell& shell, TfrmMain& form, platform::RotatingLogFile* logFile)
    : shell_(shell), form_(form), taskbarCreated_(RegisterWindowMessageW(L"TaskbarCreated")), logFile_(logFile) {
  window_ = CreateHostedWindow(kMainWindowClass, kMainStyle, kMainExStyle, WideFromUtf8(kMainWindow.caption),
                               kMainWindow.clientWidth, kMainWindow.clientHeight, nullptr, *this);
  scale_ = DpiScale::OfWindow(Handle());
  font_ = MessageFont(scale_);
  controls_ = CreateLayoutControls(Handle(), kMainLayout, font_.get(), scale_);
  CenterOver(Handle(), nullptr);
  tray_ = std::make_unique<TrayIcon>(Handle(), kTrayCallbackMessage, ProgramIcon(GetSystemMetrics(SM_CXSMICON)),
                                     WideFromUtf8(texts::kTrayTip));
  // The tray icon is there from the start.
  tray_->SetVisible(true);
}

MainWindow::~MainWindow() {
  tray_.reset();
  window_.reset();
}

HWND MainWindow::Control(MainControl control) const { return controls_[IndexOf(kMainLayout, control)]; }

void MainWindow::SetCaption(MainControl control, const std::string& caption) {
  HWND target = Control(control);
  if (target != nullptr) SetWindowTextW(target, WideFromSystem(caption).c_str());
}

void MainWindow::AppendLogLine(const std::string& line) {
  HWND memo = Control(MainControl::Memo);
  const std::wstring text = WideFromSystem(line) + L"\r\n";
  const auto end = static_cast<WPARAM>(GetWindowTextLengthW(memo));
  SendMessageW(memo, EM_SETSEL, end, static_cast<LPARAM>(end));
  SendMessageW(memo, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(text.c_str()));
  logLineLengths_.push_back(text.size());
  // The same line, time stamp and all, for whoever looks back after a restart.
  if (logFile_ != nullptr) logFile_->Append(platform::SystemToUtf8(line));
}

void MainWindow::DropOldestLogLines(std::size_t count) {
  // The pane wraps long lines, so its own line numbers are not the log's:
  // the characters to drop are counted from what was appended.
  std::size_t characters = 0;
  for (; count > 0 && !logLineLengths_.empty(); --count) {
    characters += logLineLengths_.front();
    logLineLengths_.pop_front();
  }
  if (characters == 0) return;
  HWND memo = Control(MainControl::Memo);
  SendMessageW(memo, EM_SETSEL, 0, static_cast<LPARAM>(characters));
  SendMessageW(memo, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(L""));
}

void MainWindow::ReportLogFileTrouble(const std::filesystem::path& file) {
  RunUiAction(shell_, [this, &file] {
    form_.AddLog(texts::ToSystemCodePage(texts::kLogFileUnwritable) +
                 platform::Utf16ToSystem(std::u16string(file.u16string())));
  });
}

void MainWindow::OpenLogFolder() const {
  if (logFile_ == nullptr) return;
  const std::filesystem::path folder = logFile_->File().parent_path();
  std::error_code error;
  // Before the first line the folder may not be there yet.
  std::filesystem::create_directories(folder, error);
  platform::OpenFolder(folder);
}

void MainWindow::SetWindowVisible(bool visible) {
  ShowWindow(Handle(), visible ? SW_SHOW : SW_HIDE);
  if (visible) SetForegroundWindow(Handle());
}

void MainWindow::SetTrayIconVisible(bool visible) { tray_->SetVisible(visible); }

void MainWindow::SetTrayTip(const std::string& tip) { tray_->SetTip(WideFromSystem(tip)); }

void MainWindow::RunAtTopLevel(void (TfrmMain::*handler)()) {
  // A click may arrive while a log line or a stop pumps messages; the form
  // outlives the queue's last loop, the window does not.
  shell_.Ui().PostAtTopLevel([&form = form_, handler] { (form.*handler)(); });
}

void MainWindow::OnCommand(int id) {
  // "退出" only asks the loops to end, which is sound at any depth.
  if (id == static_cast<int>(kExitCommand)) RunUiAction(shell_, [this] { form_.N1Click(); });
  if (id == static_cast<int>(kOpenLogFolderCommand)) OpenLogFolder();
  if (id == ControlIdOf(IndexOf(kMainLayout, MainControl::FlatButton1))) RunAtTopLevel(&TfrmMain::FlatButton1Click);
  if (id == ControlIdOf(IndexOf(kMainLayout, MainControl::FlatButton2))) RunAtTopLevel(&TfrmMain::FlatButton2Click);
  if (id == ControlIdOf(IndexOf(kMainLayout, MainControl::FlatButton4)))
    RunUiAction(shell_, [this] { form_.FlatButton4Click(); });
}

void MainWindow::OnTrayMessage(UINT mouseMessage) {
  if (mouseMessage == WM_LBUTTONDBLCLK) {
    RunUiAction(shell_, [this] { form_.TrayIcon1DblClick(); });
  } else if (mouseMessage == WM_RBUTTONUP) {
    ShowTrayMenu();
  }
}

void MainWindow::ShowTrayMenu() {
  HMENU menu = CreatePopupMenu();
  if (menu == nullptr) return;
  if (logFile_ != nullptr) {
    AppendMenuW(menu, MF_STRING, kOpenLogFolderCommand, WideFromUtf8(texts::kOpenLogFolder).c_str());
  }
  AppendMenuW(menu, MF_STRING, kExitCommand, WideFromUtf8(texts::kExitMenuItem).c_str());
  POINT cursor{};
  GetCursorPos(&cursor);
  // Without the foreground the menu would not close when the user clicks elsewhere.
  SetForegroundWindow(Handle());
  TrackPopupMenu(menu, TPM_RIGHTBUTTON, cursor.x, cursor.y, 0, Handle(), nullptr);
  PostMessageW(Handle(), WM_NULL, 0, 0);
  DestroyMenu(menu);
}

void MainWindow::Paint() {
  PAINTSTRUCT paint;
  HDC dc = BeginPaint(Handle(), &paint);
  for (const auto& entry : kMainLayout) {
    if (entry.kind != ControlKind::Panel) continue;
    const RECT band = scale_(RECT{entry.left, entry.top, entry.left + entry.width, entry.top + entry.height});
    // The thin panel is the separator under the top band.
    FillRect(dc, &band, GetSysColorBrush(entry.height <= 2 ? COLOR_BTNSHADOW : COLOR_BTNFACE));
  }
  EndPaint(Handle(), &paint);
}

void MainWindow::Rescale(const DpiScale& scale) {
  scale_ = scale;
  auto font = MessageFont(scale_);
  PlaceLayoutControls(controls_, kMainLayout, font.get(), scale_);
  font_ = std::move(font);  // no control uses the old one any longer
  InvalidateRect(Handle(), nullptr, TRUE);
}

LRESULT MainWindow::OnMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_COMMAND:
      if (HIWORD(wParam) == BN_CLICKED || lParam == 0) OnCommand(LOWORD(wParam));
      return 0;
    case WM_CLOSE: {
      bool mayClose = false;
      RunUiAction(shell_, [this, &mayClose] { mayClose = form_.FormCloseQuery(); });
      if (mayClose) shell_.Terminate(0);
      return 0;
    }
    case WM_QUERYENDSESSION: return TRUE;  // hiding to the tray must not hold up the end of the session
    case WM_ENDSESSION:
      if (wParam != FALSE) RunUiAction(shell_, [this] { form_.N1Click(); });
      return 0;
    case WM_SHOWWINDOW:
      if (wParam != FALSE) PostMessageW(window, kFormShowMessage, 0, 0);
      break;
    case kFormShowMessage:
      if (IsWindowVisible(window)) RunAtTopLevel(&TfrmMain::FormShow);
      return 0;
    case kTrayCallbackMessage: OnTrayMessage(static_cast<UINT>(LOWORD(lParam))); return 0;
    case WM_CTLCOLORSTATIC: {
      auto dc = reinterpret_cast<HDC>(wParam);
      auto control = reinterpret_cast<HWND>(lParam);
      if (control == Control(MainControl::Memo)) {
        // The read-only log keeps the look of a writing surface.
        SetBkColor(dc, GetSysColor(COLOR_WINDOW));
        return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_WINDOW));
      }
      if (control == Control(MainControl::lblModel)) SetTextColor(dc, kTeal);
      if (control == Control(MainControl::lblAddressWarning)) SetTextColor(dc, kWarningRed);
      SetBkColor(dc, GetSysColor(COLOR_BTNFACE));
      return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_BTNFACE));
    }
    case WM_PAINT: Paint(); return 0;
    case WM_DPICHANGED: Rescale(FollowDpiChange(window, wParam, lParam)); return 0;
    default:
      if (message == taskbarCreated_ && taskbarCreated_ != 0) {
        tray_->Restore();
        return 0;
      }
      break;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

}  // namespace pavix::desktop
