#pragma once

#include <functional>
#include <memory>

// The operating system asking the program to end: Ctrl+C and termination
// signals on POSIX, console close and Ctrl+C events on Windows.
namespace pavix::platform {

class ITerminationWatch {
 public:
  virtual ~ITerminationWatch() = default;
};

// Calls `onRequest` (on a thread of the watch's own) for each request while
// the watch lives; the default reaction (ending the process at once) is off
// meanwhile. POSIX: call it before starting any other thread, so that every
// thread leaves these signals to the watch.
std::unique_ptr<ITerminationWatch> WatchTerminationRequests(std::function<void()> onRequest);

// While it lives, this thread and the threads it starts take none of the
// signals meant for the whole process (POSIX; nothing on Windows), which are
// left to the watches that wait for them: a thread started before the
// watches would otherwise take a SIGTERM or a SIGHUP itself and end the
// program. A signal that comes before its watch waits for it.
class SignalsKeptFromNewThreads {
 public:
  SignalsKeptFromNewThreads();
  ~SignalsKeptFromNewThreads();
  SignalsKeptFromNewThreads(const SignalsKeptFromNewThreads&) = delete;
  SignalsKeptFromNewThreads& operator=(const SignalsKeptFromNewThreads&) = delete;

 private:
  struct Mask;
  std::unique_ptr<Mask> previous_;
};

// Whether a request has reached a watch in this process. Long work on the UI
// thread (reading a huge settings file) asks it, since the request's own
// reaction waits in the UI thread's queue behind that work.
bool TerminationRequestArrived();

}  // namespace pavix::platform
