// Which requests the local endpoint takes for a web page's, from the headers
// a browser sets and a page's script cannot.
#include "RequestOrigin.h"

#include <gtest/gtest.h>

namespace pavix::net {
namespace {

// Stands for a request with no Origin header, which is judged differently from an empty one: the
// "empty Origin" case is refused, while cases with kNoOrigin can pass.
constexpr std::nullopt_t kNoOrigin = std::nullopt;

// One request's Host, Origin and Sec-Fetch-Site values with the verdict they must get. `what`
// labels the case in failure output.
struct Case {
  const char* what;
  std::string_view host;
  std::optional<std::string_view> origin;
  // "" means the header is absent. The "Same-Site" case shows the value is matched regardless of
  // case.
  std::string_view fetchSite;
  OriginVerdict verdict;
};

// EXPECT rather than ASSERT, so one wrong verdict does not hide the rest of the list.
void Judge(const std::vector<Case>& cases, const OriginRules& rules) {
  for (const Case& c : cases) {
    EXPECT_EQ(JudgeRequestOrigin({c.host, c.origin, c.fetchSite}, rules), c.verdict) << c.what;
  }
}

// No listed origins and two own names. The cases below show that own names match regardless of
// case, with a trailing dot, and with ".local" appended.
const OriginRules kOwnNames{{}, {"Shop-PC", "shop-pc.corp.example"}};

TEST(RequestOrigin, RequestsWithoutBrowserHeadersToThisMachineAreAllowed) {
  Judge(
      {
          {"no Host (HTTP/1.0)", "", kNoOrigin, "", OriginVerdict::Allowed},
          {"IPv4 with port", "192.168.1.20:8212", kNoOrigin, "", OriginVerdict::Allowed},
          {"IPv4 without port", "127.0.0.1", kNoOrigin, "", OriginVerdict::Allowed},
          {"IPv6 loopback", "[::1]:8212", kNoOrigin, "", OriginVerdict::Allowed},
          {"IPv6 with a v4 tail", "[::ffff:192.168.1.20]", kNoOrigin, "", OriginVerdict::Allowed},
          {"localhost", "localhost:8212", kNoOrigin, "", OriginVerdict::Allowed},
          {"localhost upper case, trailing dot", "LOCALHOST.:8212", kNoOrigin, "", OriginVerdict::Allowed},
          {"own name, other case", "SHOP-pc:8212", kNoOrigin, "", OriginVerdict::Allowed},
          {"own name in .local", "shop-pc.LOCAL", kNoOrigin, "", OriginVerdict::Allowed},
          {"own full name", "shop-pc.corp.example:8212", kNoOrigin, "", OriginVerdict::Allowed},
          {"a user's own visit", "127.0.0.1:8212", kNoOrigin, "none", OriginVerdict::Allowed},
          {"same origin", "127.0.0.1:8212", "http://127.0.0.1:8212", "same-origin", OriginVerdict::Allowed},
          {"same origin, port 80 left out", "127.0.0.1", "http://127.0.0.1:80", "", OriginVerdict::Allowed},
      },
      kOwnNames);
}

TEST(RequestOrigin, BrowsersCrossSiteRequestsAreRefused) {
  Judge(
      {
          {"a page's no-cors fetch", "127.0.0.1:8212", "http://shop-ads.example", "cross-site",
           OriginVerdict::OtherOrigin},
          {"foreign Origin alone", "127.0.0.1:8212", "http://shop-ads.example", "", OriginVerdict::OtherOrigin},
          {"another port of the same host", "127.0.0.1:8212", "http://127.0.0.1:8080", "", OriginVerdict::OtherOrigin},
          {"the same host over https", "127.0.0.1:8212", "https://127.0.0.1:8212", "", OriginVerdict::OtherOrigin},
          {"default port against an explicit one", "127.0.0.1:8212", "http://127.0.0.1", "",
           OriginVerdict::OtherOrigin},
          {"opaque origin of a sandboxed frame", "127.0.0.1:8212", "null", "cross-site", OriginVerdict::OtherOrigin},
          {"empty Origin", "127.0.0.1:8212", "", "", OriginVerdict::OtherOrigin},
          {"Origin that is no origin", "127.0.0.1:8212", "127.0.0.1:8212", "", OriginVerdict::OtherOrigin},
          {"Origin without Host", "", "http://127.0.0.1:8212", "", OriginVerdict::OtherOrigin},
          {"cross-site without Origin", "127.0.0.1:8212", kNoOrigin, "cross-site", OriginVerdict::OtherSite},
          {"same-site without Origin", "127.0.0.1:8212", kNoOrigin, "Same-Site", OriginVerdict::OtherSite},
          {"same origin, yet said same-site", "127.0.0.1:8212", "http://127.0.0.1:8212", "same-site",
           OriginVerdict::OtherSite},
      },
      kOwnNames);
}

// Host is judged before the browser headers: a rebinding name is ForeignHost even when Origin
// matches it. Hosts are parsed strictly, so an octet over 255, an unbracketed IPv6 address, a
// non-numeric port or one above 65535, a user part, and an empty label all fail.
TEST(RequestOrigin, NamesThisMachineDoesNotGoByAreRefused) {
  Judge(
      {
          {"rebinding with a same-origin Origin", "rebind.example:8212", "http://rebind.example:8212", "same-origin",
           OriginVerdict::ForeignHost},
          {"rebinding, no browser headers", "rebind.example", kNoOrigin, "", OriginVerdict::ForeignHost},
          {"own name as a prefix", "shop-pc.rebind.example", kNoOrigin, "", OriginVerdict::ForeignHost},
          {"a subdomain of localhost", "x.localhost:8212", kNoOrigin, "", OriginVerdict::ForeignHost},
          {"IPv4 look-alike", "127.0.0.1.rebind.example", kNoOrigin, "", OriginVerdict::ForeignHost},
          {"octet past 255", "127.0.0.256", kNoOrigin, "", OriginVerdict::ForeignHost},
          {"bare IPv6", "::1:8212", kNoOrigin, "", OriginVerdict::ForeignHost},
          {"unclosed bracket", "[::1:8212", kNoOrigin, "", OriginVerdict::ForeignHost},
          {"port that is no port", "127.0.0.1:http", kNoOrigin, "", OriginVerdict::ForeignHost},
          {"port past 65535", "127.0.0.1:65536", kNoOrigin, "", OriginVerdict::ForeignHost},
          {"user part", "evil@127.0.0.1", kNoOrigin, "", OriginVerdict::ForeignHost},
          {"own name with an empty label", "shop-pc..local", kNoOrigin, "", OriginVerdict::ForeignHost},
          {"localhost with two trailing dots", "localhost..", kNoOrigin, "", OriginVerdict::ForeignHost},
      },
      kOwnNames);
  // Without names of its own, the machine is reached by address only.
  EXPECT_EQ(JudgeRequestOrigin({"shop-pc:8212", kNoOrigin, ""}, OriginRules{}), OriginVerdict::ForeignHost);
  // An empty entry among the own names does not let the bare ".local" suffix through either.
  EXPECT_EQ(JudgeRequestOrigin({".local", kNoOrigin, ""}, OriginRules{{}, {""}}), OriginVerdict::ForeignHost);
}

TEST(RequestOrigin, AnAllowedOriginPrintsAndNoOtherDoes) {
  // The cases show what parsing does to each item: spaces are trimmed, the host is lowercased, a
  // trailing slash is dropped, empty items are skipped and "null" is kept.
  const std::optional<std::vector<std::string>> allowed =
      ParseOriginList(" https://POS.shop.example/ , http://127.0.0.1:9000,null,");
  ASSERT_TRUE(allowed);
  EXPECT_EQ(*allowed, (std::vector<std::string>{"https://pos.shop.example", "http://127.0.0.1:9000", "null"}));
  // Allowed origins come first and own names second.
  const OriginRules rules{*allowed, {"shop-pc"}};
  // A listed Origin passes whatever Sec-Fetch-Site says, even under a Host that is not an own
  // name. An explicit :443 equals https's default port. Listing does nothing for a request that
  // has no Origin.
  Judge(
      {
          {"the web POS", "192.168.1.20:8212", "https://pos.shop.example", "cross-site", OriginVerdict::Allowed},
          {"the web POS, port 443 spelled out", "192.168.1.20:8212", "https://pos.shop.example:443", "cross-site",
           OriginVerdict::Allowed},
          {"the web POS under a LAN name", "printer.shop.lan:8212", "https://pos.shop.example", "cross-site",
           OriginVerdict::Allowed},
          {"a listed loopback page", "127.0.0.1:8212", "http://127.0.0.1:9000", "same-site", OriginVerdict::Allowed},
          {"a listed opaque origin", "127.0.0.1:8212", "null", "cross-site", OriginVerdict::Allowed},
          {"the POS over plain http", "192.168.1.20:8212", "http://pos.shop.example", "cross-site",
           OriginVerdict::OtherOrigin},
          {"a sibling of the POS", "192.168.1.20:8212", "https://ads.shop.example", "same-site",
           OriginVerdict::OtherOrigin},
          {"the POS's port, another host", "192.168.1.20:8212", "http://127.0.0.2:9000", "cross-site",
           OriginVerdict::OtherOrigin},
          {"listing lets no Sec-Fetch-Site alone through", "127.0.0.1:8212", kNoOrigin, "cross-site",
           OriginVerdict::OtherSite},
      },
      rules);
}

TEST(RequestOrigin, AListWithSomethingThatIsNoOriginIsRejected) {
  // Each item is something other than a bare origin: no scheme, a path, an empty or missing host,
  // user info, an open bracket, a space in the scheme, or an empty label.
  for (const std::string_view item :
       {"pos.shop.example", "https://pos.shop.example/till", "https://", "://x", "https://user@pos.shop.example",
        "http://[::1", "ht tp://x", "http://pos..example"}) {
    std::string bad;
    // The valid first item shows that one bad item rejects the whole list.
    EXPECT_FALSE(ParseOriginList("http://ok.example," + std::string(item), &bad)) << item;
    // The rejected item is reported verbatim, without trimming or lowercasing.
    EXPECT_EQ(bad, item);
  }
  // A list of only blanks and commas parses to an empty list rather than failing.
  EXPECT_EQ(ParseOriginList(" , "), std::vector<std::string>{});
}

TEST(RequestOrigin, LoggedValuesShowOnlyPrintableAscii) {
  EXPECT_EQ(PrintableHeaderValue("http://shop-ads.example"), "http://shop-ads.example");
  // The explicit length of 8 keeps the trailing NUL. Control bytes, the backslash itself and
  // non-ASCII bytes become \x with two uppercase hex digits, while printable ASCII stays as it is.
  EXPECT_EQ(PrintableHeaderValue(std::string_view("a\x1b[2J\\\xE4\0", 8)), "a\\x1B[2J\\x5C\\xE4\\x00");
  const std::string logged = PrintableHeaderValue(std::string(5000, 'x'));
  // Long values are cut: 5000 bytes log as their first 200 followed by "...".
  EXPECT_EQ(logged, std::string(200, 'x') + "...");
}

}  // namespace
}  // namespace pavix::net
