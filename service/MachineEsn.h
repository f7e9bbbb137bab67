#pragma once

#include <string>

namespace pavix {

// The machine identity: created once (36 upper-case hexadecimal characters in
// GUID groups) and kept in the settings; "" when the key cannot be opened or
// the new identity could not be stored.
std::string GetMachineEsn();

}  // namespace pavix
