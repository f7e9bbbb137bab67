#include <pthread.h>
#include <signal.h>

#include <atomic>
#include <thread>

#include "ReloadRequests.h"

namespace pavix::platform {

namespace {

// SIGHUP is blocked in every thread and taken by the watch's thread in
// sigwait; SIGUSR1, sent to that thread alone, ends the wait when the watch
// is destroyed.
constexpr int kWakeSignal = SIGUSR1;

sigset_t SignalSet(std::initializer_list<int> signals) {
  sigset_t set;
  sigemptyset(&set);
  for (const int signal : signals) sigaddset(&set, signal);
  return set;
}

class HangUpWatch final : public IReloadWatch {
 public:
  explicit HangUpWatch(std::function<void()> onRequest) : onRequest_(std::move(onRequest)) {
    const sigset_t set = SignalSet({SIGHUP, kWakeSignal});
    pthread_sigmask(SIG_BLOCK, &set, &previousMask_);
    thread_ = std::thread([this] { Run(); });
  }

  ~HangUpWatch() override {
    stopping_ = true;
    pthread_kill(thread_.native_handle(), kWakeSignal);
    thread_.join();
    pthread_sigmask(SIG_SETMASK, &previousMask_, nullptr);
  }

  HangUpWatch(const HangUpWatch&) = delete;
  HangUpWatch& operator=(const HangUpWatch&) = delete;

 private:
  void Run() {
    // The termination watch, made after this thread, blocks its signals only
    // in the threads that come after it: this one must not take them.
    const sigset_t others = SignalSet({SIGINT, SIGTERM});
    pthread_sigmask(SIG_BLOCK, &others, nullptr);
    const sigset_t set = SignalSet({SIGHUP, kWakeSignal});
    while (true) {
      int signal = 0;
      if (sigwait(&set, &signal) != 0) continue;
      if (stopping_) return;
      if (signal == SIGHUP) onRequest_();
    }
  }

  std::function<void()> onRequest_;
  std::atomic<bool> stopping_{false};
  sigset_t previousMask_{};
  std::thread thread_;
};

}  // namespace

std::unique_ptr<IReloadWatch> WatchReloadRequests(std::function<void()> onRequest) {
  return std::make_unique<HangUpWatch>(std::move(onRequest));
}

}  // namespace pavix::platform
