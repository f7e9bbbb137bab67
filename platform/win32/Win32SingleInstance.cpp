#include <windows.h>

#include <string>

#include "SingleInstance.h"
#include "SystemWide.h"

namespace pavix::platform {

namespace {

class MutexClaim final : public ISingleInstanceClaim {
 public:
  explicit MutexClaim(HANDLE mutex) : mutex_(mutex) {}
  ~MutexClaim() override {
    if (mutex_ != nullptr) ::CloseHandle(mutex_);
  }
  MutexClaim(const MutexClaim&) = delete;
  MutexClaim& operator=(const MutexClaim&) = delete;

 private:
  HANDLE mutex_;
};

}  // namespace

std::unique_ptr<ISingleInstanceClaim> ClaimSingleInstance(std::string_view name) {
  // Not owned, default security, in the global namespace: one copy per
  // machine, whichever session it runs in. Two would share the port and
  // the machine's identity on the cloud, and push each other off.
  const std::wstring global = L"Global\\" + WideFromSystem(name);
  HANDLE mutex = ::CreateMutexW(nullptr, FALSE, global.c_str());
  const DWORD error = ::GetLastError();
  if (mutex != nullptr && error == ERROR_ALREADY_EXISTS) {
    ::CloseHandle(mutex);
    return nullptr;
  }
  // Made by a copy in another session whose security keeps us out: it runs.
  if (mutex == nullptr && error == ERROR_ACCESS_DENIED) return nullptr;
  return std::make_unique<MutexClaim>(mutex);
}

ReloadRequest RequestReloadOfRunningCopy(std::string_view) { return ReloadRequest::NotSent; }

}  // namespace pavix::platform
