/*
 * Keeps a list's children either as a packed run of number bits or as individually owned items;
 * the shown methods never let both be in use at once, and a non-empty run means the packed form is
 * active. Reading a packed child builds, once, a block of number objects under a mutex and
 * publishes it through an atomic pointer, so later readers skip the lock. Every change first
 * spreads the run into items, which frees that block. The typed accessors read a child by index
 * and convert it, giving a zero or empty result for a child of another kind.
 */
#include "JsonContainers.h"

#include <cmath>
#include <mutex>
#include <new>

#include "CodePage.h"
#include "JsonCast.h"
#include "JsonScalars.h"

namespace pavix {

TJSONcustomlist::~TJSONcustomlist() { ClearItems(); }

// Afterwards the list is empty in both forms: items, published block and packed run are all gone.
void TJSONcustomlist::ClearItems() {
  // std::vector gives no order of destruction; the last item must die first.
  while (!items_.empty()) items_.pop_back();
  // Unpublished before the block is freed, so the pointer never names freed storage.
  published_.store(nullptr, std::memory_order_relaxed);
  objects_.reset();
  numbers_ = NumberRun();
}

// The block is raw storage filled by placement new, so each object is destroyed by hand and the
// storage is released with operator delete; count must equal the number of objects constructed.
void NumberBlockDeleter::operator()(TJSONnumber* numbers) const noexcept {
  // From the last to the first, as the items of a list die.
  for (std::size_t i = count; i > 0; --i) numbers[i - 1].TJSONnumber::~TJSONnumber();
  ::operator delete(static_cast<void*>(numbers));
}

namespace {

// One mutex shared by every list, so building blocks is serialized across all lists.
std::mutex& NumberObjectsMutex() {
  static std::mutex mutex;
  return mutex;
}

}  // namespace

TJSONnumber* TJSONcustomlist::NumberObjects() const {
  // The acquire load pairs with the release store below, so a non-null pointer comes with fully
  // constructed objects.
  if (TJSONnumber* objects = published_.load(std::memory_order_acquire)) return objects;
  const std::lock_guard lock(NumberObjectsMutex());
  // Checked again under the lock, because another thread may have built the block between the load
  // and the lock.
  if (objects_ == nullptr) {
    const std::size_t count = numbers_.size();
    auto* objects = static_cast<TJSONnumber*>(::operator new(sizeof(TJSONnumber) * count));
    for (std::size_t i = 0; i < count; ++i) ::new (objects + i) TJSONnumber(numbers_.At(i));
    objects_ = std::unique_ptr<TJSONnumber[], NumberBlockDeleter>(objects, NumberBlockDeleter{count});
    published_.store(objects, std::memory_order_release);
  }
  return objects_.get();
}

// Once objects have been handed out, this returns an empty run, so callers must read those
// children through ChildAt.
const NumberRun& TJSONcustomlist::NumberBlock() const {
  static const NumberRun kNone;
  return published_.load(std::memory_order_acquire) == nullptr ? numbers_ : kNone;
}

// Copies each value from its published object when a block exists, otherwise from the run.
// Pointers obtained from ChildAt into the block dangle afterwards.
void TJSONcustomlist::SpreadNumbers() {
  if (numbers_.empty()) return;
  std::vector<std::unique_ptr<TJSONbase>> items;
  items.reserve(numbers_.size());
  const TJSONnumber* objects = published_.load(std::memory_order_relaxed);
  for (std::size_t i = 0; i < numbers_.size(); ++i) {
    items.push_back(std::make_unique<TJSONnumber>(objects != nullptr ? objects[i].Bits() : numbers_.At(i)));
  }
  // Empties the run, so InRange and ChildCount switch over to items_.
  ClearItems();
  items_ = std::move(items);
}

bool TJSONcustomlist::InRange(int index) const {
  // The bound follows the active form: a packed list of 3 numbers accepts indices 0 to 2 even
  // though items_ is empty.
  return index >= 0 && static_cast<std::size_t>(index) < (numbers_.empty() ? items_.size() : numbers_.size());
}

TJSONbase* TJSONcustomlist::ChildAt(int index) const {
  if (!InRange(index)) return nullptr;
  const auto at = static_cast<std::size_t>(index);
  // A packed child lives in the shared block and is not owned on its own; the pointer stays valid
  // only until the list changes.
  return numbers_.empty() ? items_[at].get() : NumberObjects() + at;
}

void TJSONcustomlist::ReplaceChildAt(int index, std::unique_ptr<TJSONbase> value) {
  if (!InRange(index)) return;
  // Spreads first, so that items_ has a slot at index.
  SpreadNumbers();
  items_[static_cast<std::size_t>(index)] = std::move(value);
}

int TJSONcustomlist::ChildCount() const { return static_cast<int>(numbers_.empty() ? items_.size() : numbers_.size()); }

TJSONbase* TJSONcustomlist::ChildWithName(int index, std::string& name) const {
  name = std::to_string(index);
  return ChildAt(index);
}

int TJSONcustomlist::AppendChild(std::unique_ptr<TJSONbase> value) {
  if (!value) return -1;
  SpreadNumbers();
  items_.push_back(std::move(value));
  return ChildCount() - 1;
}

// Null entries are skipped, so the list may grow by fewer than from.size() - first; from is cut
// back to first either way.
void TJSONcustomlist::AppendChildren(std::vector<std::unique_ptr<TJSONbase>>& from, std::size_t first) {
  if (first >= from.size()) return;
  SpreadNumbers();
  items_.reserve(items_.size() + (from.size() - first));
  for (std::size_t i = first; i < from.size(); ++i) {
    if (from[i]) items_.push_back(std::move(from[i]));
  }
  from.resize(first);
}

void TJSONcustomlist::AppendNumbers(NumberRun numbers) {
  if (numbers.empty()) return;
  // Only a list empty in both forms adopts the run as it is; otherwise the numbers become separate
  // items after the existing ones.
  if (numbers_.empty() && items_.empty()) {
    numbers_ = std::move(numbers);
    return;
  }
  SpreadNumbers();
  items_.reserve(items_.size() + numbers.size());
  for (std::size_t i = 0; i < numbers.size(); ++i) items_.push_back(std::make_unique<TJSONnumber>(numbers.At(i)));
}

void TJSONcustomlist::AppendNumbers(std::span<const long double> values) {
  std::vector<NumberBits> bits;
  bits.reserve(values.size());
  for (const long double value : values) bits.push_back(NumberBits::Of(value));
  AppendNumbers(NumberRun(bits));
}

void TJSONcustomlist::DeleteChild(int index) {
  if (!InRange(index)) return;
  SpreadNumbers();
  items_.erase(items_.begin() + index);
}

int TJSONcustomlist::IndexOfChild(const TJSONbase* value) const {
  if (!numbers_.empty()) {
    // Numbers never handed out as objects cannot be that object.
    const TJSONnumber* objects = published_.load(std::memory_order_acquire);
    for (std::size_t i = 0; objects != nullptr && i < numbers_.size(); ++i) {
      if (&objects[i] == value) return static_cast<int>(i);
    }
    return -1;
  }
  for (std::size_t i = 0; i < items_.size(); ++i) {
    if (items_[i].get() == value) return static_cast<int>(i);
  }
  return -1;
}

std::int32_t TJSONcustomlist::IntAt(int index) const { return IntOf(ChildAt(index)); }
std::string TJSONcustomlist::AnsiStringAt(int index) const { return AnsiStringOf(ChildAt(index)); }
std::u16string TJSONcustomlist::WideStringAt(int index) const { return WideStringOf(ChildAt(index)); }
double TJSONcustomlist::DoubleAt(int index) const { return DoubleOf(ChildAt(index)); }
bool TJSONcustomlist::BoolAt(int index) const { return BoolOf(ChildAt(index)); }

std::int32_t TJSONcustomlist::IntOf(TJSONbase* child) {
  const auto* number = JsonCast<TJSONnumber>(child);
  if (number == nullptr) return 0;
  // Truncates toward zero: 2.9 gives 2 and -2.9 gives -2, while 3e9 throws.
  const long double truncated = std::trunc(number->Value());
  // Beyond 32 bits the conversion would be undefined; NaN fails both tests.
  if (!(truncated >= -2147483648.0L && truncated <= 2147483647.0L)) {
    throw VariantOverflowError(VariantTypeName(Variant::Type::Double), "Integer");
  }
  return static_cast<std::int32_t>(truncated);
}

std::string TJSONcustomlist::AnsiStringOf(TJSONbase* child) {
  const auto* text = JsonCast<TJSONstring>(child);
  return text == nullptr ? std::string() : platform::Utf16ToSystem(text->Text());
}

std::u16string TJSONcustomlist::WideStringOf(TJSONbase* child) {
  const auto* text = JsonCast<TJSONstring>(child);
  return text == nullptr ? std::u16string() : text->Text();
}

double TJSONcustomlist::DoubleOf(TJSONbase* child) {
  const auto* number = JsonCast<TJSONnumber>(child);
  // Narrows the long double to double, so precision beyond double is lost.
  return number == nullptr ? 0.0 : static_cast<double>(number->Value());
}

bool TJSONcustomlist::BoolOf(TJSONbase* child) {
  const auto* flag = JsonCast<TJSONboolean>(child);
  return flag != nullptr && flag->Flag();
}

JsonKind TJSONlist::KindCode() const { return kKindCode; }

std::string_view TJSONlist::KindName() const { return kKindName; }

}  // namespace pavix
