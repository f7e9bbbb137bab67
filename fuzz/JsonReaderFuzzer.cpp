// Fuzz target of the JSON reader: any bytes, read as UTF-8 and as system code
// page text. Whatever is read must write, and what is written must read back
// to a tree that writes the same text again. A list read as numbers only must
// give the same values as values and as objects.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "JsonContainers.h"
#include "JsonText.h"

namespace {

void CheckNumberBlocks(const pavix::TJSONbase& value) {
  const auto* list = dynamic_cast<const pavix::TJSONcustomlist*>(&value);
  if (list == nullptr) return;
  const pavix::NumberRun& run = list->NumberBlock();
  std::vector<pavix::NumberBits> values;
  for (std::size_t i = 0; i < run.size(); ++i) values.push_back(run.At(i));
  const auto bytes = run.Bytes();
  if (!values.empty() && values.size() != static_cast<std::size_t>(list->ChildCount())) std::abort();
  if (!bytes.empty() && bytes.size() != values.size()) std::abort();
  for (int i = 0; i < list->ChildCount(); ++i) {
    const pavix::TJSONbase* child = list->ChildAt(i);
    if (child == nullptr) continue;
    const auto at = static_cast<std::size_t>(i);
    if (at < values.size()) {
      const auto* number = dynamic_cast<const pavix::TJSONnumber*>(child);
      if (number == nullptr || std::memcmp(number->Bits().bytes, values[at].bytes, pavix::NumberBits::kSize) != 0) {
        std::abort();
      }
      if (!bytes.empty() && number->Value() != bytes[at]) std::abort();
    }
    CheckNumberBlocks(*child);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  for (const bool utf8 : {true, false}) {
    const auto tree = pavix::TJSON::JsonFromText(text, utf8);
    if (!tree) continue;
    CheckNumberBlocks(*tree);
    const std::string written = pavix::TJSON::JsonToText(tree.get(), utf8);
    const auto again = pavix::TJSON::JsonFromText(written, utf8);
    if (!again || pavix::TJSON::JsonToText(again.get(), utf8) != written) std::abort();
  }
  return 0;
}
