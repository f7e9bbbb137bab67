#include "RequestOrigin.h"

#include <algorithm>
#include <array>

#include "HttpText.h"

namespace pavix::net {

namespace {

// Bytes of a value shown in a log line; anything longer ends in "...".
constexpr std::size_t kMaxLoggedValue = 200;

// Host and port as compared: lower case, a name without its trailing dot,
// an IPv6 address with its brackets, the port as digits or "".
struct Authority {
  std::string host;
  std::string port;
};

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

bool IsHexDigit(char c) { return IsDigit(c) || (c >= 'a' && c <= 'f'); }

bool IsNameCharacter(char c) { return IsDigit(c) || (c >= 'a' && c <= 'z') || c == '-' || c == '.' || c == '_'; }

// Five digits at most, so stoul cannot overflow. "65535" passes; "65536" and "" fail.
bool ValidPort(std::string_view digits) {
  if (digits.empty() || digits.size() > 5 || !std::all_of(digits.begin(), digits.end(), IsDigit)) return false;
  return std::stoul(std::string(digits)) <= 65535;
}

// A shape check only: brackets, at least two colons, and only lower-case hex digits, colons and
// dots inside, so "[::]" is the shortest accepted. It relies on the caller having lower-cased the
// text.
bool IsBracketedIPv6(std::string_view host) {
  if (host.size() < 4 || host.front() != '[' || host.back() != ']') return false;
  const std::string_view inside = host.substr(1, host.size() - 2);
  const bool characters =
      std::all_of(inside.begin(), inside.end(), [](char c) { return IsHexDigit(c) || c == ':' || c == '.'; });
  return characters && std::count(inside.begin(), inside.end(), ':') >= 2;
}

bool IsIPv4(std::string_view host) {
  int parts = 0;
  std::size_t start = 0;
  for (;;) {
    // With no further dot, find gives npos and min clamps it to the end, so the last part runs to
    // the end of the text.
    const std::size_t dot = std::min(host.find('.', start), host.size());
    const std::string_view part = host.substr(start, dot - start);
    if (part.empty() || part.size() > 3 || !std::all_of(part.begin(), part.end(), IsDigit)) return false;
    if (std::stoi(std::string(part)) > 255) return false;
    ++parts;
    if (dot == host.size()) return parts == 4;
    start = dot + 1;
  }
}

// Lower-cases everything first, so that hosts and ports compare as plain strings. For example,
// "Example.COM.:8080" gives host "example.com" and port "8080". Every successful result has a
// non-empty host.
std::optional<Authority> SplitAuthority(std::string_view text) {
  const std::string lower = LowerCase(text);
  std::string_view rest = lower;
  Authority authority;
  if (!rest.empty() && rest.front() == '[') {
    const std::size_t close = rest.find(']');
    if (close == std::string_view::npos) return std::nullopt;
    authority.host = std::string(rest.substr(0, close + 1));
    if (!IsBracketedIPv6(authority.host)) return std::nullopt;
    rest.remove_prefix(close + 1);
  } else {
    const std::size_t colon = rest.find(':');
    std::string_view host = rest.substr(0, colon);
    // Only one trailing dot is dropped, and never from "." alone, which then fails the leading-dot
    // test.
    if (host.size() > 1 && host.back() == '.') host.remove_suffix(1);
    // No empty labels: a name is spelt one way only, so that it compares.
    if (host.empty() || !std::all_of(host.begin(), host.end(), IsNameCharacter) || host.front() == '.' ||
        host.back() == '.' || host.find("..") != std::string_view::npos) {
      return std::nullopt;
    }
    authority.host = std::string(host);
    // With no colon, rest becomes empty and the port stays "".
    rest.remove_prefix(std::min(colon, rest.size()));
  }
  if (!rest.empty()) {
    // Anything after the host other than ":digits" rejects the whole text, e.g. "[::1]x" or
    // "host:" with its empty port.
    if (rest.front() != ':' || !ValidPort(rest.substr(1))) return std::nullopt;
    authority.port = std::string(rest.substr(1));
  }
  return authority;
}

struct Origin {
  std::string scheme;
  Authority authority;
};

std::optional<Origin> SplitOrigin(std::string_view text) {
  const std::size_t separator = text.find("://");
  if (separator == std::string_view::npos || separator == 0) return std::nullopt;
  Origin origin{LowerCase(text.substr(0, separator)), {}};
  if (!std::all_of(origin.scheme.begin(), origin.scheme.end(),
                   [](char c) { return (c >= 'a' && c <= 'z') || IsDigit(c) || c == '+' || c == '-' || c == '.'; })) {
    return std::nullopt;
  }
  std::optional<Authority> authority = SplitAuthority(text.substr(separator + 3));
  if (!authority) return std::nullopt;
  origin.authority = std::move(*authority);
  // Browsers leave a scheme's own port out of the origin they send.
  if ((origin.scheme == "http" && origin.authority.port == "80") ||
      (origin.scheme == "https" && origin.authority.port == "443")) {
    origin.authority.port.clear();
  }
  return origin;
}

std::string OriginText(const Origin& origin) {
  std::string text = origin.scheme + "://" + origin.authority.host;
  if (!origin.authority.port.empty()) text += ":" + origin.authority.port;
  return text;
}

// The origin as an allow-list entry would spell it; "" when it is none.
std::string NormalOrigin(std::string_view text) {
  text = Trim(text);
  if (SameTextIgnoringCase(text, "null")) return "null";
  if (!text.empty() && text.back() == '/') text.remove_suffix(1);
  const std::optional<Origin> origin = SplitOrigin(text);
  return origin ? OriginText(*origin) : "";
}

// Names compare without regard to case, and empty names are skipped. `host` is already lower case.
bool IsOwnName(const std::string& host, const std::vector<std::string>& hostNames) {
  return std::any_of(hostNames.begin(), hostNames.end(), [&](const std::string& name) {
    const std::string own = LowerCase(name);
    return !own.empty() && (host == own || host == own + ".local");
  });
}

bool AcceptedHost(std::string_view header, const std::vector<std::string>& hostNames) {
  const std::optional<Authority> authority = SplitAuthority(header);
  if (!authority) return false;
  const std::string& host = authority->host;
  // Any IPv4 or bracketed IPv6 literal is accepted, not only this machine's addresses.
  return IsIPv4(host) || host.front() == '[' || host == "localhost" || IsOwnName(host, hostNames);
}

// Whether a page of `origin` is this very server as `host` names it.
bool SameOrigin(std::string_view origin, std::string_view host) {
  const std::optional<Origin> page = SplitOrigin(Trim(origin));
  const std::optional<Authority> server = SplitAuthority(host);
  if (!page || !server || page->scheme != "http") return false;
  const auto port = [](const std::string& digits) { return digits.empty() ? std::string("80") : digits; };
  return page->authority.host == server->host && port(page->authority.port) == port(server->port);
}

}  // namespace

// The first failing check decides the verdict, so a foreign Host is reported before a mismatched
// Origin.
OriginVerdict JudgeRequestOrigin(const RequestSource& source, const OriginRules& rules) {
  if (source.origin) {
    const std::string origin = NormalOrigin(*source.origin);
    // A page's script cannot set Origin: the allow-list trusts it even
    // under a name this machine does not know.
    if (!origin.empty() &&
        std::find(rules.allowedOrigins.begin(), rules.allowedOrigins.end(), origin) != rules.allowedOrigins.end()) {
      return OriginVerdict::Allowed;
    }
  }
  const std::string_view host = Trim(source.host);
  // A request without Host skips this check.
  if (!host.empty() && !AcceptedHost(host, rules.hostNames)) return OriginVerdict::ForeignHost;
  if (source.origin && !SameOrigin(*source.origin, host)) return OriginVerdict::OtherOrigin;
  const std::string_view site = Trim(source.fetchSite);
  // "same-origin", "none" and any other value pass.
  if (SameTextIgnoringCase(site, "cross-site") || SameTextIgnoringCase(site, "same-site")) {
    return OriginVerdict::OtherSite;
  }
  return OriginVerdict::Allowed;
}

std::optional<std::vector<std::string>> ParseOriginList(std::string_view text, std::string* bad) {
  std::vector<std::string> origins;
  std::size_t start = 0;
  // The `<=` lets the item after the last comma be read; start then passes the end.
  while (start <= text.size()) {
    const std::size_t comma = std::min(text.find(',', start), text.size());
    const std::string_view item = Trim(text.substr(start, comma - start));
    start = comma + 1;
    if (item.empty()) continue;
    std::string origin = NormalOrigin(item);
    if (origin.empty()) {
      if (bad != nullptr) *bad = std::string(item);
      return std::nullopt;
    }
    if (std::find(origins.begin(), origins.end(), origin) == origins.end()) origins.push_back(std::move(origin));
  }
  return origins;
}

// Backslash is escaped as well, so a literal "\x41" in the value cannot pass for an escape. A tab
// becomes "\x09".
std::string PrintableHeaderValue(std::string_view value) {
  static constexpr std::array<char, 16> kHex{'0', '1', '2', '3', '4', '5', '6', '7',
                                             '8', '9', 'A', 'B', 'C', 'D', 'E', 'F'};
  std::string text;
  for (const char c : value.substr(0, kMaxLoggedValue)) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x20 && byte < 0x7F && byte != '\\') {
      text += c;
    } else {
      text += "\\x";
      text += kHex[byte >> 4];
      text += kHex[byte & 0x0F];
    }
  }
  // The result can reach four times kMaxLoggedValue characters plus the "...", since each byte may
  // become four.
  if (value.size() > kMaxLoggedValue) text += "...";
  return text;
}

}  // namespace pavix::net
