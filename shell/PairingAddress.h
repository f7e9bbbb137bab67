#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

// The address the pairing code carries (LocalAddr) against the ones the PC
// has now: after a router hands the PC another address, every phone still
// posts to the old one, and only the PC can notice before an order fails.
namespace pavix {

// Fills `addresses` with the host's IPv4 addresses; false when they cannot be had.
using HostAddressLister = std::function<bool(std::vector<std::string>& addresses)>;

// The host's addresses when `saved` is not among them; nullopt when it is,
// when it is no IPv4 address (nothing saved, or a host name) or a loopback
// one, or when the
// host's addresses cannot be had: no warning on a guess.
std::optional<std::vector<std::string>> AddressesWithout(const std::string& saved);

// The warning (UTF-8) naming the saved address and the current ones, and
// what to do: the log line and the pairing dialog's message.
std::string AddressGoneText(const std::string& saved, const std::vector<std::string>& current);
// The same, short enough for the main window's line.
std::string AddressGoneLabel(const std::string& saved);

// Lets a test stand in for the host's addresses while it lives.
class ScopedHostAddressesOverride {
 public:
  explicit ScopedHostAddressesOverride(HostAddressLister lister);
  ~ScopedHostAddressesOverride();
  ScopedHostAddressesOverride(const ScopedHostAddressesOverride&) = delete;
  ScopedHostAddressesOverride& operator=(const ScopedHostAddressesOverride&) = delete;

 private:
  HostAddressLister previous_;
};

}  // namespace pavix
