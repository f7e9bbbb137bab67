#include <pthread.h>
#include <signal.h>

#include <atomic>
#include <thread>

#include "TerminationRequests.h"

namespace pavix::platform {

namespace {

// The watched signals are blocked in every thread and taken by one thread per
// watch in sigwait; SIGUSR2, sent to that thread alone, ends the wait when
// the watch is destroyed.
constexpr int kWakeSignal = SIGUSR2;

sigset_t SignalSet(std::initializer_list<int> signals) {
  sigset_t set;
  sigemptyset(&set);
  for (const int signal : signals) sigaddset(&set, signal);
  return set;
}

class SignalWatch final : public ITerminationWatch {
 public:
  SignalWatch(std::initializer_list<int> signals, std::function<void()> onRequest)
      : watched_(SignalSet(signals)), onRequest_(std::move(onRequest)) {
    sigaddset(&watched_, kWakeSignal);
    pthread_sigmask(SIG_BLOCK, &watched_, &previousMask_);
    thread_ = std::thread([this] { Run(); });
  }

  ~SignalWatch() override {
    stopping_ = true;
    pthread_kill(thread_.native_handle(), kWakeSignal);
    thread_.join();
    pthread_sigmask(SIG_SETMASK, &previousMask_, nullptr);
  }

  SignalWatch(const SignalWatch&) = delete;
  SignalWatch& operator=(const SignalWatch&) = delete;

 private:
  void Run() {
    // A watch made before another must not leave that one's signals to this
    // thread's default action.
    const sigset_t all = SignalSet({SIGINT, SIGTERM, SIGHUP, kWakeSignal});
    pthread_sigmask(SIG_BLOCK, &all, nullptr);
    while (true) {
      int signal = 0;
      if (sigwait(&watched_, &signal) != 0) continue;
      if (stopping_) return;
      if (signal != kWakeSignal) onRequest_();
    }
  }

  sigset_t watched_;
  std::function<void()> onRequest_;
  std::atomic<bool> stopping_{false};
  sigset_t previousMask_{};
  std::thread thread_;
};

}  // namespace

std::unique_ptr<ITerminationWatch> WatchTerminationRequests(std::function<void()> onRequest) {
  return std::make_unique<SignalWatch>(std::initializer_list<int>{SIGINT, SIGTERM}, std::move(onRequest));
}

std::unique_ptr<ITerminationWatch> WatchReloadRequests(std::function<void()> onRequest) {
  return std::make_unique<SignalWatch>(std::initializer_list<int>{SIGHUP}, std::move(onRequest));
}

}  // namespace pavix::platform
