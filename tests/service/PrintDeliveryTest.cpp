/*
 * Each case queues copies of a two-write ticket on a RecordingSpooler with SpoolCopies, then
 * either waits with AwaitDelivery or hands the job to a DeliveryWatch. It checks the UTF-8 failure
 * text and the held, released, delivered, withdrawn and aborted flags of every document. Printer
 * behaviour is set on the spooler, before spooling or once the first copy is delivered. The
 * fixture's Deliver turns a PrintError into its message, or "" when the job printed. Its target_
 * pointer lets a case put a wrapping spooler in front of the recording one.
 */
#include "PrintDelivery.h"

#include <gtest/gtest.h>

#include <future>

#include "CodePage.h"
#include "JobBuilder.h"
#include "RecordingSpooler.h"
#include "TestSupport.h"
#include "uCommon.h"

namespace pavix {
namespace {

using namespace std::chrono_literals;
using platform::DocumentStatus;
using platform::RecordingSpooler;

// Two writes, [27,64] and [10], in every copy.
const TPrintData kTicket{{27, 64}, {10}};

// A 300 ms stall bound keeps the silent-printer cases well under the 5 s checks.
DeliveryTiming Short() {
  DeliveryTiming timing;
  timing.stallBound = 300ms;
  timing.stopPersists = 100ms;
  return timing;
}

class PrintDeliveryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    NameValueList settings;
    settings.Add("PrinterName", "Receipt");
    ASSERT_TRUE(WriteSettings(settings));
    // Documents are held by default, so each copy waits to be released (checked in the first
    // case).
    spooler_.FollowDocuments();
  }

  // The UTF-8 message of the job's failure, or "" when it printed.
  std::string Deliver(std::int32_t copies, std::stop_token stop = {}) {
    try {
      // A default stop token never requests a stop, so only the printer ends the wait.
      SpooledJob job = SpoolCopies(*target_, copies, kTicket);
      AwaitDelivery(job, stop, Short());
      return "";
    } catch (const PrintError& error) {
      // what() is in the system code page; the conversion lets results match UTF-8 literals.
      return platform::SystemToUtf8(error.what());
    }
  }

  test::FreshSettingsStore store_;
  RecordingSpooler spooler_{{"Receipt"}};
  // Where Deliver spools.
  platform::ISpooler* target_ = &spooler_;
};

TEST_F(PrintDeliveryTest, ATakenJobIsReleasedWholeAndDelivered) {
  EXPECT_EQ(Deliver(2), "");
  const auto documents = spooler_.Documents();
  ASSERT_EQ(documents.size(), 2u);
  for (const auto& document : documents) {
    // Each of the two copies went through hold, release and delivery.
    EXPECT_TRUE(document.held && document.released && document.delivered);
    EXPECT_FALSE(document.withdrawn);
  }
}

TEST_F(PrintDeliveryTest, APrinterThatDoesNotTakeTheJobGetsItWithdrawnAndSaysWhy) {
  struct Case {
    RecordingSpooler::Printer printer;
    DocumentStatus::Problem problem;
    std::string because;
  };
  // A stopped printer reports its problem and the spooler's text; a silent one reports no response
  // once the stall bound runs out.
  const Case cases[] = {
      {RecordingSpooler::Printer::Stopped, DocumentStatus::Problem::Offline, "（打印机离线：stopped by the test）"},
      {RecordingSpooler::Printer::Stopped, DocumentStatus::Problem::Paused, "（打印队列已暂停：stopped by the test）"},
      {RecordingSpooler::Printer::Stopped, DocumentStatus::Problem::OutOfPaper, "（打印机缺纸：stopped by the test）"},
      {RecordingSpooler::Printer::Silent, DocumentStatus::Problem::None, "（打印机长时间无响应）"},
  };
  for (const Case& c : cases) {
    spooler_.SetPrinter(c.printer, c.problem);
    const std::size_t before = spooler_.Documents().size();
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(Deliver(2), "打印机【Receipt】没有接收此单据" + c.because + "，已撤销，请检查打印机后重新发送");
    // A silent printer is given the stall bound, one that says why is not waited for.
    EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);
    const auto documents = spooler_.Documents();
    // Each case adds two documents after those of earlier cases, so `before` offsets the check.
    ASSERT_EQ(documents.size(), before + 2);
    for (std::size_t i = before; i < documents.size(); ++i) {
      EXPECT_TRUE(documents[i].withdrawn) << c.because;
      EXPECT_FALSE(documents[i].delivered) << c.because;
    }
  }
}

