/*
 * Receives service-manager notifications for tests on a Unix datagram socket bound at a given
 * path. Messages are taken in only while ReadUntil or ReadFor runs. Each datagram is stored in
 * `received` with its arrival time. Count, LongestWatchdogGap and Sequence then look only at what
 * has already been read, so a test must read before it checks.
 */
#include "ServiceManagerInbox.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

namespace pavix::test {

ServiceManagerInbox::ServiceManagerInbox(const std::string& path)
    : fd_(::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0)) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // A path that does not fit sun_path, with room for its terminating zero, leaves the socket
  // unbound, and Bound() reports false.
  if (path.size() >= sizeof address.sun_path) return;
  std::memcpy(address.sun_path, path.data(), path.size());
  bound_ = ::bind(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
}

ServiceManagerInbox::~ServiceManagerInbox() { ::close(fd_); }

bool ServiceManagerInbox::ReadUntil(const std::function<bool(const std::string&)>& wanted, Clock::duration limit) {
  const auto end = Clock::now() + limit;
  for (auto now = Clock::now(); now < end; now = Clock::now()) {
    pollfd wait{fd_, POLLIN, 0};
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - now).count();
    // The timeout is at least 1 ms, so less than a millisecond left still waits instead of
    // spinning. A timeout or error goes back to the time check.
    if (::poll(&wait, 1, static_cast<int>(std::max<long long>(left, 1))) != 1) continue;
    char buffer[1024];
    // A datagram longer than 1024 bytes is cut to its first 1024.
    const ssize_t size = ::recv(fd_, buffer, sizeof buffer, 0);
    if (size < 0) continue;
    // Timestamps record when the test read the message, not when it was sent.
    received.push_back({Clock::now(), std::string(buffer, static_cast<std::size_t>(size))});
    if (wanted(received.back().text)) return true;
  }
  return false;
}

bool ServiceManagerInbox::ReadUntil(const std::string& wanted, Clock::duration limit) {
  // Only a message equal to `wanted` as a whole stops the read.
  return ReadUntil([&](const std::string& text) { return text == wanted; }, limit);
}

void ServiceManagerInbox::ReadFor(Clock::duration time) {
  // The predicate never matches, so this reads for the whole time given.
  ReadUntil([](const std::string&) { return false; }, time);
}

std::size_t ServiceManagerInbox::Count(const std::string& text) const {
  return static_cast<std::size_t>(
      std::count_if(received.begin(), received.end(), [&](const Message& m) { return m.text == text; }));
}

// Pings at 0, 3 and 10 s give gaps of 3 and 7, so 7; with `from` 2 s before the first ping, that 2
// s counts too. With no pings it returns zero.
ServiceManagerInbox::Clock::duration ServiceManagerInbox::LongestWatchdogGap(
    std::optional<Clock::time_point> from) const {
  Clock::duration longest{};
  std::optional<Clock::time_point> last = from;
  for (const Message& message : received) {
    if (message.text != "WATCHDOG=1") continue;
    if (last) longest = std::max(longest, message.at - *last);
    last = message.at;
  }
  return longest;
}

// For READY=1, two pings, then STOPPING=1 this gives "READY=1\nWATCHDOG=1 x2\nSTOPPING=1\n".
std::string ServiceManagerInbox::Sequence() const {
  std::string sequence;
  int pings = 0;
  const auto flush = [&] {
    if (pings > 0) sequence += "WATCHDOG=1 x" + std::to_string(pings) + "\n";
    pings = 0;
  };
  for (const Message& message : received) {
    if (message.text == "WATCHDOG=1") {
      ++pings;
      continue;
    }
    flush();
    sequence += message.text + "\n";
  }
  flush();
  return sequence;
}

}  // namespace pavix::test
