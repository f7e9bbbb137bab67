#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "JsonBase.h"
#include "JsonScalars.h"
#include "NumberRun.h"

namespace pavix {

// Frees a list's block of number objects. They are made in place in raw
// memory: made first and assigned after, each value would be written twice.
struct NumberBlockDeleter {
  std::size_t count = 0;
  void operator()(TJSONnumber* numbers) const noexcept;
};

// Ordered owner of child values, the common part of lists and objects. Out of
// range indexes never fail: reads give none, "", 0 or false, changes do nothing.
// An item may be none when ReplaceChildAt stored none.
class TJSONcustomlist : public TJSONbase {
 public:
  TJSONcustomlist() = default;
  ~TJSONcustomlist() override;

  TJSONbase* ChildAt(int index) const override;
  void ReplaceChildAt(int index, std::unique_ptr<TJSONbase> value) override;
  int ChildCount() const override;

  // The child at index and its name: here the index in decimal.
  virtual TJSONbase* ChildWithName(int index, std::string& name) const;
  // Takes value and returns its index; none is refused with -1.
  virtual int AppendChild(std::unique_ptr<TJSONbase> value);
  // Takes from[first...] in order, leaving `from` that much shorter: the
  // reader gathers a list's items first and stores them with one allocation.
  // None is left out.
  void AppendChildren(std::vector<std::unique_ptr<TJSONbase>>& from, std::size_t first);
  // Appends a number for each value, in order. Into an empty list they go as
  // values, without an object each: print jobs are lists of numbers by the
  // hundred thousand, which a tree would otherwise hold at 24 bytes each.
  void AppendNumbers(NumberRun numbers);
  void AppendNumbers(std::span<const long double> values);
  // The items when the list holds them as values (as the reader stores a
  // list of numbers only) and no item has been handed out as an object yet,
  // which might have changed since; otherwise empty. Valid until the list
  // changes.
  const NumberRun& NumberBlock() const;
  // Destroys the item; later items move down by one.
  virtual void DeleteChild(int index);
  // Position of that very object, or -1.
  virtual int IndexOfChild(const TJSONbase* value) const;

  // Typed reads of a child: no conversion between kinds, so a child of another
  // class raises InvalidCastError; a missing child gives the empty value.
  // IntAt truncates toward zero and raises VariantOverflowError beyond 32 bits.
  virtual std::int32_t IntAt(int index) const;
  virtual std::string AnsiStringAt(int index) const;  // system code page
  virtual std::u16string WideStringAt(int index) const;
  virtual double DoubleAt(int index) const;
  virtual bool BoolAt(int index) const;

 protected:
  // Destroys the items from the last to the first. A subclass whose own
  // members must outlive the items calls this in its destructor.
  void ClearItems();
  bool InRange(int index) const;

  static std::int32_t IntOf(TJSONbase* child);
  static std::string AnsiStringOf(TJSONbase* child);
  static std::u16string WideStringOf(TJSONbase* child);
  static double DoubleOf(TJSONbase* child);
  static bool BoolOf(TJSONbase* child);

 private:
  // A list read as numbers only keeps them in numbers_ until it is first
  // changed; then each becomes an item of its own (borrowed pointers die
  // with any change anyway). Only one of the two holds anything.
  void SpreadNumbers();
  // The objects of numbers_, made when the first is asked for: from then on
  // they hold the values, which callers may change through them.
  TJSONnumber* NumberObjects() const;

  std::vector<std::unique_ptr<TJSONbase>> items_;
  NumberRun numbers_;
  // Made under a lock shared by all lists, so that readers on several
  // threads may ask at once; published_ is objects_ once that is complete.
  mutable std::unique_ptr<TJSONnumber[], NumberBlockDeleter> objects_;
  mutable std::atomic<TJSONnumber*> published_{nullptr};
};

// A JSON array.
class TJSONlist : public TJSONcustomlist {
 public:
  static constexpr JsonKind kKindCode = JsonKind::List;
  static constexpr std::string_view kKindName = "jsList";

  JsonKind KindCode() const override;
  std::string_view KindName() const override;
};

}  // namespace pavix
