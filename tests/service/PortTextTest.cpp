#include "PortText.h"

#include <gtest/gtest.h>

namespace pavix {
namespace {

TEST(PortText, OnePortRuleForTheSettingTheDialogAndTheEnvironment) {
  struct Case {
    const char* text;
    std::optional<std::uint16_t> port;
  };
  const Case cases[] = {
      {"8212", 8212},
      {"1", 1},
      {"65535", 65535},
      // As StrToInt reads them, and as older settings may hold them.
      {" 8212", 8212},
      {"+8212", 8212},
      {"0", std::nullopt},
      {"65536", std::nullopt},
      {"70000", std::nullopt},  // must not wrap round to 4464
      {"-1", std::nullopt},
      {"", std::nullopt},
      {"8212 ", std::nullopt},
      {"8212x", std::nullopt},
      {"0x2014", std::nullopt},
      {"99999999999", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(ParsePort(c.text), c.port);
    // Listening takes every port a client could be told, and 0 besides.
    EXPECT_EQ(ParseListenPort(c.text), std::string(c.text) == "0" ? std::optional<std::uint16_t>(0) : c.port);
  }
}

}  // namespace
}  // namespace pavix
