/*
 * Turns a raw print submission's failure into a PrintError that names the printer.
 * SendRawToPrinter refuses an empty printer name, then submits the data as one raw document. On a
 * SpoolerError it builds the message through TextOf, which uses SentenceFor's sentence for the
 * failed step unless the spooler reports a short write.
 */
#include "RawDocument.h"

#include "Spooler.h"
#include "uTexts.h"

namespace pavix {

namespace {

using Step = platform::SpoolerError::Step;

// Each step before the data is sent has its own sentence; Write, Release and Withdraw share the
// generic rejected-data sentence.
std::string_view SentenceFor(Step step) {
  switch (step) {
    case Step::Open: return texts::kPrinterCannotOpen;
    case Step::StartDocument: return texts::kPrinterCannotStartDocument;
    case Step::StartPage: return texts::kPrinterCannotStartPage;
    case Step::EndPage: return texts::kPrinterCannotEndPage;
    case Step::EndDocument: return texts::kPrinterCannotEndDocument;
    // Releasing and withdrawing come after the document was sent.
    case Step::Write:
    case Step::Release:
    case Step::Withdraw: break;
  }
  return texts::kPrinterRejectedData;
}

// The sentence names the printer; the spooler's words, when it gave any, follow as its own.
std::string TextOf(const platform::SpoolerError& error, const std::string& printer) {
  // A short write wins over the step: the sentence carries the error's two counts, first then
  // second, and the spooler's words are not added.
  if (const auto& shortWrite = error.ShortWritten()) {
    return texts::FillIn(texts::kPrinterTookPart,
                         {printer, std::to_string(shortWrite->first), std::to_string(shortWrite->second)});
  }
  std::string message = texts::FillIn(SentenceFor(error.FailedStep()), {printer});
  if (!error.Words().empty()) message += texts::FillIn(texts::kSpoolerSays, {error.Words()});
  return message;
}

}  // namespace

std::unique_ptr<platform::ISpooledDocument> SendRawToPrinter(platform::ISpooler& spooler, const TPrintData& data,
                                                             const std::string& printer, bool hold) {
  // Raised before the spooler is asked, so nothing is submitted for an unset printer.
  if (printer.empty()) throw PrintError(texts::ToSystemCodePage(texts::kNoPrinterConfigured));
  try {
    return spooler.Submit(printer, platform::RawDocument{"pavix", "RAW", data, hold});
  } catch (const platform::SpoolerError& error) {
    // Only SpoolerError is reworded; any other exception passes through as thrown.
    throw PrintError(TextOf(error, printer));
  }
}

}  // namespace pavix
