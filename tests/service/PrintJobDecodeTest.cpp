#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

#include "uJSON.h"
#include "uLocalPrintCommand.h"

namespace pavix {
namespace {

// What a decode gives: the bytes of each block, or the class and text of
// what it raised.
std::string Outcome(const TJSONlist& job) {
  try {
    std::string bytes;
    for (const TPrintItem& block : DecodePrintJob(job)) {
      for (const std::uint8_t byte : block) bytes += std::to_string(byte) + ',';
      bytes += ';';
    }
    return bytes;
  } catch (const std::exception& error) {
    return std::string(typeid(error).name()) + ": " + error.what();
  }
}

// Asks every list for its items, so that each holds them as objects.
void MakeObjects(const TJSONbase& value) {
  for (int i = 0; i < value.ChildCount(); ++i) {
    if (const TJSONbase* child = value.ChildAt(i)) MakeObjects(*child);
  }
}

std::vector<std::string> CorpusTexts() {
  std::vector<std::string> texts;
  for (const auto& entry : std::filesystem::directory_iterator(PAVIX_JSON_CORPUS_DIR)) {
    std::ifstream file(entry.path(), std::ios::binary);
    texts.emplace_back(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
  }
  return texts;
}

// The job decode copies a list the reader kept as bytes at once, and reads
// one kept as values without objects: it must give what it gives reading
// the same list item by item, bytes or error alike.
TEST(PrintJobDecodeTest, ListsKeptAsValuesDecodeAsTheirObjects) {
  std::vector<std::string> texts = {
      "[[27,64],[10]]",
      "[[],[0]]",
      "[]",
      "[[0,255,256,-1]]",
      "[[-0,1.0,2e1,0.5,1.5,2.5,254.5,255.5]]",
      "[[4294967295,4294967296,-2147483648,-2147483649,18446744073709551615]]",
      "[[1e400]]",
      "[[1,\"2\"]]",
      "[[\"a\"]]",
      "[[true]]",
      "[[null]]",
      "[[1,[2]]]",
      "[1,2]",
      "[[27,64],5]",
  };
  const std::vector<std::string> corpus = CorpusTexts();
  ASSERT_FALSE(corpus.empty());
  texts.insert(texts.end(), corpus.begin(), corpus.end());
  int keptAsBytes = 0;
  for (const std::string& text : texts) {
    for (const bool utf8 : {true, false}) {
      const auto asValues = TJSON::JsonFromText(text, utf8);
      const auto asObjects = TJSON::JsonFromText(text, utf8);
      const auto* job = dynamic_cast<const TJSONlist*>(asValues.get());
      if (job == nullptr) continue;
      for (int i = 0; i < job->ChildCount(); ++i) {
        if (const auto* block = dynamic_cast<const TJSONlist*>(job->ChildAt(i))) {
          if (!block->NumberBlock().Bytes().empty()) ++keptAsBytes;
        }
      }
      MakeObjects(*asObjects);
      EXPECT_EQ(Outcome(*job), Outcome(dynamic_cast<const TJSONlist&>(*asObjects))) << text;
    }
  }
  EXPECT_GT(keptAsBytes, 0);  // the shortcut was taken
}

}  // namespace
}  // namespace pavix
