/*
 * Hosts top-level windows whose messages go to an IMessageHandler object, and runs the modal loop
 * for dialogs. CreateHostedWindow registers both window classes on first use and passes the
 * handler as the creation parameter. HostedWindowProc stores it in the window's user data at
 * WM_NCCREATE and forwards each later message to it. WindowDeleter clears that pointer before
 * destroying the window, so late messages fall to DefWindowProcW. RunModal disables the owner and
 * pumps the thread's messages until its predicate holds.
 */
#include "WindowHost.h"

#include "DesktopMessages.h"
#include "DpiScale.h"
#include "Exception.h"
#include "Win32ErrorText.h"

namespace pavix::desktop {

namespace {

LRESULT CALLBACK HostedWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  // Messages before WM_NCCREATE, such as WM_GETMINMAXINFO, find no pointer yet and go to
  // DefWindowProcW below.
  if (message == WM_NCCREATE) {
    const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lParam);
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
  }
  auto* handler = reinterpret_cast<IMessageHandler*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  return handler != nullptr ? handler->OnMessage(window, message, wParam, lParam)
                            : DefWindowProcW(window, message, wParam, lParam);
}

void RegisterClassOnce(const wchar_t* name) {
  WNDCLASSEXW windowClass{};
  windowClass.cbSize = sizeof windowClass;
  windowClass.lpfnWndProc = HostedWindowProc;
  windowClass.hInstance = GetModuleHandleW(nullptr);
  windowClass.hIcon = ProgramIcon(GetSystemMetrics(SM_CXICON));
  windowClass.hIconSm = ProgramIcon(GetSystemMetrics(SM_CXSMICON));
  windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  windowClass.lpszClassName = name;
  // A class that already exists is accepted; any other failure is thrown with the system's error
  // text.
  if (RegisterClassExW(&windowClass) == 0 && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) {
    throw Exception("A window class could not be registered: " + platform::Win32ErrorText(GetLastError()));
  }
}

}  // namespace

void WindowDeleter::operator()(HWND window) const {
  // The pointer is cleared first, so WM_DESTROY and the messages after it no longer reach a
  // handler that may be mid-destruction.
  SetWindowLongPtrW(window, GWLP_USERDATA, 0);
  DestroyWindow(window);
}

HICON ProgramIcon(int size) {
  // Shared icons: the system keeps them for the life of the process.
  auto icon =
      static_cast<HICON>(LoadImageW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(1), IMAGE_ICON, size, size, LR_SHARED));
  return icon != nullptr ? icon : LoadIconW(nullptr, IDI_APPLICATION);
}

UniqueWindow CreateHostedWindow(const wchar_t* windowClass, DWORD style, DWORD exStyle, const std::wstring& caption,
                                int clientWidth, int clientHeight, HWND owner, IMessageHandler& handler) {
  // A function-local static runs this once per process, even when first calls happen at the same
  // time.
  static const bool registered = [] {
    RegisterClassOnce(kMainWindowClass);
    RegisterClassOnce(kDialogWindowClass);
    return true;
  }();
  (void)registered;
  RECT frame{0, 0, clientWidth, clientHeight};
  // This grows the rectangle by the caption and borders of this style, so the window's outer size
  // yields the requested client area.
  AdjustWindowRectEx(&frame, style, FALSE, exStyle);
  HWND window = CreateWindowExW(exStyle, windowClass, caption.c_str(), style, CW_USEDEFAULT, CW_USEDEFAULT,
                                frame.right - frame.left, frame.bottom - frame.top, owner, nullptr,
                                GetModuleHandleW(nullptr), &handler);
  if (window == nullptr) throw Exception("A window could not be made: " + platform::Win32ErrorText(GetLastError()));
  // Its monitor is known once it exists.
  SetClientSize(window, clientWidth, clientHeight, DpiScale::OfWindow(window));
  return UniqueWindow(window);
}

void CenterOver(HWND window, HWND over) {
  RECT area{};
  if (over != nullptr && IsWindowVisible(over)) {
    GetWindowRect(over, &area);
  } else {
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &area, 0);
  }
  RECT own{};
  GetWindowRect(window, &own);
  const int width = own.right - own.left;
  const int height = own.bottom - own.top;
  // For example, a 1920×1040 work area and a 400×300 window give left 760 and top 370.
  const int left = area.left + (area.right - area.left - width) / 2;
  const int top = area.top + (area.bottom - area.top - height) / 2;
  SetWindowPos(window, nullptr, left < 0 ? 0 : left, top < 0 ? 0 : top, 0, 0,
               SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void RunModal(HWND dialog, HWND owner, const std::function<bool()>& done) {
  const bool ownerWasEnabled = owner != nullptr && IsWindowEnabled(owner);
  if (ownerWasEnabled) EnableWindow(owner, FALSE);
  ShowWindow(dialog, SW_SHOW);
  SetForegroundWindow(dialog);
  MSG message;
  while (!done()) {
    // GetMessageW gives 0 on WM_QUIT and -1 on failure; either one ends this loop.
    const BOOL got = GetMessageW(&message, nullptr, 0, 0);
    if (got <= 0) {
      // The quit request belongs to the main loop: leave it there.
      if (got == 0) PostQuitMessage(static_cast<int>(message.wParam));
      break;
    }
    // IsDialogMessageW turns Tab, Enter and Esc into dialog navigation and commands.
    if (!IsDialogMessageW(dialog, &message)) {
      TranslateMessage(&message);
      DispatchMessageW(&message);
    }
  }
  // The owner comes back before the dialog goes, so the activation returns to it.
  if (ownerWasEnabled) EnableWindow(owner, TRUE);
  ShowWindow(dialog, SW_HIDE);
  if (owner != nullptr && IsWindowVisible(owner)) SetActiveWindow(owner);
}

}  // namespace pavix::desktop
