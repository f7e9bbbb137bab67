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

// While it lives, the threads that this thread starts take none of the
// signals meant for the whole process (POSIX; nothing on Windows): a thread
// that must start before the watches, such as the log's writer, would
// otherwise take a SIGTERM or a SIGHUP itself and end the program.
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
