#include "uTexts.h"

#include "CodePage.h"

namespace pavix::texts {

namespace {

template <typename Convert>
std::string FillInWith(std::string_view sentence, std::initializer_list<std::string_view> values, Convert convert) {
  // The places are found in the UTF-8 sentence, where '{' is never part of
  // a character; in GBK it can be a character's second byte.
  std::string out;
  std::size_t literal = 0;
  for (std::size_t at = sentence.find('{'); at != std::string_view::npos; at = sentence.find('{', at + 1)) {
    if (at + 2 >= sentence.size() || sentence[at + 2] != '}' || sentence[at + 1] < '1' || sentence[at + 1] > '9') {
      continue;
    }
    out += convert(sentence.substr(literal, at - literal));
    const auto index = static_cast<std::size_t>(sentence[at + 1] - '1');
    if (index < values.size()) out += *(values.begin() + index);
    literal = at + 3;
    at += 2;
  }
  return out + convert(sentence.substr(literal));
}

}  // namespace

std::string ToSystemCodePage(std::string_view text) { return platform::Utf8ToSystem(text); }

std::string FillIn(std::string_view sentence, std::initializer_list<std::string_view> values) {
  return FillInWith(sentence, values, ToSystemCodePage);
}

std::string FillInUtf8(std::string_view sentence, std::initializer_list<std::string_view> values) {
  return FillInWith(sentence, values, [](std::string_view text) { return std::string(text); });
}

}  // namespace pavix::texts
