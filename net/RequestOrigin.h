#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Whether a request comes from a web page that has no business printing.
// A page in any browser that can reach the port can post to it; the browser
// tells where the page came from (Origin, Sec-Fetch-Site), and a page that
// reached the port through a name it rebound to this address shows that
// name in Host.
namespace pavix::net {

enum class OriginVerdict {
  Allowed,
  OtherOrigin,  // Origin names another page than Host, or an opaque one ("null")
  OtherSite,    // no Origin, but the browser says the request is cross-site or same-site
  ForeignHost,  // Host is a name this machine does not go by
};

// What the request says of where it comes from. `origin` is absent when the
// request has no Origin header at all.
struct RequestSource {
  std::string_view host;  // the Host header, "" when there is none
  std::optional<std::string_view> origin;
  std::string_view fetchSite;  // Sec-Fetch-Site, "" when there is none
};

struct OriginRules {
  // Origins allowed to print whatever else the request says, as
  // ParseOriginList gives them.
  std::vector<std::string> allowedOrigins;
  // The machine's own names; each is also accepted with ".local".
  std::vector<std::string> hostNames;
};

// Requests without browser headers to an address, "localhost" or one of the
// machine's names (or without Host) are allowed; so is any request from an
// allowed origin.
OriginVerdict JudgeRequestOrigin(const RequestSource& source, const OriginRules& rules);

// A comma-separated list of origins, each "scheme://host[:port]" or "null",
// in the form browsers send them (lower case, no trailing "/"); empty items
// are dropped. nullopt, with the offending item in `bad`, when an item is
// no origin.
std::optional<std::vector<std::string>> ParseOriginList(std::string_view text, std::string* bad = nullptr);

// A header value as a log line may show it: bytes outside printable ASCII
// as \xNN, and no longer than about 200 characters.
std::string PrintableHeaderValue(std::string_view value);

}  // namespace pavix::net
