#include <winsock2.h>
#include <ws2tcpip.h>

#include <condition_variable>
#include <cstring>
#include <mutex>

#include "NameLookup.h"

namespace pavix::platform {

namespace {

// From Windows 8 on, GetAddrInfoExW looks up in the background when given an
// OVERLAPPED, and GetAddrInfoExCancel ends it early; Windows 7 refuses the
// OVERLAPPED, and the look-up is then made at once, as before.
using CancelFunction = INT(WSAAPI*)(LPHANDLE);

CancelFunction CancelLookUp() {
  static const auto cancel = [] {
    const HMODULE winsock = ::GetModuleHandleW(L"ws2_32.dll");
    return winsock == nullptr ? nullptr
                              : reinterpret_cast<CancelFunction>(
                                    reinterpret_cast<void*>(::GetProcAddress(winsock, "GetAddrInfoExCancel")));
  }();
  return cancel;
}

std::wstring Wide(const std::string& text) {
  if (text.empty()) return {};
  const int size = ::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(size), L'\0');
  ::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(), size);
  return wide;
}

std::uint32_t FirstAddress(const sockaddr* found) {
  sockaddr_in address{};
  std::memcpy(&address, found, sizeof address);
  return address.sin_addr.s_addr;
}

}  // namespace

// The system writes its answer into the request from a thread of its own
// pool: until the completion comes, the request holds itself, so that
// whoever asked may walk away.
struct NameLookup::State {
  // The OVERLAPPED that the completion hands back leads to its request.
  struct Pending {
    OVERLAPPED overlapped{};
    State* owner = nullptr;
  };
  Pending pending;
  std::wstring host;
  ADDRINFOEXW* result = nullptr;
  HANDLE cancel = nullptr;
  std::mutex mutex;
  std::condition_variable answered;
  bool done = false;
  int error = 0;
  std::uint32_t address = 0;
  std::shared_ptr<State> self;

  ~State() {
    if (result != nullptr) ::FreeAddrInfoExW(result);
  }

  void Settle(int outcome) {
    error = outcome;
    if (outcome == 0 && result != nullptr) address = FirstAddress(result->ai_addr);
    if (outcome == 0 && result == nullptr) error = WSAHOST_NOT_FOUND;
    done = true;
  }

  static void CALLBACK Finished(DWORD outcome, DWORD, LPWSAOVERLAPPED overlapped) {
    State* state = reinterpret_cast<Pending*>(overlapped)->owner;
    std::shared_ptr<State> keep;  // may be the last: let go after the lock
    std::lock_guard lock(state->mutex);
    state->Settle(static_cast<int>(outcome));
    keep = std::move(state->self);
    state->answered.notify_all();
  }

  // The headers declare the routine's type as an opaque pointer.
  static LPLOOKUPSERVICE_COMPLETION_ROUTINE CompletionRoutine() {
    return reinterpret_cast<LPLOOKUPSERVICE_COMPLETION_ROUTINE>(reinterpret_cast<void*>(&Finished));
  }

  void LookUpAtOnce(const std::string& name) {
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_protocol = IPPROTO_TCP;
    addrinfo* found = nullptr;
    error = ::getaddrinfo(name.c_str(), nullptr, &hints, &found);
    if (error == 0 && found == nullptr) error = WSAHOST_NOT_FOUND;
    if (found != nullptr) {
      address = FirstAddress(found->ai_addr);
      ::freeaddrinfo(found);
    }
    done = true;
  }
};

NameLookup::NameLookup(const std::string& host) : state_(std::make_shared<State>()) {
  // Whoever looks up first starts the socket library, which stays up.
  static const bool socketsStarted = [] {
    WSADATA data;
    return ::WSAStartup(MAKEWORD(2, 2), &data) == 0;
  }();
  (void)socketsStarted;
  State& state = *state_;
  state.pending.owner = &state;
  state.host = Wide(host);
  ADDRINFOEXW hints{};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_protocol = IPPROTO_TCP;
  std::lock_guard lock(state.mutex);
  state.self = state_;
  const int started = ::GetAddrInfoExW(state.host.c_str(), nullptr, NS_DNS, nullptr, &hints, &state.result, nullptr,
                                       &state.pending.overlapped, State::CompletionRoutine(), &state.cancel);
  if (started == WSA_IO_PENDING) return;
  state.self.reset();
  if (started == 0) {
    state.Settle(0);
  } else {
    state.LookUpAtOnce(host);
  }
}

NameLookup::~NameLookup() {
  std::lock_guard lock(state_->mutex);
  // The completion still comes, cancelled, and lets the request go.
  if (!state_->done && state_->cancel != nullptr && CancelLookUp() != nullptr) CancelLookUp()(&state_->cancel);
}

NameLookup::Outcome NameLookup::WaitFor(std::chrono::milliseconds timeout) {
  std::unique_lock lock(state_->mutex);
  if (!state_->answered.wait_for(lock, timeout, [this] { return state_->done; })) return Outcome::Pending;
  return state_->error == 0 ? Outcome::Found : Outcome::Failed;
}

std::uint32_t NameLookup::Address() const { return state_->address; }

std::string NameLookup::FailureText() const { return "error " + std::to_string(state_->error); }

}  // namespace pavix::platform
