#include "RawDocument.h"

#include "Spooler.h"
#include "uTexts.h"

namespace pavix {

namespace {

// `sentence` names the printer; the spooler's words, when it gave any, follow as its own.
[[noreturn]] void Fail(std::string_view sentence, const std::string& printer, const std::string& reason) {
  std::string message = texts::FillIn(sentence, {printer});
  if (!reason.empty()) message += texts::FillIn(texts::kSpoolerSays, {reason});
  throw PrintError(message);
}

}  // namespace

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
