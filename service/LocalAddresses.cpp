/*
 * Fills a list with the host's IPv4 addresses and returns how many it found, or 0 on failure.
 */
#include "LocalAddresses.h"

#include "HostAddresses.h"

namespace pavix {

int GetLocalAddresses(std::vector<std::string>& list) {
  if (!platform::ListHostIPv4Addresses(list)) return 0;
  return static_cast<int>(list.size());
}

}  // namespace pavix
