#include <netdb.h>
#include <netinet/in.h>
#include <signal.h>

#include <condition_variable>
#include <cstring>
#include <mutex>

#include "NameLookup.h"

namespace pavix::platform {

namespace {

// The thread sanitizer cannot follow the threads that the C library starts
// for itself, and fails in them: its builds look up at once, in the asker's
// thread, as the program did before.
#if defined(__SANITIZE_THREAD__)
constexpr bool kLookUpInBackground = false;
#else
constexpr bool kLookUpInBackground = true;
#endif

}  // namespace

// getaddrinfo_a writes its answer into the request from a thread of the C
// library's own, and a look-up that is running cannot be cancelled: the
// request lives until the library says it is done. Until then it holds
// itself, so that whoever asked may walk away.
struct NameLookup::State {
  std::string host;
  addrinfo hints{};
  gaicb request{};
  sigevent notification{};
  std::mutex mutex;
  std::condition_variable answered;
  bool done = false;
  int submitError = 0;  // the look-up could not even begin, or its answer when made at once
  std::shared_ptr<State> self;

  ~State() {
    if (request.ar_result != nullptr) freeaddrinfo(request.ar_result);
  }

  static void Finished(sigval value) {
    auto* state = static_cast<State*>(value.sival_ptr);
    std::shared_ptr<State> keep;  // may be the last: let go after the lock
    std::lock_guard lock(state->mutex);
    state->done = true;
    keep = std::move(state->self);
    state->answered.notify_all();
  }

  int Error() { return submitError != 0 || !kLookUpInBackground ? submitError : gai_error(&request); }
};

NameLookup::NameLookup(const std::string& host) : state_(std::make_shared<State>()) {
  State& state = *state_;
  state.host = host;
  state.hints.ai_family = AF_INET;
  state.hints.ai_socktype = SOCK_STREAM;
  state.hints.ai_protocol = IPPROTO_TCP;
  state.request.ar_name = state.host.c_str();
  state.request.ar_request = &state.hints;
  state.notification.sigev_notify = SIGEV_THREAD;
  state.notification.sigev_notify_function = &State::Finished;
  state.notification.sigev_value.sival_ptr = &state;
  if (!kLookUpInBackground) {
    state.submitError = getaddrinfo(host.c_str(), nullptr, &state.hints, &state.request.ar_result);
    state.done = true;
    return;
  }
  gaicb* list[] = {&state.request};
  std::lock_guard lock(state.mutex);
  state.self = state_;
  state.submitError = getaddrinfo_a(GAI_NOWAIT, list, 1, &state.notification);
  if (state.submitError != 0) {
    state.self.reset();
    state.done = true;
  }
}

NameLookup::~NameLookup() {
  // A request still queued is taken back, and no notification comes for it;
  // one that runs finishes alone and lets itself go.
  if (kLookUpInBackground && state_->submitError == 0 && gai_cancel(&state_->request) == EAI_CANCELED) {
    std::lock_guard lock(state_->mutex);
    state_->self.reset();
  }
}

NameLookup::Outcome NameLookup::WaitFor(std::chrono::milliseconds timeout) {
  std::unique_lock lock(state_->mutex);
  // Also asked directly: a notification that the library could not start a
  // thread for never comes.
  state_->answered.wait_for(lock, timeout, [this] { return state_->done || state_->Error() != EAI_INPROGRESS; });
  const int error = state_->Error();
  if (error == EAI_INPROGRESS) return Outcome::Pending;
  return error == 0 && state_->request.ar_result != nullptr ? Outcome::Found : Outcome::Failed;
}

std::uint32_t NameLookup::Address() const {
  sockaddr_in address{};
  std::memcpy(&address, state_->request.ar_result->ai_addr, sizeof address);
  return address.sin_addr.s_addr;
}

std::string NameLookup::FailureText() const { return "error " + std::to_string(state_->Error()); }

}  // namespace pavix::platform
