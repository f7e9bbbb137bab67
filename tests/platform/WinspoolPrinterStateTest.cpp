#include "WinspoolPrinterState.h"

#include <gtest/gtest.h>

#include <vector>

// The printer's Status and Attributes from GetPrinter level 2, as plain
// values: the most telling state wins when several bits are set.
namespace pavix::platform {
namespace {

using namespace winspool;

struct Case {
  const char* name;
  std::uint32_t status;
  std::uint32_t attributes;
  PrinterState expected;
};

TEST(WinspoolPrinterStateTest, ReadsStatusAndAttributes) {
  const std::vector<Case> cases = {
      {"nothing set", 0, 0, PrinterState::Ready},
      {"queue paused", kPrinterPaused, 0, PrinterState::Paused},
      {"offline", kPrinterOffline, 0, PrinterState::Offline},
      {"not available", kPrinterNotAvailable, 0, PrinterState::Offline},
      {"use printer offline (USB)", 0, kPrinterAttributeWorkOffline, PrinterState::Offline},
      {"paper out", kPrinterPaperOut, 0, PrinterState::OutOfPaper},
      {"paper problem", kPrinterPaperProblem, 0, PrinterState::OutOfPaper},
      {"door open", kPrinterDoorOpen, 0, PrinterState::DoorOpen},
      {"error", kPrinterError, 0, PrinterState::Error},
      {"paper jam", kPrinterPaperJam, 0, PrinterState::Error},
      {"user intervention", kPrinterUserIntervention, 0, PrinterState::Error},
      {"driver does not know", kPrinterServerUnknown, 0, PrinterState::Unknown},
      // Several at once: what keeps the printer from printing first.
      {"offline and paused", kPrinterOffline | kPrinterPaused, 0, PrinterState::Offline},
      {"paper out with error", kPrinterPaperOut | kPrinterError, 0, PrinterState::OutOfPaper},
      {"door open with error", kPrinterDoorOpen | kPrinterError, 0, PrinterState::DoorOpen},
      {"paused with unknown driver state", kPrinterPaused | kPrinterServerUnknown, 0, PrinterState::Paused},
      // Bits that say nothing about taking a job.
      {"busy and printing", 0x00000200 | 0x00000400, 0, PrinterState::Ready},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(WinspoolPrinterState({c.status, c.attributes}), c.expected) << c.name;
  }
}

}  // namespace
}  // namespace pavix::platform
