#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace pavix {

// What counts as a TCP port wherever one is typed or stored (the LocalPort
// setting, the settings dialog, the cloud port from the environment): the
// integer text StrToInt reads, from 1 to 65535. Leading blanks and a '+'
// stay accepted because settings saved by earlier versions may hold them.
std::optional<std::uint16_t> ParsePort(const std::string& text);

// A port to listen on: as ParsePort, or 0 for whatever port the system has
// free, which only a server started by a test or a tool asks for (the
// dialog refuses 0: the app could not learn the port to post to).
std::optional<std::uint16_t> ParseListenPort(const std::string& text);

}  // namespace pavix
