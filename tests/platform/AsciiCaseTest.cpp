// Letter case of ASCII only: bytes of other scripts (UTF-8, the system code
// page) must never match another letter, whatever the locale.
#include "AsciiCase.h"

#include <gtest/gtest.h>

namespace pavix {
namespace {

TEST(AsciiCase, ComparesAndConvertsAsciiLettersOnly) {
  EXPECT_TRUE(SameTextIgnoringCase("Content-Length", "content-LENGTH"));
  EXPECT_FALSE(SameTextIgnoringCase("abc", "abcd"));
  EXPECT_FALSE(SameTextIgnoringCase("\xC4", "\xE4"));  // Latin-1 A and a umlaut: not ASCII
  EXPECT_FALSE(SameTextIgnoringCase("@", "`"));        // 0x40 and 0x60 differ by the case bit only
  EXPECT_EQ(LowerCase("Text/HTML; \xC4Z"), "text/html; \xC4z");
  EXPECT_EQ(UpperCase("post \xE4z"), "POST \xE4Z");
}

TEST(AsciiCase, FindsPartsIgnoringCase) {
  EXPECT_TRUE(StartsWithIgnoringCase("upgrade: WebSocket", "Upgrade: "));
  EXPECT_FALSE(StartsWithIgnoringCase("Up", "Upgrade"));
  EXPECT_TRUE(EndsWithIgnoringCase("Upgrade: WebSocket", " websocket"));
  EXPECT_FALSE(EndsWithIgnoringCase("socket", " websocket"));
  EXPECT_TRUE(ContainsIgnoringCase("keep-alive, UPGRADE", "Upgrade"));
  EXPECT_FALSE(ContainsIgnoringCase("keep-alive", "Upgrade"));
}

}  // namespace
}  // namespace pavix
