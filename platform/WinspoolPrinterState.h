#pragma once

#include "Spooler.h"
#include "WinspoolJobStatus.h"

// What winspool's PRINTER_INFO_2 Status and Attributes say of a printer
// between jobs. Plain values in, so the reading is checked on every system.
namespace pavix::platform {

PrinterState WinspoolPrinterState(const WinspoolLook::Printer& printer);

}  // namespace pavix::platform
