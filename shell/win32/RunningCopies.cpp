#include "RunningCopies.h"

#include <windows.h>

#include <memory>
#include <vector>

#include "DesktopMessages.h"
#include "QuitRequests.h"
#include "uMain.h"

namespace pavix::desktop {

namespace {

struct HandleCloser {
  void operator()(HANDLE handle) const { ::CloseHandle(handle); }
};
using UniqueHandle = std::unique_ptr<void, HandleCloser>;

}  // namespace

int CloseRunningCopies(unsigned long timeoutMs) {
  std::vector<UniqueHandle> processes;
  HWND window = nullptr;
  while ((window = ::FindWindowExW(nullptr, window, kMainWindowClass, nullptr)) != nullptr) {
    DWORD processId = 0;
    ::GetWindowThreadProcessId(window, &processId);
    if (processId == 0 || processId == ::GetCurrentProcessId()) continue;
    // Opened before the request, so the wait sees the end of this very process.
    UniqueHandle process(::OpenProcess(SYNCHRONIZE, FALSE, processId));
    if (!::PostMessageW(window, WM_COMMAND, MAKEWPARAM(kExitCommand, 0), 0)) continue;
    if (process) processes.push_back(std::move(process));
  }
  // A copy in another session has no window here: it is asked by name.
  const DWORD elsewhere = platform::RequestQuit(kSingleInstanceName);
  if (elsewhere != 0 && elsewhere != ::GetCurrentProcessId()) {
    if (UniqueHandle process{::OpenProcess(SYNCHRONIZE, FALSE, elsewhere)}) processes.push_back(std::move(process));
  }
  const ULONGLONG deadline = ::GetTickCount64() + timeoutMs;
  for (const auto& process : processes) {
    const ULONGLONG now = ::GetTickCount64();
    const DWORD left = now < deadline ? static_cast<DWORD>(deadline - now) : 0;
    if (::WaitForSingleObject(process.get(), left) != WAIT_OBJECT_0) return 1;
  }
  return 0;
}

}  // namespace pavix::desktop
