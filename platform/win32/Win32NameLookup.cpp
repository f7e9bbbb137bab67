#include <winsock2.h>
#include <ws2tcpip.h>

#include <cstring>

#include "NameLookup.h"

namespace pavix::platform {

// Asked at once and waited for here: an asynchronous look-up that can be
// cancelled exists only from Windows 8 on.
struct NameLookup::State {
  int error = 0;
  std::uint32_t address = 0;
};

NameLookup::NameLookup(const std::string& host) : state_(std::make_shared<State>()) {
  addrinfo hints{};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_protocol = IPPROTO_TCP;
  addrinfo* found = nullptr;
  state_->error = getaddrinfo(host.c_str(), nullptr, &hints, &found);
  if (state_->error == 0 && found == nullptr) state_->error = WSAHOST_NOT_FOUND;
  if (found != nullptr) {
    sockaddr_in address{};
    std::memcpy(&address, found->ai_addr, sizeof address);
    state_->address = address.sin_addr.s_addr;
    freeaddrinfo(found);
  }
}

NameLookup::~NameLookup() = default;

NameLookup::Outcome NameLookup::WaitFor(std::chrono::milliseconds) {
  return state_->error == 0 ? Outcome::Found : Outcome::Failed;
}

std::uint32_t NameLookup::Address() const { return state_->address; }

std::string NameLookup::FailureText() const { return "error " + std::to_string(state_->error); }

}  // namespace pavix::platform
