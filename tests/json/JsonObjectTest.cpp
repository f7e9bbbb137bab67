/*
 * Checks how TJSONobject stores named fields and finds them again. AddField wraps each value in a
 * TJSONobjectmethod pair, so ChildAt gives the pair while FieldAt, FieldByName and the typed
 * readers such as IntAt look at the value inside it. Lookups by name either scan the pairs
 * (constructor argument false) or go through a hash index (true). In the indexed form, two names
 * with the same hash share one entry. Missing names, out-of-range indexes and children that are
 * not pairs each get their own result or exception.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "uJSON.h"

namespace pavix {
namespace {

// Wraps a value in an owned TJSONnumber, ready to hand to AddField or AppendChild.
std::unique_ptr<TJSONbase> Number(long double value) { return std::make_unique<TJSONnumber>(value); }

// Both fields stay as children. Lookups stop at the first match, so "a" resolves to index 0 and
// the value 1.
TEST(JsonObjectTest, RepeatedNamesAreKeptAndTheFirstWins) {
  TJSONobject object(false);
  object.AddField(u"a", Number(1));
  object.AddField(u"a", Number(2));
  EXPECT_EQ(object.ChildCount(), 2);
  EXPECT_EQ(object.IndexOfField(u"a", false), 0);
  EXPECT_EQ(object.FieldByName("a")->AsVariant(), Variant::FromDouble(1));
}

// The failed lookup adds no field. With its second argument true, IndexOfField throws instead of
// returning -1.
TEST(JsonObjectTest, MissingFieldRaisesWithItsName) {
  TJSONobject object(false);
  object.AddField(u"Model", Number(1));
  try {
    object.FieldByName("model");  // names are case-sensitive
    FAIL() << "no error for a missing field";
  } catch (const MissingFieldError& error) {
    EXPECT_STREQ(error.what(), "json field model not exists");
  }
  EXPECT_EQ(object.ChildCount(), 1);
  EXPECT_EQ(object.IndexOfField(u"model", false), -1);
  EXPECT_THROW(object.IndexOfField(u"MN", true), MissingFieldError);
}

// The pair itself reads as a plain base node with a null variant. Its Value is the same pointer
// FieldAt returns, and the integer 8212 is stored as the number 8212.0.
TEST(JsonObjectTest, ChildAtGivesThePairAndFieldAtItsValue) {
  TJSONobject object(false);
  object.AddField(u"Port", 8212);
  TJSONbase* pair = object.ChildAt(0);
  ASSERT_NE(pair, nullptr);
  EXPECT_EQ(pair->KindName(), "jsBase");
  EXPECT_TRUE(pair->AsVariant().IsNull());
  EXPECT_EQ(JsonCast<TJSONobjectmethod>(pair)->Value(), object.FieldAt(0));
  EXPECT_EQ(object.FieldAt(0)->AsVariant(), Variant::FromDouble(8212.0));

  // ChildWithName returns the value and writes the pair's name, narrowed to a std::string, into
  // its out argument.
  std::string name;
  EXPECT_EQ(object.ChildWithName(0, name), object.FieldAt(0));
  EXPECT_EQ(name, "Port");
}

TEST(JsonObjectTest, OutOfRangeIndexesGiveNothing) {
  TJSONobject object(false);
  object.AddField(u"a", Number(1));
  // Index -1 and index 1 (one past the single field) both give nothing. ChildWithName also clears
  // the name it was handed, so "stale" does not survive.
  for (const int index : {-1, 1}) {
    EXPECT_EQ(object.NameAt(index), u"") << index;
    EXPECT_EQ(object.FieldAt(index), nullptr) << index;
    std::string name = "stale";
    EXPECT_EQ(object.ChildWithName(index, name), nullptr) << index;
    EXPECT_EQ(name, "") << index;
  }
}

TEST(JsonObjectTest, AddFieldRefusesNone) {
  TJSONobject object(false);
  object.AddField(u"a", Number(1));
  // An empty pointer is refused with -1 and the count is unchanged. A successful add returns the
  // new field's index, here 1.
  EXPECT_EQ(object.AddField(u"b", std::unique_ptr<TJSONbase>()), -1);
  EXPECT_EQ(object.ChildCount(), 1);
  EXPECT_EQ(object.AddField(u"b", Number(2)), 1);
}

TEST(JsonObjectTest, AddFieldWrapsTextAndIntegers) {
  TJSONobject object(false);
  // The std::string overload stores a TJSONstring holding UTF-16 text. The int overload keeps
  // INT32_MAX exactly as a number.
  object.AddField(u"QRType", std::string("PCPrinter"));
  object.AddField(u"Port", 2147483647);
  EXPECT_EQ(JsonCast<TJSONstring>(object.FieldAt(0))->Text(), u"PCPrinter");
  EXPECT_EQ(JsonCast<TJSONnumber>(object.FieldAt(1))->Value(), 2147483647.0L);
}

// {"n": -2.7, "s": "text", "b": true, "z": null, "l": []}
class JsonObjectReadsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Fields by index: 0 number, 1 string, 2 boolean, 3 null, 4 list.
    object_.AddField(u"n", Number(-2.7L));
    object_.AddField(u"s", std::string("text"));
    object_.AddField(u"b", std::make_unique<TJSONboolean>(true));
    object_.AddField(u"z", std::make_unique<TJSONnull>());
    object_.AddField(u"l", std::make_unique<TJSONlist>());
  }

  TJSONobject object_{false};
};

TEST_F(JsonObjectReadsTest, TypedReadsLookAtTheFieldValue) {
  // For -2.7, IntAt gives -2, dropping the fraction toward zero. Index 5 is past the end and reads
  // as 0 rather than throwing.
  EXPECT_EQ(object_.IntAt(0), -2);
  EXPECT_EQ(object_.DoubleAt(0), -2.7);
  EXPECT_EQ(object_.AnsiStringAt(1), "text");
  EXPECT_EQ(object_.WideStringAt(1), u"text");
  EXPECT_TRUE(object_.BoolAt(2));
  EXPECT_EQ(object_.IntAt(5), 0);
}

TEST_F(JsonObjectReadsTest, AnsiStringAtIsEmptyForValuesWithoutScalar) {
  EXPECT_EQ(object_.AnsiStringAt(3), "");
  EXPECT_EQ(object_.AnsiStringAt(4), "");
  // A number has no string form here, so AnsiStringAt throws for it even though it returns empty
  // text for null and list values.
  EXPECT_THROW(object_.AnsiStringAt(0), InvalidCastError);
  EXPECT_THROW(object_.WideStringAt(3), InvalidCastError);  // only AnsiStringAt spares nulls
  EXPECT_THROW(object_.IntAt(1), InvalidCastError);
}

TEST(JsonObjectTest, ItemThatIsNoPairFailsTheFieldAccessors) {
  TJSONobject object(false);
  // AppendChild stores a bare value, not a pair. The name-based accessors then fail with
  // InvalidCastError when they meet it.
  object.AppendChild(Number(1));
  EXPECT_THROW(object.NameAt(0), InvalidCastError);
  EXPECT_THROW(object.IndexOfField(u"a", false), InvalidCastError);
}

TEST(JsonObjectIndexTest, LookupsGoThroughTheNameIndex) {
  // The argument true builds the name index. Positions found through it match insertion order, and
  // case still matters.
  TJSONobject object(true);
  for (const char16_t* name : {u"QRType", u"Type", u"Model", u"Addr", u"Port", u"PESN"}) object.AddField(name, 0);
  EXPECT_EQ(object.IndexOfField(u"Model", false), 2);
  EXPECT_EQ(object.IndexOfField(u"PESN", false), 5);
  EXPECT_EQ(object.IndexOfField(u"model", false), -1);
  EXPECT_EQ(object.FieldByName("Port"), object.FieldAt(4));
}

TEST(JsonObjectIndexTest, NamesOfEqualHashShareOneEntry) {
  TJSONobject indexed(true);
  TJSONobject scanned(false);
  for (TJSONobject* object : {&indexed, &scanned}) {
    object->AddField(u"Aa", 1);
    object->AddField(u"BB", 2);
  }
  // The index holds hashes only: the second name overwrote the first's entry.
  EXPECT_EQ(indexed.IndexOfField(u"Aa", false), 1);
  // Scanning compares the names themselves, so it finds the first "Aa" at index 0 instead of the
  // shared hash entry.
  EXPECT_EQ(scanned.IndexOfField(u"Aa", false), 0);
}

}  // namespace
}  // namespace pavix
