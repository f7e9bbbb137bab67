#pragma once

#include <string>
#include <vector>

namespace pavix::platform {

// The host's IPv4 addresses as dotted-decimal text, in the order the system
// gives them. False on any failure, with `addresses` untouched.
bool ListHostIPv4Addresses(std::vector<std::string>& addresses);

// The names this machine goes by on the network, as the system spells them
// (the host name, and its DNS or NetBIOS forms where they differ); empty
// when none can be had.
std::vector<std::string> ListHostNames();

}  // namespace pavix::platform