TEST_F(PrintDeliveryTest, AStopEndsTheWaitAndWithdrawsTheJob) {
  spooler_.SetPrinter(RecordingSpooler::Printer::Silent);
  std::stop_source stop;
  auto waiting = std::async(std::launch::async, [&] { return Deliver(1, stop.get_token()); });
  // Makes sure the job is queued and being followed before the stop is requested.
  ASSERT_TRUE(spooler_.WaitForLooks(0, 1, 5s)) << "the document was never queued and followed";
  stop.request_stop();
  ASSERT_EQ(waiting.wait_for(5s), std::future_status::ready);
  EXPECT_EQ(waiting.get(), "打印机【Receipt】没有接收此单据（打印服务已停止），已撤销，请检查打印机后重新发送");
  EXPECT_TRUE(spooler_.Documents().at(0).withdrawn);
}

TEST_F(PrintDeliveryTest, ACopyThatCannotBeSpooledLeavesNoCopyQueued) {
  class FailSecondOpen final : public platform::ISpooler {
   public:
    explicit FailSecondOpen(RecordingSpooler& inner) : inner_(inner) {}
    std::unique_ptr<platform::ISpooledDocument> Submit(const std::string& name,
                                                       const platform::RawDocument& document) override {
      // Only the second submit has its write fail; the first submit and any later ones go through.
      if (++submits_ == 2) inner_.FailOnce(RecordingSpooler::Step::Write);
      return inner_.Submit(name, document);
    }
    std::vector<std::string> InstalledPrinters() override { return inner_.InstalledPrinters(); }
    std::optional<std::string> DefaultPrinter() override { return std::nullopt; }

   private:
    RecordingSpooler& inner_;
    int submits_ = 0;
  } failing(spooler_);
  target_ = &failing;
  // Spooling stops at copy 2 of 3, so a third document is never submitted.
  EXPECT_EQ(Deliver(3), "打印机【Receipt】拒收了打印数据（系统提示：write failed）（第 2 份，共 3 份）");
  const auto documents = spooler_.Documents();
  ASSERT_EQ(documents.size(), 2u);
  // The first copy was held and never released, so copies are released only once all are spooled;
  // it is withdrawn instead.
  EXPECT_TRUE(documents[0].held && documents[0].withdrawn && !documents[0].released && !documents[0].delivered);
  EXPECT_TRUE(documents[1].aborted);
}

TEST_F(PrintDeliveryTest, ACopyAlreadyPrintedIsCountedInTheReply) {
  // A spooler that cannot hold: the first copy reaches the printer, then the paper runs out.
  spooler_.FollowDocuments(false);
  SpooledJob job = SpoolCopies(spooler_, 3, kTicket);
  ASSERT_EQ(job.StatusOf(0).state, DocumentStatus::State::Delivered);
  spooler_.SetPrinter(RecordingSpooler::Printer::Stopped, DocumentStatus::Problem::OutOfPaper);
  try {
    AwaitDelivery(job, {}, Short());
    ADD_FAILURE() << "no error";
  } catch (const NotDeliveredError& error) {
    EXPECT_EQ(platform::SystemToUtf8(error.what()),
              "打印机【Receipt】没有接收此单据（打印机缺纸：stopped by the test），已打印 1 份（共 3 "
              "份），其余已撤销，请检查打印机");
  }
  const auto documents = spooler_.Documents();
  EXPECT_FALSE(documents[0].withdrawn);
  // The printed copy stays; only the two waiting copies are withdrawn, and the message counts 1 of
  // 3 printed.
  EXPECT_TRUE(documents[1].withdrawn && documents[2].withdrawn);
}

TEST_F(PrintDeliveryTest, ACopyCancelledInTheQueueIsSaidToNeverPrint) {
  // The second copy is cancelled by someone at the queue while the printer is
  // off; the first had printed before.
  spooler_.FollowDocuments(false);
  SpooledJob job = SpoolCopies(spooler_, 3, kTicket);
  ASSERT_EQ(job.StatusOf(0).state, DocumentStatus::State::Delivered);
  spooler_.SetPrinter(RecordingSpooler::Printer::Silent);
  // Cancels the second copy; the message reports the cancellation even though the printer is also
  // silent.
  spooler_.CancelElsewhere(1);
  try {
    AwaitDelivery(job, {}, Short());
    ADD_FAILURE() << "no error";
  } catch (const NotDeliveredError& error) {
    EXPECT_EQ(platform::SystemToUtf8(error.what()),
              "打印机【Receipt】的单据已在打印队列中被取消，不会打印，已打印 1 份（共 3 份），如需打印请重新发送");
  }
  const auto documents = spooler_.Documents();
  EXPECT_TRUE(documents[2].withdrawn);
  EXPECT_FALSE(documents[0].withdrawn);
}

