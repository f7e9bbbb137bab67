/*
 * Runs a private CUPS scheduler and a fake network printer for tests. CupsSandbox writes a
 * cupsd.conf and cups-files.conf that put every folder, log and socket under a temporary root,
 * spawns cupsd in the foreground, waits for its socket to appear, then points CUPS_SERVER and
 * libcups at that socket until destruction. The queue helpers run the CUPS command-line tools with
 * "-h" set to that socket. SocketPrinter listens on a loopback TCP port, and its server thread
 * takes each accepted connection as one job, stores it, optionally files it in a folder, and wakes
 * WaitForJobs.
 */
#include "CupsSandbox.h"

#include <arpa/inet.h>
#include <cups/cups.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>

// Passed to posix_spawn so each child inherits the test's environment, including CUPS_SERVER once
// Start has set it.
extern char** environ;

namespace pavix::test {

namespace fs = std::filesystem;

namespace {

// Returns the child's pid, or -1 when the spawn fails; argv[0] must be a full path because
// posix_spawn does not search PATH. The pointers stay valid because `command` outlives the call.
int Spawn(const std::vector<std::string>& command) {
  std::vector<char*> argv;
  for (const auto& argument : command) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  pid_t pid = -1;
  if (::posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return -1;
  return pid;
}

// True only when the child was spawned, was reaped, and exited normally with status 0; a child
// killed by a signal counts as a failure.
bool RunToSuccess(const std::vector<std::string>& command) {
  const int pid = Spawn(command);
  int status = 0;
  return pid > 0 && ::waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace

// Every file the scheduler writes is named here and lies in the sandbox: its
// defaults (the printcap in /run/cups, for one) are the system's.
CupsSandbox::CupsSandbox(bool start) : socket_((root_ / "cups.sock").string()) {
  // These are the folders that cups-files.conf names below; they must exist before cupsd starts.
  for (const char* folder : {"conf", "spool", "cache", "state", "tmp", "log"}) fs::create_directories(root_ / folder);
  // The scheduler runs its back-ends as the unprivileged lp user.
  fs::permissions(root_.Path(), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                    fs::perms::others_read | fs::perms::others_exec);
  const std::string root = root_.Path().string();
  // The scheduler listens only on the socket path and allows every request at "/" and under the
  // default policy, so lpadmin, cupsdisable and cancel need no authentication.
  WriteFileText(root_ / "conf" / "cupsd.conf",
                "Listen " + socket_ +
                    "\nLogLevel warn\nWebInterface No\nBrowsing Off\n"
                    "<Location />\n  Order allow,deny\n  Allow all\n</Location>\n"
                    "<Policy default>\n  <Limit All>\n    Order allow,deny\n    Allow all\n  </Limit>\n</Policy>\n");
  // Each path the scheduler writes to is redirected under the sandbox root; no self-signed
  // certificates are made.
  WriteFileText(root_ / "conf" / "cups-files.conf",
                "ServerRoot " + root + "/conf\nRequestRoot " + root + "/spool\nCacheDir " + root + "/cache\nStateDir " +
                    root + "/state\nTempDir " + root + "/tmp\nAccessLog " + root + "/log/access_log\nErrorLog " + root +
                    "/log/error_log\nPageLog " + root + "/log/page_log\nPrintcap " + root +
                    "/state/printcap\nServerKeychain " + root +
                    "/conf/ssl\nCreateSelfSignedCerts no\nUser lp\nGroup lp\nSystemGroup lpadmin root\n");
  if (start) Start();
}

// Calling Start on a running scheduler does not spawn a second one; it only reports whether the
// socket exists. Otherwise it waits at most 100 × 50 ms = 5 s for the socket, and a failed spawn
// leaves pid_ at -1, which ends the wait at once.
bool CupsSandbox::Start() {
  if (pid_ > 0) return fs::exists(socket_);
  const std::string root = root_.Path().string();
  pid_ = Spawn({"/usr/sbin/cupsd", "-f", "-c", root + "/conf/cupsd.conf", "-s", root + "/conf/cups-files.conf"});
  for (int waited = 0; pid_ > 0 && !fs::exists(socket_) && waited < 100; ++waited) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  if (!fs::exists(socket_)) return false;
  // The environment and libcups are switched to the sandbox only after the socket exists, so a
  // false return leaves both untouched.
  server_ = std::make_unique<ScopedEnv>("CUPS_SERVER", socket_);
  cupsSetServer(socket_.c_str());  // libcups keeps the server it saw first per thread
  return true;
}

// The client settings are undone first, then cupsd is sent SIGTERM and reaped so that no zombie
// outlives the test.
CupsSandbox::~CupsSandbox() {
  cupsSetServer(nullptr);
  server_.reset();
  if (pid_ > 0) {
    ::kill(pid_, SIGTERM);
    int status = 0;
    ::waitpid(pid_, &status, 0);
  }
}

bool CupsSandbox::Admin(const std::vector<std::string>& arguments) const {
  // "-h socket_" comes before the caller's arguments so every lpadmin call targets this scheduler.
  std::vector<std::string> command{"/usr/sbin/lpadmin", "-h", socket_};
  command.insert(command.end(), arguments.begin(), arguments.end());
  return RunToSuccess(command);
}

bool CupsSandbox::AddRawQueue(const std::string& name, const std::string& deviceUri) const {
  // "-E" enables the new queue and makes it accept jobs, and "-m raw" passes job bytes to the
  // device unchanged.
  return Admin({"-p", name, "-E", "-v", deviceUri, "-m", "raw"});
}

bool CupsSandbox::Disable(const std::string& printer) const {
  return RunToSuccess({"/usr/sbin/cupsdisable", "-h", socket_, printer});
}

bool CupsSandbox::Enable(const std::string& printer) const {
  return RunToSuccess({"/usr/sbin/cupsenable", "-h", socket_, printer});
}

bool CupsSandbox::CancelJobs(const std::string& printer) const {
  return RunToSuccess({"/usr/bin/cancel", "-h", socket_, "-a", printer});
}

int CupsSandbox::ActiveJobs(const std::string& printer) const {
  cups_job_t* jobs = nullptr;
  // CUPS_HTTP_DEFAULT uses the server chosen in Start; the job list is freed at once because only
  // the count is returned.
  const int count = cupsGetJobs2(CUPS_HTTP_DEFAULT, &jobs, printer.c_str(), 0, CUPS_WHICHJOBS_ACTIVE);
  cupsFreeJobs(count, jobs);
  return count;
}

// The constructor starts listening straight away and throws if the port cannot be bound.
SocketPrinter::SocketPrinter(std::filesystem::path jobFolder) : jobFolder_(std::move(jobFolder)) { Listen(); }

SocketPrinter::~SocketPrinter() { SwitchOff(); }

// On the first call port_ is 0, so the kernel picks a free port and getsockname reads it back.
// SwitchOn calls this again with that port kept, and SO_REUSEADDR lets the same port be bound
// again.
void SocketPrinter::Listen() {
  listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  const int reuse = 1;
  ::setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &reuse, sizeof reuse);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(static_cast<std::uint16_t>(port_));
  socklen_t length = sizeof address;
  if (::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(listener_, 16) != 0 ||
      ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    ::close(listener_);
    listener_ = -1;
    throw std::runtime_error("the socket printer cannot listen");
  }
  port_ = ntohs(address.sin_port);
  // The server thread starts only once port_ is final.
  server_ = std::jthread([this](std::stop_token stop) { Serve(stop); });
}

// Returns at once when already switched off. The thread is stopped and joined before the listener
// is closed, so Serve never polls a closed descriptor; after the close, connections to the port
// are refused.
void SocketPrinter::SwitchOff() {
  if (listener_ < 0) return;
  server_.request_stop();
  server_.join();
  ::close(listener_);
  listener_ = -1;
}

// Serve reads the limit once per accepted connection, so a change affects the next job and not the
// one being read.
void SocketPrinter::StopReadingAfter(std::size_t bytes) {
  std::lock_guard lock(mutex_);
  readLimit_ = bytes;
}

std::size_t SocketPrinter::ReadLimit() {
  std::lock_guard lock(mutex_);
  return readLimit_;
}

void SocketPrinter::SwitchOn() {
  if (listener_ < 0) Listen();
}

void SocketPrinter::Serve(std::stop_token stop) {
  // Polling in short steps lets the destructor stop the server promptly.
  auto readable = [&stop](int fd) {
    pollfd poller{fd, POLLIN, 0};
    while (!stop.stop_requested()) {
      // Each poll waits at most 50 ms; the lambda returns false only when a stop has been
      // requested.
      if (::poll(&poller, 1, 50) > 0) return true;
    }
    return false;
  };
  while (readable(listener_)) {
    const int connection = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    // A failed accept is skipped, and the loop goes back to waiting.
    if (connection < 0) continue;
    std::vector<std::uint8_t> job;
    std::uint8_t buffer[4096];
    const std::size_t limit = ReadLimit();
    ssize_t n = 0;
    // The loop stops at the limit, on a stop request, at end of stream, or on a read error. Each
    // read is capped at the bytes left: with a limit of 10000 it reads 4096, 4096, then 1808.
    while (job.size() < limit && readable(connection) &&
           (n = ::read(connection, buffer, std::min(sizeof buffer, limit - job.size()))) > 0) {
      job.insert(job.end(), buffer, buffer + n);
    }
    if (job.size() >= limit) {
      // Stuck until switched off: what the sender still has waits in its
      // buffers, and a sender that has written everything waits for an end
      // that never comes.
      std::mutex stuck;
      std::unique_lock lock(stuck);
      // The predicate is never true, so this wait returns only when the stop token is triggered,
      // that is on SwitchOff or destruction.
      std::condition_variable_any().wait(lock, stop, [] { return false; });
    }
    ::close(connection);
    std::lock_guard lock(mutex_);
    if (!jobFolder_.empty()) {
      char name[16];
      // Files are numbered from the count of jobs already kept, so the first job is 000001.prn.
      std::snprintf(name, sizeof name, "%06zu.prn", jobs_.size() + 1);
      // Written under another name first, so a reader never sees half a job.
      const auto path = jobFolder_ / name;
      WriteFileText(fs::path(path).concat(".part"), std::string(job.begin(), job.end()));
      fs::rename(fs::path(path).concat(".part"), path);
    }
    // Each connection adds one job, even an empty one or one cut short by a stop request.
    jobs_.push_back(std::move(job));
    changed_.notify_all();
  }
}

// Returns a copy of every job received so far; that can be more than `count`, or fewer if the
// timeout passed first.
std::vector<std::vector<std::uint8_t>> SocketPrinter::WaitForJobs(std::size_t count,
                                                                  std::chrono::milliseconds timeout) {
  std::unique_lock lock(mutex_);
  changed_.wait_for(lock, timeout, [&] { return jobs_.size() >= count; });
  return jobs_;
}

}  // namespace pavix::test
