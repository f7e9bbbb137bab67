#include "uLocalPrintCommand.h"

#include <typeinfo>

#include "PrintDelivery.h"
#include "SettingsVocabulary.h"
#include "uCommon.h"
#include "uJSON.h"
#include "uTexts.h"

namespace pavix {

namespace {

std::uint8_t ByteOf(const TJSONbase* value) {
  if (value == nullptr) throw VariantConversionError("Null", "Integer");
  // Nearly every value is a whole number of a byte's range, which any way of
  // converting takes as it is; the detour through a variant is for the rest.
  // Read from the number's bytes: the FPU would take longer than the parse.
  std::uint8_t byte = 0;
  if (typeid(*value) == typeid(TJSONnumber) && static_cast<const TJSONnumber*>(value)->Bits().WholeByte(byte)) {
    return byte;
  }
  return static_cast<std::uint8_t>(static_cast<std::uint32_t>(value->AsVariant().ToInt32()));
}

void DecodeBlock(const TJSONlist& block, TPrintItem& item) {
  // A block as the reader stores a list of numbers only: no item to look up one by one.
  if (const NumberRun& numbers = block.NumberBlock(); !numbers.empty()) {
    if (const auto bytes = numbers.Bytes(); !bytes.empty()) {
      item.assign(bytes.begin(), bytes.end());
      return;
    }
    item.resize(numbers.size());
    for (std::size_t j = 0; j < numbers.size(); ++j) {
      const NumberBits value = numbers.At(j);
      if (value.WholeByte(item[j])) continue;
      const TJSONnumber number(value);
      item[j] = ByteOf(&number);
    }
    return;
  }
  item.resize(static_cast<std::size_t>(block.ChildCount()));
  for (int j = 0; j < block.ChildCount(); ++j) item[static_cast<std::size_t>(j)] = ByteOf(block.ChildAt(j));
}

}  // namespace

TPrintData DecodePrintJob(const TJSONlist& job) {
  TPrintData data(static_cast<std::size_t>(job.ChildCount()));
  for (int i = 0; i < job.ChildCount(); ++i) {
    const TJSONlist* block = JsonCast<TJSONlist>(job.ChildAt(i));
    if (block == nullptr) throw InvalidCastError();
    DecodeBlock(*block, data[static_cast<std::size_t>(i)]);
  }
  return data;
}

void PrintJob(platform::ISpooler& spooler, std::int32_t copies, const TJSONlist& job, std::stop_token stop) {
  const TPrintData data = DecodePrintJob(job);
  if (copies <= 0) return;
  SpooledJob spooled = SpoolCopies(spooler, copies, data);
  AwaitDelivery(spooled, std::move(stop));
}

void SendRawToPrinter(platform::ISpooler& spooler, const TPrintData& data) {
  SendRawToPrinter(spooler, data, ReadSetting(settings::kPrinterName, ""), false);
}

}  // namespace pavix
