/*
 * Lets one process ask a running copy, found by a shared name, to quit. The copy creates a global
 * auto-reset event and a small global mapping holding its process id, and a thread waits on the
 * event and calls the callback once per request until the watch is destroyed. RequestQuit opens
 * both by name, signals the event and returns the id it read.
 */
#include <windows.h>

#include <memory>
#include <string>
#include <thread>

#include "QuitRequests.h"
#include "SystemWide.h"

namespace pavix::platform {

namespace {

struct HandleCloser {
  void operator()(HANDLE handle) const {
    if (handle != nullptr) ::CloseHandle(handle);
  }
};
using UniqueHandle = std::unique_ptr<void, HandleCloser>;

// Global names: the installer runs in the session of whoever installs, the
// copy in the session of whoever logged on first.
std::wstring GlobalName(std::string_view name, const wchar_t* what) {
  // For example, the name "pavix" gives L"Global\\pavix.quit".
  return L"Global\\" + WideFromSystem(name) + what;
}

// The request: an event that the copy waits on, and the copy's process id
// beside it, so that whoever asks can wait for that very process to end.
constexpr const wchar_t* kRequestSuffix = L".quit";
constexpr const wchar_t* kProcessSuffix = L".process";

class EventQuitWatch final : public IQuitWatch {
 public:
  EventQuitWatch(std::string_view name, std::function<void()> onRequest)
      : onRequest_(std::move(onRequest)),
        request_(::CreateEventW(nullptr, FALSE, FALSE, GlobalName(name, kRequestSuffix).c_str())),
        stop_(::CreateEventW(nullptr, TRUE, FALSE, nullptr)),
        process_(::CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, sizeof(DWORD),
                                      GlobalName(name, kProcessSuffix).c_str())) {
    if (process_ != nullptr) {
      if (void* view = ::MapViewOfFile(process_.get(), FILE_MAP_WRITE, 0, 0, sizeof(DWORD))) {
        *static_cast<DWORD*>(view) = ::GetCurrentProcessId();
        ::UnmapViewOfFile(view);
      }
    }
    // Without both events no thread starts, and the watch never calls onRequest_.
    if (request_ != nullptr && stop_ != nullptr) thread_ = std::thread([this] { Run(); });
  }
  ~EventQuitWatch() override {
    // Signalled before the join, so the thread leaves its loop and onRequest_ is never called
    // after destruction; a call already running is waited for.
    if (stop_ != nullptr) ::SetEvent(stop_.get());
    if (thread_.joinable()) thread_.join();
  }
  EventQuitWatch(const EventQuitWatch&) = delete;
  EventQuitWatch& operator=(const EventQuitWatch&) = delete;

 private:
  void Run() {
    // Stop comes first: when both are signalled, the wait reports the lowest index, so stopping
    // wins over a request.
    const HANDLE handles[] = {stop_.get(), request_.get()};
    while (::WaitForMultipleObjects(2, handles, FALSE, INFINITE) == WAIT_OBJECT_0 + 1) onRequest_();
  }

  std::function<void()> onRequest_;
  UniqueHandle request_;
  UniqueHandle stop_;
  UniqueHandle process_;
  std::thread thread_;
};

}  // namespace

std::unique_ptr<IQuitWatch> WatchQuitRequests(std::string_view name, std::function<void()> onRequest) {
  return std::make_unique<EventQuitWatch>(name, std::move(onRequest));
}

unsigned long RequestQuit(std::string_view name) {
  const UniqueHandle request(::OpenEventW(EVENT_MODIFY_STATE, FALSE, GlobalName(name, kRequestSuffix).c_str()));
  if (!request) return 0;
  DWORD processId = 0;
  if (const UniqueHandle process{::OpenFileMappingW(FILE_MAP_READ, FALSE, GlobalName(name, kProcessSuffix).c_str())}) {
    if (const void* view = ::MapViewOfFile(process.get(), FILE_MAP_READ, 0, 0, sizeof(DWORD))) {
      processId = *static_cast<const DWORD*>(view);
      ::UnmapViewOfFile(view);
    }
  }
  // The id is 0 when the mapping could not be read, even though the request was signalled.
  return ::SetEvent(request.get()) ? processId : 0;
}

}  // namespace pavix::platform
