// Delivery through a real scheduler: a private cupsd, a raw queue and a
// socket printer on 127.0.0.1 that can be switched off and on.
#include <gtest/gtest.h>

#include <future>
#include <iostream>

#include "CodePage.h"
#include "CupsSandbox.h"
#include "JobBuilder.h"
#include "PrintDelivery.h"
#include "uCommon.h"
#include "uLocalPrintCommand.h"

namespace pavix {
namespace {

using namespace std::chrono_literals;
using Bytes = std::vector<std::uint8_t>;
using Clock = std::chrono::steady_clock;

// One copy as the printer should receive it: the two items of test::Job run together, 1B 40 then
// 0A.
const Bytes kTicket{0x1B, 0x40, 0x0A};

// SetUp puts a raw queue named Receipt in front of the socket printer and saves PrinterName, so
// PrintJob sends there. Members are destroyed in reverse order, so the spooler goes before the
// scheduler and the printer.
class PrintDeliveryCupsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(cups_.Running()) << "cupsd did not start";
    ASSERT_TRUE(cups_.AddRawQueue("Receipt", printer_.DeviceUri()));
    NameValueList settings;
    settings.Add("PrinterName", "Receipt");
    ASSERT_TRUE(WriteSettings(settings));
  }

  // The UTF-8 message of the job's failure, or "" when it printed.
  std::string Print(std::int32_t copies) { return Print(*spooler_, copies); }
  // The static form lets a test pass a wrapping spooler. PrintError text is turned from the system
  // code page into UTF-8, so it can be compared with UTF-8 literals. Other exceptions escape and
  // fail the test.
  static std::string Print(platform::ISpooler& spooler, std::int32_t copies) {
    try {
      PrintJob(spooler, copies, *test::Job({{0x1B, 0x40}, {0x0A}}));
      return "";
    } catch (const PrintError& error) {
      return platform::SystemToUtf8(error.what());
    }
  }

  test::FreshSettingsStore store_;
  test::SocketPrinter printer_;
  test::CupsSandbox cups_;
  const std::unique_ptr<platform::ISpooler> spooler_ = platform::MakeOperatingSystemSpooler();
};

TEST_F(PrintDeliveryCupsTest, AHealthyPrinterHasEveryCopyBeforeTheJobReturns) {
  EXPECT_EQ(Print(2), "");
  // The scheduler is done with both copies at once, and their bytes were
  // sent: the socket printer's reader has them as soon as it looks.
  EXPECT_EQ(cups_.ActiveJobs("Receipt"), 0);
  EXPECT_EQ(printer_.WaitForJobs(2, 2s), (std::vector<Bytes>{kTicket, kTicket}));
}

TEST_F(PrintDeliveryCupsTest, APrinterSwitchedOffGetsNothingEvenWhenItComesBack) {
  printer_.SwitchOff();
  const auto start = Clock::now();
  const std::string failure = Print(1);
  // The job must give up within 20 s instead of waiting for the printer to come back.
  EXPECT_LT(Clock::now() - start, 20s);
  // The scheduler's socket back-end names no reason, only its own words.
  EXPECT_TRUE(failure.starts_with("打印机【Receipt】没有接收此单据（打印机长时间无响应：")) << failure;
  EXPECT_TRUE(failure.ends_with("），已撤销，请检查打印机后重新发送")) << failure;
  EXPECT_EQ(cups_.ActiveJobs("Receipt"), 0);
  // Nothing arriving within 3 s of switching back on shows that the failed job was withdrawn, not
  // left to print late.
  printer_.SwitchOn();
  EXPECT_TRUE(printer_.WaitForJobs(1, 3s).empty());
}

