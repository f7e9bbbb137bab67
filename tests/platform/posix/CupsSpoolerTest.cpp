/*
 * Runs the operating-system spooler against a sandboxed cupsd whose raw queues send to a local
 * socket printer, so each test can read back the exact bytes of every job. SetUp fails the test
 * unless the sandbox runs, then adds the Receipt queue. Tests add more queues or set the default
 * through the sandbox's admin call.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <thread>

#include "CupsSandbox.h"
#include "Spooler.h"

namespace pavix::platform {
namespace {

using namespace std::chrono_literals;
using Bytes = std::vector<std::uint8_t>;

class CupsSpoolerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(cups_.Running()) << "cupsd did not start";
    ASSERT_TRUE(cups_.AddRawQueue("Receipt", printer_.DeviceUri()));
  }

  const std::unique_ptr<ISpooler> spooler_ = MakeOperatingSystemSpooler();
  test::SocketPrinter printer_;
  test::CupsSandbox cups_;
};

TEST_F(CupsSpoolerTest, ListsTheQueuesAndTheDefault) {
  ASSERT_TRUE(cups_.AddRawQueue("Kitchen", printer_.DeviceUri()));
  std::vector<std::string> printers = spooler_->InstalledPrinters();
  std::sort(printers.begin(), printers.end());
  EXPECT_EQ(printers, (std::vector<std::string>{"Kitchen", "Receipt"}));
  // No default has been set in the sandbox yet, so none is reported.
  EXPECT_EQ(spooler_->DefaultPrinter(), std::nullopt);
  ASSERT_TRUE(cups_.Admin({"-d", "Kitchen"}));
  EXPECT_EQ(spooler_->DefaultPrinter(), "Kitchen");
}

TEST_F(CupsSpoolerTest, SendsTheBytesOfADocumentUnchanged) {
  // Blocks are sent in order and the empty one adds nothing, so the printer receives a single job
  // of five bytes.
  const std::vector<Bytes> blocks{{0x1B, 0x40}, {}, {0x00, 0x0A, 0xFF}};
  auto document = spooler_->Submit("RECEIPT", RawDocument{"pavix", "RAW", blocks});  // queue names ignore case
  ASSERT_NE(document, nullptr);
  EXPECT_EQ(printer_.WaitForJobs(1, 30s), (std::vector<Bytes>{{0x1B, 0x40, 0x00, 0x0A, 0xFF}}));
}

TEST_F(CupsSpoolerTest, AHeldDocumentWaitsUntilReleasedAndAWithdrawnOneNeverPrints) {
  const std::vector<Bytes> first{{0x41}};
  const std::vector<Bytes> second{{0x42}};
  // The last field submits the document held, so both jobs stay queued until told otherwise.
  auto released = spooler_->Submit("Receipt", RawDocument{"pavix", "RAW", first, true});
  auto withdrawn = spooler_->Submit("Receipt", RawDocument{"pavix", "RAW", second, true});
  ASSERT_TRUE(released && withdrawn);
  EXPECT_EQ(cups_.ActiveJobs("Receipt"), 2);
  // Withdrawn before the release, so only the released document may reach the printer.
  withdrawn->Withdraw();
  released->Release();
  EXPECT_EQ(printer_.WaitForJobs(1, 30s), (std::vector<Bytes>{{0x41}}));
  EXPECT_EQ(withdrawn->Status().state, DocumentStatus::State::Discarded);
  // The printer has the bytes a moment before the scheduler counts the job done.
  for (int i = 0; i < 250 && cups_.ActiveJobs("Receipt") > 0; ++i) std::this_thread::sleep_for(20ms);
  EXPECT_EQ(cups_.ActiveJobs("Receipt"), 0);
}

TEST_F(CupsSpoolerTest, AMissingPrinterCannotBeOpened) {
  try {
    // Opening the queue fails before any job exists, so the error names the Open step and no job
    // stays active.
    spooler_->Submit("Removed", RawDocument{"pavix", "RAW", {}});
    ADD_FAILURE() << "no error";
  } catch (const SpoolerError& error) {
    EXPECT_EQ(error.FailedStep(), SpoolerError::Step::Open);
    EXPECT_NE(error.Words(), "");
  }
  EXPECT_EQ(cups_.ActiveJobs("Receipt"), 0);
}

}  // namespace
}  // namespace pavix::platform
