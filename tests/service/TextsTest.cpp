#include <gtest/gtest.h>

#include "uTexts.h"

namespace pavix {
namespace {

TEST(FillIn, PutsEachValueInItsNumberedPlace) {
  struct Case {
    std::string_view sentence;
    std::initializer_list<std::string_view> values;
    std::string_view expected;
  };
  const Case cases[] = {
      {"打印机【{1}】：{2}", {"A", "缺纸"}, "打印机【A】：缺纸"},
      {"{2}，{1}", {"一", "二"}, "二，一"},
      {"第 {1} 份，共 {3} 份", {"2"}, "第 2 份，共  份"},  // a place without a value stays empty
      {"{x} {10} {0} {", {"v"}, "{x} {10} {0} {"},         // only {1}..{9} are places
      {"{1}", {"{2}"}, "{2}"},                             // a value is never read for places
  };
  for (const Case& c : cases) EXPECT_EQ(texts::FillInUtf8(c.sentence, c.values), c.expected) << c.sentence;
}

TEST(FillIn, ConvertsTheSentenceButNotTheValues) {
  const std::string value = "\xB4\xF2";  // already in the system code page (GBK 打)
  EXPECT_EQ(texts::FillIn("打印机【{1}】", {value}),
            texts::ToSystemCodePage("打印机【") + value + texts::ToSystemCodePage("】"));
}

}  // namespace
}  // namespace pavix