TEST_F(PrintDeliveryCupsTest, EachJobToAPrinterSwitchedOffIsAnsweredWithinItsOwnBound) {
  // The lunch rush with the printer off: a job every 3 s. Jobs joining behind
  // one, and jobs withdrawn ahead of it, buy it no time.
  printer_.SwitchOff();
  // Fifteen jobs 3 s apart arrive over 42 s. Each must be answered within 25 s of its own arrival,
  // so a job behind earlier ones gets no longer bound.
  constexpr int kJobs = 15;
  std::vector<std::future<std::pair<std::string, Clock::duration>>> jobs;
  for (int i = 0; i < kJobs; ++i) {
    if (i > 0) std::this_thread::sleep_for(3s);
    // launch::async gives each job its own thread, so the jobs overlap in the queue as they would
    // at a busy till.
    jobs.push_back(std::async(std::launch::async, [this] {
      const auto arrived = Clock::now();
      std::string failure = Print(1);
      return std::pair{std::move(failure), Clock::now() - arrived};
    }));
  }
  std::string answeredAfter;
  for (int i = 0; i < kJobs; ++i) {
    const auto [failure, took] = jobs[i].get();
    // The times are only printed, at the end, for a person to read. The assertion below is what
    // bounds each job.
    answeredAfter += " " + std::to_string(std::chrono::duration_cast<std::chrono::milliseconds>(took).count());
    EXPECT_TRUE(failure.starts_with("打印机【Receipt】没有接收此单据")) << i << ": " << failure;
    EXPECT_LT(took, 25s) << "job " << i << " took "
                         << std::chrono::duration_cast<std::chrono::milliseconds>(took).count() << " ms";
  }
  std::cout << "answered after (ms):" << answeredAfter << std::endl;
  EXPECT_EQ(cups_.ActiveJobs("Receipt"), 0);
  printer_.SwitchOn();
  EXPECT_TRUE(printer_.WaitForJobs(1, 3s).empty());
}

TEST_F(PrintDeliveryCupsTest, AJobCancelledAtTheQueueIsSaidToNeverPrint) {
  printer_.SwitchOff();
  auto job = std::async(std::launch::async, [this] { return Print(1); });
  // Polls for up to 100 × 20 ms = 2 s until the job shows in the queue, so the cancel has
  // something to hit.
  for (int i = 0; i < 100 && cups_.ActiveJobs("Receipt") == 0; ++i) std::this_thread::sleep_for(20ms);
  ASSERT_EQ(cups_.ActiveJobs("Receipt"), 1);
  ASSERT_TRUE(cups_.CancelJobs("Receipt"));
  ASSERT_EQ(job.wait_for(10s), std::future_status::ready);
  const std::string failure = job.get();
  EXPECT_EQ(failure, "打印机【Receipt】的单据已在打印队列中被取消，不会打印，如需打印请重新发送");
  // The message must not suggest that the job could still print later.
  EXPECT_EQ(failure.find("可能稍后打印"), std::string::npos);
}

TEST_F(PrintDeliveryCupsTest, APrinterThatStopsReadingMidTicketIsSaidToHaveTakenPart) {
  // Paper out in the middle of a logo: the printer reads 4 KiB of 64 KB.
  printer_.StopReadingAfter(4096);
  // 16 items of 4096 bytes of 0x55 make 65536 bytes, of which the printer reads only the first
  // 4096.
  const TPrintData logo(16, TPrintItem(4096, 0x55));
  std::string failure;
  try {
    SpooledJob job = SpoolCopies(*spooler_, 1, logo);
    AwaitDelivery(job, {});
  } catch (const NotDeliveredError& error) {
    failure = platform::SystemToUtf8(error.what());
  }
  EXPECT_TRUE(failure.starts_with("打印机【Receipt】接收此单据时中断（")) << failure;
  EXPECT_TRUE(failure.ends_with("），可能已打印部分内容，其余部分已撤销，请先检查打印机再决定是否重新发送")) << failure;
  EXPECT_EQ(cups_.ActiveJobs("Receipt"), 0);
  // After the switch-off, exactly one job of the 4096 bytes that were read must show up. The rest
  // never reached the printer.
  printer_.SwitchOff();
  const auto received = printer_.WaitForJobs(1, 5s);
  ASSERT_EQ(received.size(), 1u);
  EXPECT_EQ(received[0].size(), 4096u);
}

