/*
 * Tests TJSONlist: reads and changes at indexes outside the list, typed reads that throw on the
 * wrong kind, and item identity through append, delete and replace. They also cover the number
 * block, a NumberRun that JsonFromText keeps in place of items when a list holds only numbers. The
 * run keeps single bytes when every value is a byte, and full value bits otherwise. The first
 * ChildAt or change spreads the run into TJSONnumber objects and empties it. Each test checks that
 * the spread list holds the same values and writes the same text as one built item by item, and
 * that threads calling ChildAt at once get the same objects.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <iterator>
#include <limits>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "uJSON.h"

namespace pavix {
namespace {

// [1, "two", true, null, -2.7, []]
class JsonListTest : public ::testing::Test {
 protected:
  // Indexes: 0 is the number 1, 1 is "two", 2 is true, 3 is null, 4 is -2.7 and 5 is an empty
  // list.
  void SetUp() override {
    list_.AppendChild(std::make_unique<TJSONnumber>(1));
    list_.AppendChild(std::make_unique<TJSONstring>(u"two"));
    list_.AppendChild(std::make_unique<TJSONboolean>(true));
    list_.AppendChild(std::make_unique<TJSONnull>());
    list_.AppendChild(std::make_unique<TJSONnumber>(-2.7L));
    list_.AppendChild(std::make_unique<TJSONlist>());
  }

  TJSONlist list_;
};

TEST_F(JsonListTest, OutOfRangeIndexesGiveNothing) {
  // -1, the count 6 (one past the end) and 1000 are all outside. Reads give zero values or empty
  // strings, delete and replace do nothing, and the count stays 6.
  for (const int index : {-1, list_.ChildCount(), 1000}) {
    EXPECT_EQ(list_.ChildAt(index), nullptr) << index;
    EXPECT_EQ(list_.IntAt(index), 0) << index;
    EXPECT_EQ(list_.AnsiStringAt(index), "") << index;
    EXPECT_EQ(list_.WideStringAt(index), u"") << index;
    EXPECT_EQ(list_.DoubleAt(index), 0.0) << index;
    EXPECT_FALSE(list_.BoolAt(index)) << index;
    list_.DeleteChild(index);
    list_.ReplaceChildAt(index, std::make_unique<TJSONnull>());
    EXPECT_EQ(list_.ChildCount(), 6) << index;
  }
}

TEST_F(JsonListTest, ChildWithNameNamesTheIndex) {
  // The index is written into name as decimal text even when it is out of range, in which case
  // null is returned.
  std::string name;
  EXPECT_EQ(list_.ChildWithName(2, name), list_.ChildAt(2));
  EXPECT_EQ(name, "2");
  EXPECT_EQ(list_.ChildWithName(-1, name), nullptr);
  EXPECT_EQ(name, "-1");
}

TEST_F(JsonListTest, TypedReadsTakeOnlyTheirOwnKind) {
  EXPECT_EQ(list_.IntAt(0), 1);
  // -2.7 truncates to -2, not -3.
  EXPECT_EQ(list_.IntAt(4), -2);  // truncated toward zero
  EXPECT_EQ(list_.DoubleAt(4), -2.7);
  EXPECT_EQ(list_.WideStringAt(1), u"two");
  EXPECT_EQ(list_.AnsiStringAt(1), "two");
  EXPECT_TRUE(list_.BoolAt(2));

  // Each read is of the wrong kind, e.g. BoolAt on the number 1 or IntAt on the nested list; none
  // of them converts between kinds.
  const std::function<void()> wrongKind[] = {
      [&] { list_.IntAt(1); },        [&] { list_.DoubleAt(2); }, [&] { list_.WideStringAt(0); },
      [&] { list_.AnsiStringAt(3); }, [&] { list_.BoolAt(0); },   [&] { list_.IntAt(5); },
  };
  for (std::size_t i = 0; i < std::size(wrongKind); ++i) {
    EXPECT_THROW(wrongKind[i](), InvalidCastError) << "read " << i;
  }
}

TEST(JsonListIntAtTest, NumbersBeyond32BitsOverflow) {
  TJSONlist list;
  // 2147483647.9 truncates to the largest 32-bit int, while 2^31 and NaN both throw
  // VariantOverflowError.
  list.AppendChild(std::make_unique<TJSONnumber>(2147483647.9L));
  list.AppendChild(std::make_unique<TJSONnumber>(2147483648.0L));
  list.AppendChild(std::make_unique<TJSONnumber>(std::numeric_limits<long double>::quiet_NaN()));
  EXPECT_EQ(list.IntAt(0), 2147483647);
  EXPECT_THROW(list.IntAt(1), VariantOverflowError);
  EXPECT_THROW(list.IntAt(2), VariantOverflowError);
}

TEST_F(JsonListTest, AppendRefusesNoneAndReturnsTheNewIndex) {
  // A null child returns -1 and adds nothing; otherwise the new index is the old count.
  EXPECT_EQ(list_.AppendChild(nullptr), -1);
  EXPECT_EQ(list_.ChildCount(), 6);
  EXPECT_EQ(list_.AppendChild(std::make_unique<TJSONnull>()), 6);
}

TEST_F(JsonListTest, DeleteMovesLaterItemsDown) {
  // The object is kept by pointer, so after the delete the test can see the very same object one
  // place lower.
  TJSONbase* third = list_.ChildAt(2);
  list_.DeleteChild(1);
  EXPECT_EQ(list_.ChildCount(), 5);
  EXPECT_EQ(list_.ChildAt(1), third);
  EXPECT_EQ(list_.IndexOfChild(third), 1);
}

TEST_F(JsonListTest, ReplaceStoresInPlace) {
  auto replacement = std::make_unique<TJSONstring>(u"new");
  // The raw pointer is taken before the move, to check that the list keeps that object and not a
  // copy.
  TJSONbase* stored = replacement.get();
  list_.ReplaceChildAt(0, std::move(replacement));
  EXPECT_EQ(list_.ChildAt(0), stored);
  EXPECT_EQ(list_.ChildCount(), 6);
}

TEST_F(JsonListTest, IndexOfChildFindsThatVeryObject) {
  // A number equal in value but another object is not found, because IndexOfChild matches by
  // identity.
  TJSONnumber equalButOther(1);
  EXPECT_EQ(list_.IndexOfChild(list_.ChildAt(3)), 3);
  EXPECT_EQ(list_.IndexOfChild(&equalButOther), -1);
}

TEST_F(JsonListTest, ContainersHaveNoScalar) {
  // A list and an object both give a null variant.
  EXPECT_TRUE(list_.AsVariant().IsNull());
  EXPECT_TRUE(TJSONobject(false).AsVariant().IsNull());
}

// A list made item by item, as a caller builds one.
std::unique_ptr<TJSONlist> JsonFromItems(const std::vector<long double>& values) {
  // Built with AppendChild, so no number block; this is the reference the text is compared
  // against.
  auto list = std::make_unique<TJSONlist>();
  for (const long double value : values) list->AppendChild(std::make_unique<TJSONnumber>(value));
  return list;
}

// A list read as numbers only holds them as one block; every change spreads
// them into items first, and reads and changes answer as for any list.
TEST(JsonNumberBlockTest, AListReadAsNumbersActsAsAnyList) {
  struct Case {
    const char* what;
    std::function<void(TJSONlist&)> change;
    std::vector<long double> expected;
  };
  // Each change runs on a freshly read list; 3e2 reads as 300, and 2^64 - 1 keeps all 64 bits in a
  // long double.
  const Case cases[] = {
      {"unchanged", [](TJSONlist&) {}, {1, -2.5L, 300, 18446744073709551615.0L}},
      {"replace",
       [](TJSONlist& l) { l.ReplaceChildAt(1, std::make_unique<TJSONnumber>(7)); },
       {1, 7, 300, 18446744073709551615.0L}},
      {"delete the first", [](TJSONlist& l) { l.DeleteChild(0); }, {-2.5L, 300, 18446744073709551615.0L}},
      {"append",
       [](TJSONlist& l) { l.AppendChild(std::make_unique<TJSONnumber>(9)); },
       {1, -2.5L, 300, 18446744073709551615.0L, 9}},
      {"append numbers",
       [](TJSONlist& l) {
         l.AppendNumbers(std::vector<long double>{4, 5});
       },
       {1, -2.5L, 300, 18446744073709551615.0L, 4, 5}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto tree = TJSON::JsonFromText("[1, -2.5,3e2 ,18446744073709551615]", true);
    auto* list = JsonCast<TJSONlist>(tree.get());
    ASSERT_NE(list, nullptr);
    // Before the change, all four numbers sit in the block.
    ASSERT_EQ(list->NumberBlock().size(), 4u);
    c.change(*list);
    ASSERT_EQ(list->ChildCount(), static_cast<int>(c.expected.size()));
    for (int i = 0; i < list->ChildCount(); ++i) {
      const auto* number = JsonCast<TJSONnumber>(list->ChildAt(i));
      ASSERT_NE(number, nullptr) << i;
      EXPECT_EQ(number->Value(), c.expected[static_cast<std::size_t>(i)]) << i;
      EXPECT_EQ(list->IndexOfChild(number), i);
    }
    // One past the end still gives null once the block is spread.
    EXPECT_EQ(list->ChildAt(list->ChildCount()), nullptr);
    // The changed list must write the same text as a list built item by item from the expected
    // values.
    EXPECT_EQ(TJSON::JsonToText(list, true), TJSON::JsonToText(JsonFromItems(c.expected).get(), true));
  }
}

TEST(JsonNumberBlockTest, OnlyListsOfNumbersAlone) {
  struct Case {
    const char* text;
    std::size_t block;  // numbers held as a block by the outer list
  };
  // A block forms only when every element is a number: the empty list, strings, nested lists and
  // booleans all give 0. Spaces and -0 are accepted.
  for (const Case c : {Case{"[1,2,3]", 3}, Case{"[]", 0}, Case{"[1,\"a\"]", 0}, Case{"[\"a\",1]", 0},
                       Case{"[1,[2]]", 0}, Case{"[1,true]", 0}, Case{"[-0 , 5 ]", 2}}) {
    const auto tree = TJSON::JsonFromText(c.text, true);
    const auto* list = JsonCast<TJSONlist>(tree.get());
    ASSERT_NE(list, nullptr) << c.text;
    EXPECT_EQ(list->NumberBlock().size(), c.block) << c.text;
    EXPECT_EQ(TJSON::JsonToText(list, true), TJSON::JsonToText(TJSON::JsonFromText(c.text, true).get(), true));
  }
  // The read fails as before where a number or the list is incomplete.
  for (const char* text : {"[1,", "[1 2", "[1, ]", "[1, -]", "[1e]", "[1,1e99999]"}) {
    // Incomplete lists and numbers still fail, and 1e99999 is beyond the long double range.
    EXPECT_EQ(TJSON::JsonFromText(text, true), nullptr) << text;
  }
}

// How the reader keeps a list of numbers only: a byte each only when the
// byte gives back the very value, the value's bytes otherwise.
TEST(JsonNumberBlockTest, ByteFormOnlyWhereTheByteIsTheValue) {
  struct Case {
    const char* text;
    bool bytes;
  };
  // Byte form needs every value to be an integer from 0 to 255. 256, -1, -0 and 2.5 force full
  // bits, while 1.0, 2e1 and 0.3e1 read as 1, 20 and 3 and keep bytes.
  for (const Case c : {Case{"[0,1,27,255]", true}, Case{"[0,1,256]", false}, Case{"[1,-1]", false},
                       Case{"[1,-0]", false}, Case{"[1,2.5]", false}, Case{"[1.0,2e1,0.3e1]", true},
                       Case{"[18446744073709551615]", false}, Case{"[1e400,-2.5e-3]", false}}) {
    SCOPED_TRACE(c.text);
    const auto read = TJSON::JsonFromText(c.text, true);
    const auto* list = JsonCast<TJSONlist>(read.get());
    ASSERT_NE(list, nullptr);
    const NumberRun& run = list->NumberBlock();
    ASSERT_FALSE(run.empty());
    EXPECT_EQ(!run.Bytes().empty(), c.bytes);
    // The text is written while the block is still intact, before ChildAt spreads it.
    const std::string writtenFromValues = TJSON::JsonToText(list, true);
    // Each value as the run gives it, byte for byte the object's.
    std::vector<NumberBits> values;
    // run.At(i) yields full NumberBits in either form.
    for (std::size_t i = 0; i < run.size(); ++i) values.push_back(run.At(i));
    ASSERT_EQ(static_cast<int>(values.size()), list->ChildCount());
    for (int i = 0; i < list->ChildCount(); ++i) {
      const NumberBits object = JsonCast<TJSONnumber>(list->ChildAt(i))->Bits();
      // Comparing all NumberBits::kSize bytes tells -0 from 0, which == would not.
      EXPECT_EQ(std::memcmp(object.bytes, values[static_cast<std::size_t>(i)].bytes, NumberBits::kSize), 0) << i;
    }
    // The ChildAt calls above have spread the block, yet the written text is unchanged.
    EXPECT_TRUE(list->NumberBlock().empty());
    EXPECT_EQ(TJSON::JsonToText(list, true), writtenFromValues);
  }
}

// A number handed out as an object may be changed through it: from then on
// the list answers with the object, and keeps it when it changes itself.
TEST(JsonNumberBlockTest, ANumberChangedThroughItsObjectStaysChanged) {
  const auto read = TJSON::JsonFromText("[1,2,3]", true);
  auto* list = JsonCast<TJSONlist>(read.get());
  ASSERT_NE(list, nullptr);
  ASSERT_EQ(list->NumberBlock().Bytes().size(), 3u);
  // A change made through a handed-out object empties the block, and the list writes 300.5 from
  // then on, keeping it after a later append.
  JsonCast<TJSONnumber>(list->ChildAt(1))->SetValue(300.5L);
  EXPECT_TRUE(list->NumberBlock().empty());
  EXPECT_EQ(TJSON::JsonToText(list, true), "[1,300.5,3]");
  list->AppendChild(std::make_unique<TJSONnumber>(4));
  EXPECT_EQ(TJSON::JsonToText(list, true), "[1,300.5,3,4]");
}

// Readers on several threads may ask for the items of one list at once.
TEST(JsonNumberBlockTest, ThreadsAskingAtOnceGetTheSameObjects) {
  constexpr int kThreads = 4;
  for (int round = 0; round < 20; ++round) {
    // Each round reads a fresh list, so its block is unspread when the threads start.
    const auto read = TJSON::JsonFromText("[5,6,7,8,9]", true);
    const auto* list = JsonCast<TJSONlist>(read.get());
    ASSERT_NE(list, nullptr);
    std::vector<const TJSONbase*> seen(kThreads);
    std::vector<std::thread> threads;
    // t is captured by value, and each thread writes only its own slot of seen.
    for (int t = 0; t < kThreads; ++t) threads.emplace_back([&, t] { seen[t] = list->ChildAt(t); });
    for (auto& thread : threads) thread.join();
    for (int t = 0; t < kThreads; ++t) {
      // Every pointer a thread got must equal the one now returned, so the spread produced one
      // object per index.
      EXPECT_EQ(seen[t], list->ChildAt(t));
      EXPECT_EQ(JsonCast<TJSONnumber>(seen[t])->Value(), 5 + t);
    }
  }
}

}  // namespace
}  // namespace pavix
