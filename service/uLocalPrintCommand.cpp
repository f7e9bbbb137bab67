#include "uLocalPrintCommand.h"

#include <typeinfo>

#include "PrintDelivery.h"
#include "SettingsVocabulary.h"
#include "Spooler.h"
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

// `sentence` names the printer; the spooler's words, when it gave any, follow as its own.
[[noreturn]] void Fail(std::string_view sentence, const std::string& printer, const std::string& reason) {
  std::string message = texts::FillIn(sentence, {printer});
  if (!reason.empty()) message += texts::FillIn(texts::kSpoolerSays, {reason});
  throw PrintError(message);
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

void PrintJob(std::int32_t copies, const TJSONlist& job, std::stop_token stop) {
  const TPrintData data = DecodePrintJob(job);
  if (copies <= 0) return;
  SpooledJob spooled = SpoolCopies(copies, data);
  AwaitDelivery(spooled, std::move(stop));
}

void SendRawToPrinter(const TPrintData& data) {
  SendRawToPrinter(data, ReadSetting(settings::kPrinterName, ""), false);
}

std::unique_ptr<platform::ISpooledDocument> SendRawToPrinter(const TPrintData& data, const std::string& printer,
                                                             bool hold) {
  if (printer.empty()) throw PrintError(texts::ToSystemCodePage(texts::kNoPrinterConfigured));
  std::string reason;
  // The connection closes the printer, and abandons an unfinished document,
  // on every way out of this function.
  auto connection = platform::CurrentSpooler().Open(printer, reason);
  if (!connection) Fail(texts::kPrinterCannotOpen, printer, reason);
  if (hold) connection->HoldUntilReleased();
  if (!connection->StartDocument("pavix", "RAW")) {
    Fail(texts::kPrinterCannotStartDocument, printer, connection->LastErrorText());
  }
  if (!connection->StartPage()) Fail(texts::kPrinterCannotStartPage, printer, connection->LastErrorText());
  for (const TPrintItem& block : data) {
    std::size_t written = 0;
    if (!connection->Write(block, written)) Fail(texts::kPrinterRejectedData, printer, connection->LastErrorText());
    if (written != block.size()) {
      throw PrintError(
          texts::FillIn(texts::kPrinterTookPart, {printer, std::to_string(written), std::to_string(block.size())}));
    }
  }
  if (!connection->EndPage()) Fail(texts::kPrinterCannotEndPage, printer, connection->LastErrorText());
  if (!connection->EndDocument()) Fail(texts::kPrinterCannotEndDocument, printer, connection->LastErrorText());
  return connection->TakeSpooledDocument();
}

}  // namespace pavix