TEST_F(PrintDeliveryCupsTest, ADisabledQueueFailsAtOnceAndKeepsNothing) {
  // A paused queue must refuse within 5 s and keep no copy, so re-enabling it prints nothing.
  ASSERT_TRUE(cups_.Disable("Receipt"));
  const auto start = Clock::now();
  const std::string failure = Print(2);
  EXPECT_LT(Clock::now() - start, 5s);
  EXPECT_TRUE(failure.starts_with("打印机【Receipt】没有接收此单据（打印队列已暂停")) << failure;
  EXPECT_EQ(cups_.ActiveJobs("Receipt"), 0);
  ASSERT_TRUE(cups_.Enable("Receipt"));
  EXPECT_TRUE(printer_.WaitForJobs(1, 2s).empty());
}

TEST_F(PrintDeliveryCupsTest, ABurstOfJobsAllReachAHealthyPrinter) {
  std::vector<std::future<std::string>> jobs;
  // 20 concurrent jobs of 2 copies each must reach the printer as 40 jobs.
  for (int i = 0; i < 20; ++i) jobs.push_back(std::async(std::launch::async, [this] { return Print(2); }));
  for (auto& job : jobs) EXPECT_EQ(job.get(), "");
  EXPECT_EQ(printer_.WaitForJobs(40, 10s).size(), 40u);
}

TEST_F(PrintDeliveryCupsTest, ACopyThatCannotBeSpooledLeavesNoCopyInTheQueue) {
  // The second of three copies cannot be opened: the first, held, is withdrawn.
  class FailSecondOpen final : public platform::ISpooler {
   public:
    explicit FailSecondOpen(platform::ISpooler& inner) : inner_(inner) {}
    std::unique_ptr<platform::ISpooledDocument> Submit(const std::string& name,
                                                       const platform::RawDocument& document) override {
      if (++submits_ == 2) throw platform::SpoolerError(platform::SpoolerError::Step::Open, "out of paper");
      return inner_.Submit(name, document);
    }
    std::vector<std::string> InstalledPrinters() override { return {"Receipt"}; }
    std::optional<std::string> DefaultPrinter() override { return std::nullopt; }

   private:
    platform::ISpooler& inner_;
    int submits_ = 0;
  } failing(*spooler_);
  // The message carries the spooler's own text and names copy 2 of 3.
  EXPECT_EQ(Print(failing, 3), "打印机【Receipt】无法打开（系统提示：out of paper）（第 2 份，共 3 份）");
  // The first copy was already submitted, so an empty queue shows it was withdrawn.
  EXPECT_EQ(cups_.ActiveJobs("Receipt"), 0);
  EXPECT_TRUE(printer_.WaitForJobs(1, 2s).empty());
}

TEST_F(PrintDeliveryCupsTest, AJobNobodyCanSendAgainStaysQueuedUntilThePrinterIsBack) {
  std::promise<std::string> warned;
  // A 3 s stall bound makes the warning come early. The callback hands the line to the promise as
  // UTF-8.
  DeliveryTiming timing;
  timing.stallBound = 3s;
  DeliveryWatch watch([&warned](const std::string& line) { warned.set_value(platform::SystemToUtf8(line)); }, timing);
  printer_.SwitchOff();
  // Unlike PrintJob, the watch only warns: afterwards the job is still queued, and its ticket
  // arrives once the printer is switched back on.
  watch.Follow(SpoolCopies(*spooler_, 1, TPrintData{{0x1B, 0x40}, {0x0A}}));
  auto warning = warned.get_future();
  ASSERT_EQ(warning.wait_for(20s), std::future_status::ready);
  const std::string line = warning.get();
  EXPECT_TRUE(line.starts_with("云打印：打印机【Receipt】暂未接收单据（打印机长时间无响应：")) << line;
  EXPECT_EQ(cups_.ActiveJobs("Receipt"), 1);
  printer_.SwitchOn();
  EXPECT_EQ(printer_.WaitForJobs(1, 60s), (std::vector<Bytes>{kTicket}));
}

}  // namespace
}  // namespace pavix
