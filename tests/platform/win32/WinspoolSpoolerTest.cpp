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
  // An empty name would reach the print server itself.
  for (const std::string& name :
       {std::string(), std::string("Pavix No Such Printer"), Utf16ToSystem(u"不存在的打印机")}) {
    SCOPED_TRACE(name);
    std::string error;
    EXPECT_EQ(OperatingSystemSpooler().Open(name, error), nullptr);
    ASSERT_FALSE(error.empty());
    EXPECT_NE(error.back(), '\n');  // the system's line break is not part of a log line
    EXPECT_NE(error.back(), '\r');
  }
}

// A printer with a Chinese name, as shops name them, in the system code page.
class WinspoolPrinterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!printer_.Failure().empty()) GTEST_SKIP() << "no test printer: " << printer_.Failure();
  }

  std::unique_ptr<IPrinterConnection> Open() {
    std::string error;
    auto connection = spooler_.Open(printer_.Name(), error);
    EXPECT_NE(connection, nullptr) << error;
    return connection;
  }

  ISpooler& spooler_ = OperatingSystemSpooler();
  test::FilePrinter printer_{Utf16ToSystem(u"Pavix 收银小票")};
};

TEST_F(WinspoolPrinterTest, IsListedAndEveryListedPrinterOpens) {
  const std::vector<std::string> printers = spooler_.InstalledPrinters();
  EXPECT_NE(std::find(printers.begin(), printers.end(), printer_.Name()), printers.end());
  for (const std::string& printer : printers) {
    SCOPED_TRACE(printer);
    std::string error;
    EXPECT_NE(spooler_.Open(printer, error), nullptr) << error;
  }
  if (const auto defaultPrinter = spooler_.DefaultPrinter()) {
    EXPECT_NE(std::find(printers.begin(), printers.end(), *defaultPrinter), printers.end()) << *defaultPrinter;
  }
}

TEST_F(WinspoolPrinterTest, PassesARawDocumentOnUnchanged) {
  auto connection = Open();
  ASSERT_NE(connection, nullptr);
  ASSERT_TRUE(connection->StartDocument("pavix", "RAW")) << connection->LastErrorText();
  ASSERT_TRUE(connection->StartPage()) << connection->LastErrorText();
  for (const Bytes& block : {Bytes{0x1B, 0x40}, Bytes{}, Bytes{0x00, 0x0A, 0x1A, 0xFF}}) {
    std::size_t written = 99;
    ASSERT_TRUE(connection->Write(block, written)) << connection->LastErrorText();
    EXPECT_EQ(written, block.size());
  }
  ASSERT_TRUE(connection->EndPage()) << connection->LastErrorText();
  ASSERT_TRUE(connection->EndDocument()) << connection->LastErrorText();
  EXPECT_EQ(printer_.WaitForOutput(20s), (Bytes{0x1B, 0x40, 0x00, 0x0A, 0x1A, 0xFF}));
}

// Writes one raw document and hands it over to be followed.
std::unique_ptr<ISpooledDocument> Spool(IPrinterConnection& connection, const Bytes& bytes) {
  if (!connection.StartDocument("pavix", "RAW")) return nullptr;
  std::size_t written = 0;
  if (!connection.Write(bytes, written) || !connection.EndDocument()) return nullptr;
  return connection.TakeSpooledDocument();
}

TEST_F(WinspoolPrinterTest, AFollowedDocumentIsDeliveredAndThenNotWithdrawn) {
  auto connection = Open();
  ASSERT_NE(connection, nullptr);
  const Bytes ticket{0x1B, 0x40, 0x41, 0x0A};
  auto document = Spool(*connection, ticket);
  ASSERT_NE(document, nullptr) << connection->LastErrorText();
  DocumentStatus status = document->Status();
  const auto deadline = std::chrono::steady_clock::now() + 20s;
  while (status.state == DocumentStatus::State::Waiting && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(50ms);
    status = document->Status();
  }
  EXPECT_EQ(status.state, DocumentStatus::State::Delivered) << status.detail;
  EXPECT_EQ(printer_.WaitForOutput(20s), ticket);
  // Printed is printed: withdrawing it now is refused and changes nothing.
  std::string error;
  EXPECT_FALSE(document->Withdraw(error));
  EXPECT_FALSE(error.empty());
  EXPECT_EQ(document->Status().state, DocumentStatus::State::Delivered);
}

TEST_F(WinspoolPrinterTest, AHeldDocumentWithdrawnIsDiscardedAndNeverPrints) {
  if (test::RunningUnderWine()) GTEST_SKIP() << "Wine hands a document on as it ends: nothing stays held";
  auto connection = Open();
  ASSERT_NE(connection, nullptr);
  ASSERT_TRUE(connection->HoldUntilReleased());
  auto document = Spool(*connection, Bytes{0x41, 0x42});
  ASSERT_NE(document, nullptr) << connection->LastErrorText();
  EXPECT_EQ(document->Status().state, DocumentStatus::State::Waiting);
  std::string error;
  ASSERT_TRUE(document->Withdraw(error)) << error;
  const DocumentStatus status = document->Status();
  EXPECT_EQ(status.state, DocumentStatus::State::Discarded);
  EXPECT_EQ(status.problem, DocumentStatus::Problem::Cancelled);
  EXPECT_FALSE(status.sending);
  EXPECT_EQ(printer_.WaitForOutput(3s), std::nullopt);
}

TEST_F(WinspoolPrinterTest, StepsOutsideADocumentFailWithTheSystemsReason) {
  auto connection = Open();
  ASSERT_NE(connection, nullptr);
  std::size_t written = 99;
  EXPECT_FALSE(connection->Write(Bytes{0x41}, written));
  EXPECT_EQ(written, 0u);
  EXPECT_FALSE(connection->LastErrorText().empty());
  EXPECT_FALSE(connection->EndDocument());
  EXPECT_FALSE(connection->LastErrorText().empty());
}

TEST_F(WinspoolPrinterTest, AnAbandonedDocumentIsNotPrinted) {
  if (test::RunningUnderWine()) {
    GTEST_SKIP() << "Wine's AbortPrinter is a stub, and closing the printer prints the open document";
  }
  {
    auto connection = Open();
    ASSERT_NE(connection, nullptr);
    ASSERT_TRUE(connection->StartDocument("pavix", "RAW")) << connection->LastErrorText();
    std::size_t written = 0;
    ASSERT_TRUE(connection->Write(Bytes{0x41, 0x42}, written)) << connection->LastErrorText();
  }
  EXPECT_EQ(printer_.WaitForOutput(3s), std::nullopt);
}

}  // namespace
}  // namespace pavix::platform