TEST_F(PrintDeliveryTest, APrinterThatStalledMidTicketIsSaidToHaveTakenPart) {
  // A printer that takes part of the ticket and then stalls gets every copy withdrawn, with a
  // message saying part may be printed.
  spooler_.SetPrinter(RecordingSpooler::Printer::Stalled);
  EXPECT_EQ(Deliver(2),
            "打印机【Receipt】接收此单据时中断（打印机长时间无响应：Waiting for printer to finish.），"
            "可能已打印部分内容，其余部分已撤销，请先检查打印机再决定是否重新发送");
  for (const auto& document : spooler_.Documents()) EXPECT_TRUE(document.withdrawn);
}

TEST_F(PrintDeliveryTest, AStopThatClearsOnTheNextLookIsNoStop) {
  // A port flags a write time-out for a moment, then takes the job.
  DeliveryTiming timing = Short();
  timing.stallBound = 5s;
  // The Error flag shows on three looks and then clears; with a 5 s stall bound, the job can end
  // only through delivery.
  spooler_.StopForLooks(DocumentStatus::Problem::Error, 3);
  SpooledJob job = SpoolCopies(spooler_, 1, kTicket);
  EXPECT_NO_THROW(AwaitDelivery(job, {}, timing));
  EXPECT_TRUE(spooler_.Documents().at(0).delivered);
}

TEST_F(PrintDeliveryTest, TheWatchReportsAJobNotTakenOnceAndLeavesItQueued) {
  std::mutex mutex;
  std::vector<std::string> reports;
  // The callback runs off the test thread, hence the mutex.
  DeliveryWatch watch(
      [&](const std::string& line) {
        std::lock_guard lock(mutex);
        reports.push_back(platform::SystemToUtf8(line));
      },
      Short());
  // A job already delivered is followed without any report.
  SpooledJob taken = SpoolCopies(spooler_, 1, kTicket);
  ASSERT_EQ(taken.StatusOf(0).state, DocumentStatus::State::Delivered);
  watch.Follow(std::move(taken));
  // A silent printer with two copies gives one report for the job, not one for each copy.
  spooler_.SetPrinter(RecordingSpooler::Printer::Silent);
  watch.Follow(SpoolCopies(spooler_, 2, kTicket));
  for (int i = 0; i < 100; ++i) {
    {
      std::lock_guard lock(mutex);
      if (!reports.empty()) break;
    }
    std::this_thread::sleep_for(20ms);
  }
  // 400 ms is longer than the 300 ms stall bound, so a repeat report would have arrived.
  std::this_thread::sleep_for(400ms);  // a second report would come by now
  {
    std::lock_guard lock(mutex);
    EXPECT_EQ(reports, (std::vector<std::string>{"云打印：打印机【Receipt】暂未接收单据（打印机长时间无响应），"
                                                 "单据保留在打印队列中，打印机恢复后将自动打印"}));
  }
  // The watch leaves documents queued, unlike AwaitDelivery, which withdraws them.
  for (const auto& document : spooler_.Documents()) EXPECT_FALSE(document.withdrawn);

  // One that someone cancels in the queue is not said to be kept.
  watch.Follow(SpoolCopies(spooler_, 1, kTicket));
  // Cancels the newest document, the one just followed.
  spooler_.CancelElsewhere(spooler_.Documents().size() - 1);
  for (int i = 0; i < 100; ++i) {
    {
      std::lock_guard lock(mutex);
      if (reports.size() > 1) break;
    }
    std::this_thread::sleep_for(20ms);
  }
  // Held to the end, so the reports cannot change while they are checked.
  std::lock_guard lock(mutex);
  ASSERT_EQ(reports.size(), 2u);
  EXPECT_EQ(reports[1], "云打印：打印机【Receipt】的单据已在打印队列中被取消，不会打印");
}

}  // namespace
}  // namespace pavix
