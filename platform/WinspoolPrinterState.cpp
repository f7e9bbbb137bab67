#include "WinspoolPrinterState.h"

namespace pavix::platform {

using namespace winspool;

PrinterState WinspoolPrinterState(const WinspoolLook::Printer& printer) {
  // For USB printers the "use printer offline" flag is often the only sign.
  if ((printer.attributes & kPrinterAttributeWorkOffline) ||
      (printer.status & (kPrinterOffline | kPrinterNotAvailable))) {
    return PrinterState::Offline;
  }
  if (printer.status & (kPrinterPaperOut | kPrinterPaperProblem)) return PrinterState::OutOfPaper;
  if (printer.status & kPrinterDoorOpen) return PrinterState::DoorOpen;
  if (printer.status & (kPrinterError | kPrinterPaperJam | kPrinterUserIntervention | kPrinterNoToner)) {
    return PrinterState::Error;
  }
  if (printer.status & kPrinterPaused) return PrinterState::Paused;
  // The driver or port monitor does not know; a paused or offline flag
  // above is the queue's own and is told all the same.
  if (printer.status & kPrinterServerUnknown) return PrinterState::Unknown;
  return PrinterState::Ready;
}

}  // namespace pavix::platform
