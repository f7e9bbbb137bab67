#pragma once

#include <string>
#include <vector>

namespace pavix {

// Replaces `list` with the host's IPv4 addresses and returns their number; 0
// on failure, with `list` untouched.
int GetLocalAddresses(std::vector<std::string>& list);

}  // namespace pavix
