// The host's addresses the way the settings dialog has always offered them:
// the IPv4 addresses its own name resolves to.
#include <winsock2.h>
#include <windows.h>

#include <array>
#include <cstring>

#include "HostAddresses.h"
#include "SystemWide.h"

namespace pavix::platform {

namespace {

// Winsock for the length of one call, cleaned up on every path out.
class WinsockSession {
 public:
  // The version word 0x0002 has major version 2 in its low byte and minor version 0 in its high
  // byte. started_ makes sure cleanup runs only after a successful startup.
  WinsockSession() : started_(::WSAStartup(0x0002, &data_) == 0) {}
  ~WinsockSession() {
    if (started_) ::WSACleanup();
  }
  WinsockSession(const WinsockSession&) = delete;
  WinsockSession& operator=(const WinsockSession&) = delete;
  bool Started() const { return started_; }

 private:
  WSADATA data_{};
  bool started_;
};

}  // namespace

// Resolves the host's own name and lists each IPv4 address in dotted form. `addresses` is assigned
// only at the end, so it is left untouched on any failure.
bool ListHostIPv4Addresses(std::vector<std::string>& addresses) {
  const WinsockSession winsock;
  if (!winsock.Started()) return false;
  std::array<char, 261> hostName{};
  if (::gethostname(hostName.data(), static_cast<int>(hostName.size())) == SOCKET_ERROR) return false;
  const hostent* host = ::gethostbyname(hostName.data());
  if (host == nullptr) return false;
  std::vector<std::string> found;
  for (char** entry = host->h_addr_list; *entry != nullptr; ++entry) {
    in_addr address{};
    std::memcpy(&address, *entry, sizeof address);
    // inet_ntoa returns a shared buffer, so its text is copied into the vector before the next
    // call.
    found.emplace_back(::inet_ntoa(address));
  }
  addresses = std::move(found);
  return true;
}

// Tries three forms of the computer's name, skips any that fail or come back empty, and keeps each
// name once, compared without regard to case: "print1" and "PRINT1" give one entry.
std::vector<std::string> ListHostNames() {
  std::vector<std::string> names;
  for (const COMPUTER_NAME_FORMAT format :
       {ComputerNameDnsHostname, ComputerNameDnsFullyQualified, ComputerNameNetBIOS}) {
    std::array<wchar_t, 256> name{};
    DWORD size = static_cast<DWORD>(name.size());
    // On success, size holds the characters written, without the terminating NUL.
    if (::GetComputerNameExW(format, name.data(), &size) == 0 || size == 0) continue;
    const std::string found = SystemFromWide(std::wstring_view(name.data(), size));
    bool known = false;
    for (const std::string& listed : names) {
      known = known || ::lstrcmpiW(WideFromSystem(listed).c_str(), name.data()) == 0;
    }
    if (!known) names.push_back(found);
  }
  return names;
}

}  // namespace pavix::platform
