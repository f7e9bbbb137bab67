#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

namespace pavix::platform {

// A look-up of a host's first IPv4 address that whoever asked can walk away
// from: the system's resolver may take its whole time-out (a DNS server that
// does not answer), and a stop, or the program's exit, must not wait for it.
// It runs in the system's own background (the C library's on Linux, the
// socket library's from Windows 8 on; Windows 7, and builds for the thread
// sanitizer, look up in the constructor).
class NameLookup {
 public:
  explicit NameLookup(const std::string& host);
  ~NameLookup();  // walks away from a look-up still under way
  NameLookup(const NameLookup&) = delete;
  NameLookup& operator=(const NameLookup&) = delete;

  enum class Outcome { Found, Failed, Pending };
  // Waits at most `timeout` for the answer.
  Outcome WaitFor(std::chrono::milliseconds timeout);
  // Found: the address, in network byte order.
  std::uint32_t Address() const;
  // Failed: the resolver's error number, as "error N".
  std::string FailureText() const;

 private:
  struct State;
  std::shared_ptr<State> state_;
};

}  // namespace pavix::platform
