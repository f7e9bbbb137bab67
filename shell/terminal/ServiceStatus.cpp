/*
 * Composes the service's one-line status from the controller's state and the facts of its last
 * start. Channel names the mode, port and printer, and OneLine flattens a start error's line
 * breaks so that the retrying text stays on one line.
 */
#include "ServiceStatus.h"

#include "CodePage.h"
#include "PrinterWatch.h"
#include "ShellTexts.h"

namespace pavix {

namespace {

// The manager keeps one line: an error text's own line breaks would cut it.
std::string OneLine(std::string text) {
  for (char& c : text) {
    if (c == '\r' || c == '\n') c = ' ';
  }
  return text;
}

std::string Channel(const TPrinterAdpater::StartFacts& start) {
  std::string text(start.cloud ? texts::kCloudMode : texts::kLocalMode);
  // Only local printing names a port, so a cloud start reads "云打印，打印机“Receipt”", with no port
  // part.
  if (!start.cloud) text += std::string(texts::kStatusPort) + start.port;
  return text + std::string(texts::kStatusPrinter) + platform::SystemToUtf8(start.printer) +
         std::string(texts::kStatusPrinterEnd);
}

}  // namespace

std::string ServiceStatusText(const TPrinterAdpater& controller) {
  using State = TPrinterAdpater::ServiceState;
  const TPrinterAdpater::StartFacts& start = controller.LastStart();
  switch (controller.State()) {
    case State::Serving: {
      std::string text = std::string(texts::kStatusServing) + Channel(start);
      // The printer's state is appended only when the controller reports one; otherwise the
      // serving text ends at the printer's name.
      if (const auto printer = controller.PrinterState()) {
        text += std::string(texts::kStatusPrinterState) + PrinterStateText(*printer);
      }
      return text;
    }
    case State::Retrying:
      if (start.printerMissing) return std::string(texts::kStatusWaitingForPrinter) + Channel(start);
      return std::string(texts::kStatusStartFailedRetrying) + OneLine(platform::SystemToUtf8(start.startError)) +
             std::string(texts::kStatusSeparator) + Channel(start);
    case State::Stopped: break;
  }
  return std::string(texts::kStatusStopped);
}

}  // namespace pavix
