/*
 * Drives the operating system's print spooler through ISpooler: Open errors for printers that do
 * not exist, and on a file-backed test printer the printer list, byte-exact raw output, and the
 * status and withdrawal of followed documents. The fixture builds its test::FilePrinter per test
 * and skips when that failed. Output is read back from that printer with a timeout, and
 * std::nullopt means nothing arrived.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <thread>

#include "CodePage.h"
#include "FilePrinter.h"
#include "Spooler.h"

namespace pavix::platform {
namespace {

using namespace std::chrono_literals;
using Bytes = std::vector<std::uint8_t>;

TEST(WinspoolSpooler, APrinterThatIsNotThereCannotBeOpened) {
  const std::unique_ptr<ISpooler> spooler = MakeOperatingSystemSpooler();
  const std::vector<Bytes> blocks{{0x41}};
  // An empty name would reach the print server itself.
  for (const std::string& name :
       {std::string(), std::string("Pavix No Such Printer"), Utf16ToSystem(u"不存在的打印机")}) {
    SCOPED_TRACE(name);
    try {
      // Each name must make Submit throw SpoolerError from the Open step; reaching the next line
      // means Submit returned instead.
      spooler->Submit(name, RawDocument{"pavix", "RAW", blocks});
      ADD_FAILURE() << "no error";
    } catch (const SpoolerError& error) {
      EXPECT_EQ(error.FailedStep(), SpoolerError::Step::Open);
      ASSERT_FALSE(error.Words().empty());
      EXPECT_NE(error.Words().back(), '\n');  // the system's line break is not part of a log line
      EXPECT_NE(error.Words().back(), '\r');
    }
  }
}

// A printer with a Chinese name, as shops name them, in the system code page.
class WinspoolPrinterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Skipping in SetUp stops the test body, so every test below may assume the printer exists.
    if (!printer_.Failure().empty()) GTEST_SKIP() << "no test printer: " << printer_.Failure();
  }

  // One raw document, handed over to be followed.
  std::unique_ptr<ISpooledDocument> Spool(const std::vector<Bytes>& blocks, bool hold = false) {
    return spooler_->Submit(printer_.Name(), RawDocument{"pavix", "RAW", blocks, hold});
  }

  const std::unique_ptr<ISpooler> spooler_ = MakeOperatingSystemSpooler();
  test::FilePrinter printer_{Utf16ToSystem(u"Pavix 收银小票")};
};

TEST_F(WinspoolPrinterTest, IsListedWithTheDefaultAmongThePrinters) {
  const std::vector<std::string> printers = spooler_->InstalledPrinters();
  // The test printer must be listed, and so must the default printer when the system has one.
  EXPECT_NE(std::find(printers.begin(), printers.end(), printer_.Name()), printers.end());
  if (const auto defaultPrinter = spooler_->DefaultPrinter()) {
    EXPECT_NE(std::find(printers.begin(), printers.end(), *defaultPrinter), printers.end()) << *defaultPrinter;
  }
}

TEST_F(WinspoolPrinterTest, PassesARawDocumentOnUnchanged) {
  ASSERT_NE(Spool({{0x1B, 0x40}, {}, {0x00, 0x0A, 0x1A, 0xFF}}), nullptr);
  // The empty middle block adds nothing: the printer receives the blocks' bytes joined in order,
  // control bytes included, with no conversion.
  EXPECT_EQ(printer_.WaitForOutput(20s), (Bytes{0x1B, 0x40, 0x00, 0x0A, 0x1A, 0xFF}));
}

TEST_F(WinspoolPrinterTest, AFollowedDocumentIsDeliveredAndThenNotWithdrawn) {
  const Bytes ticket{0x1B, 0x40, 0x41, 0x0A};
  auto document = Spool({ticket});
  ASSERT_NE(document, nullptr);
  DocumentStatus status = document->Status();
  const auto deadline = std::chrono::steady_clock::now() + 20s;
  // Polls every 50 ms while the spooler still reports Waiting, for at most 20 s. Any other state
  // ends the loop and must then be Delivered.
  while (status.state == DocumentStatus::State::Waiting && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(50ms);
    status = document->Status();
  }
  EXPECT_EQ(status.state, DocumentStatus::State::Delivered) << status.detail;
  EXPECT_EQ(printer_.WaitForOutput(20s), ticket);
  // Printed is printed: withdrawing it now is refused and changes nothing.
  try {
    document->Withdraw();
    ADD_FAILURE() << "a printed document was withdrawn";
  } catch (const SpoolerError& error) {
    EXPECT_EQ(error.FailedStep(), SpoolerError::Step::Withdraw);
    EXPECT_FALSE(error.Words().empty());
  }
  EXPECT_EQ(document->Status().state, DocumentStatus::State::Delivered);
}

TEST_F(WinspoolPrinterTest, AHeldDocumentWithdrawnIsDiscardedAndNeverPrints) {
  if (test::RunningUnderWine()) GTEST_SKIP() << "Wine hands a document on as it ends: nothing stays held";
  // hold = true keeps the document in the queue, so it must still be Waiting when first asked.
  auto document = Spool({{0x41, 0x42}}, true);
  ASSERT_NE(document, nullptr);
  EXPECT_EQ(document->Status().state, DocumentStatus::State::Waiting);
  document->Withdraw();
  const DocumentStatus status = document->Status();
  // A withdrawn held document ends Discarded with problem Cancelled and is no longer sending. The
  // printer must then stay silent for three seconds.
  EXPECT_EQ(status.state, DocumentStatus::State::Discarded);
  EXPECT_EQ(status.problem, DocumentStatus::Problem::Cancelled);
  EXPECT_FALSE(status.sending);
  EXPECT_EQ(printer_.WaitForOutput(3s), std::nullopt);
}

}  // namespace
}  // namespace pavix::platform
