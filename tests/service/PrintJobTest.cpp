/*
 * Tests PrintJob, which turns a JSON list of blocks into bytes and hands each copy to a spooler as
 * one document. Each test starts from a fresh settings store holding the printer name, and prints
 * through a RecordingSpooler that lists "Receipt" as installed and keeps every submitted document
 * with its name, data type, writes and whether it was ended or aborted. The cases cover the shape
 * of each copy, how values become bytes, jobs that fail to decode and print nothing, a spooler
 * failing at each step, short writes, a copy failing midway, a missing printer, and the virtual
 * printer that writes files.
 */
#include <gtest/gtest.h>

#include "CodePage.h"
#include "JobBuilder.h"
#include "RecordingSpooler.h"
#include "TestSupport.h"
#include "uCommon.h"
#include "uLocalPrintCommand.h"

namespace pavix {
namespace {

using platform::RecordingSpooler;
using Bytes = std::vector<std::uint8_t>;
using test::Job;
using test::List;
using test::Num;

class PrintJobTest : public ::testing::Test {
 protected:
  void SetUp() override {
    NameValueList settings;
    settings.Add("PrinterName", "receipt");  // the spooler's names ignore case
    ASSERT_TRUE(WriteSettings(settings));
  }

  // Every write of every document, in order.
  std::vector<std::vector<Bytes>> Writes() const {
    std::vector<std::vector<Bytes>> writes;
    // One entry per submitted document, in submit order; each entry holds that document's writes,
    // one per block.
    for (const auto& document : spooler_.Documents()) writes.push_back(document.writes);
    return writes;
  }

  test::FreshSettingsStore store_;
  // The spooler knows the printer as "Receipt" while the settings say "receipt"; the documents
  // still name "Receipt".
  RecordingSpooler spooler_{{"Receipt"}};
};

TEST_F(PrintJobTest, EachCopyIsOneRawDocumentWithOneWritePerBlock) {
  // Three copies of a two-block job give three documents, each with two writes: 27,64 become
  // 0x1B,0x40 and 10 becomes 0x0A.
  PrintJob(spooler_, 3, *Job({{27, 64}, {10}}));
  const auto documents = spooler_.Documents();
  ASSERT_EQ(documents.size(), 3u);
  for (const auto& document : documents) {
    EXPECT_EQ(document.printer, "Receipt");
    EXPECT_EQ(document.name, "pavix");
    EXPECT_EQ(document.dataType, "RAW");
    EXPECT_TRUE(document.ended && !document.aborted);
    EXPECT_EQ(document.writes, (std::vector<Bytes>{{0x1B, 0x40}, {0x0A}}));
  }
}

TEST_F(PrintJobTest, EmptyJobsAndBlocksStillMakeDocuments) {
  PrintJob(spooler_, 2, *Job({}));
  PrintJob(spooler_, 1, *Job({{}}));
  // Two copies of an empty job give two documents with no writes, and one empty block still gives
  // a single empty write.
  EXPECT_EQ(Writes(), (std::vector<std::vector<Bytes>>{{}, {}, {Bytes{}}}));
}

TEST_F(PrintJobTest, NoCopiesPrintNothingButTheJobIsStillChecked) {
  PrintJob(spooler_, 0, *Job({{27}}));
  PrintJob(spooler_, -5, *Job({{27}}));
  EXPECT_TRUE(spooler_.Documents().empty());
  // Even with zero copies the job is decoded, so a null value still throws.
  EXPECT_THROW(PrintJob(spooler_, 0, *List(List(test::Null()))), VariantConversionError);
}

TEST_F(PrintJobTest, ValuesBecomeTheLowByteOfTheirRoundedInteger) {
  // Traced: 256 gives 0x00 and 300 gives 0x2C (300-256=44); -1 gives 0xFF; 65.5 and 66.5 both
  // round to 66 (0x42) and 0.5 and -0.5 to 0, so halves go to the even integer; 2147483647 keeps
  // its low byte 0xFF.
  PrintJob(spooler_, 1, *Job({{256, -1, 65.5, 66.5, 65.4, 0.5, -0.5, 300, 2147483647, -2147483648.0L}}));
  // Text is parsed as a number: "64.5" rounds to 64 and "+7" gives 7. The value true becomes 0xFF
  // and false becomes 0x00.
  PrintJob(spooler_, 1,
           *List(List(test::Str(u"27"), test::Str(u"-1"), test::Str(u"64.5"), test::Str(u"+7"), test::Bool(true),
                      test::Bool(false))));
  EXPECT_EQ(Writes(), (std::vector<std::vector<Bytes>>{
                          {{0x00, 0xFF, 0x42, 0x42, 0x41, 0x00, 0x00, 0x2C, 0xFF, 0x00}},
                          {{0x1B, 0xFF, 0x40, 0x07, 0xFF, 0x00}},
                      }));
}

TEST_F(PrintJobTest, AJobThatDoesNotDecodePrintsNothing) {
  struct Case {
    const char* what;
    std::unique_ptr<TJSONlist> job;
    const char* message;
  };
  // Each case is checked by its exact message. A nested list reads as Null, and 2147483648 is one
  // past the 32-bit range.
  Case cases[] = {
      {"blocks that are not lists", List(Num(1), Num(2), Num(3)), "Invalid class typecast"},
      {"null after a good value", List(List(Num(1), test::Null())),
       "Could not convert variant of type (Null) into type (Integer)"},
      {"a list as a value", List(List(List())), "Could not convert variant of type (Null) into type (Integer)"},
      {"text without a number", List(List(test::Str(u"abc"))),
       "Could not convert variant of type (String) into type (Integer)"},
      {"beyond 32 bits", Job({{2147483648.0L}}),
       "Overflow while converting variant of type (Double) into type (Integer)"},
      {"a good block, then a bad one", List(List(Num(27)), Num(1)), "Invalid class typecast"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    try {
      PrintJob(spooler_, 2, *c.job);
      ADD_FAILURE() << "no error";
    } catch (const Exception& error) {
      EXPECT_STREQ(error.what(), c.message);
    }
  }
  // Even the job whose first block is good submitted nothing, so the whole job is decoded before
  // any copy is printed.
  EXPECT_TRUE(spooler_.Documents().empty());
}

TEST_F(PrintJobTest, ASpoolerFailureIsReportedAndLeavesNothingOpen) {
  using Step = RecordingSpooler::Step;
  struct Case {
    Step step;
    std::size_t accepted;
    const char* message;
  };
  // The messages carry the name as written in the settings, "receipt", not the spooler's
  // "Receipt", together with the spooler's own text.
  for (const Case& c : {
           Case{Step::Open, 0, "打印机【receipt】无法打开（系统提示：the printer is offline）"},
           Case{Step::StartDocument, 0, "打印机【receipt】无法开始打印单据（系统提示：start document failed）"},
           Case{Step::StartPage, 0, "打印机【receipt】无法开始新的一页（系统提示：start page failed）"},
           Case{Step::Write, 0, "打印机【receipt】拒收了打印数据（系统提示：write failed）"},
           Case{Step::Write, 1, "打印机【receipt】拒收了打印数据（系统提示：write failed）"},
           Case{Step::EndPage, 0, "打印机【receipt】无法结束当前页（系统提示：end page failed）"},
           Case{Step::EndDocument, 0, "打印机【receipt】无法结束打印单据（系统提示：end document failed）"},
       }) {
    // A fresh spooler for each case, so a failure armed or a document recorded in one case cannot
    // reach the next.
    RecordingSpooler spooler({"Receipt"});
    spooler.FailOnce(c.step, c.accepted);
    try {
      PrintJob(spooler, 1, *Job({{27, 64}, {10}}));
      ADD_FAILURE() << "no error";
    } catch (const PrintError& error) {
      EXPECT_EQ(platform::SystemToUtf8(error.what()), c.message);
    }
    // Any document that was begun ends aborted and never ended. When Open fails there may be no
    // document at all.
    for (const auto& document : spooler.Documents()) EXPECT_TRUE(document.aborted && !document.ended);
  }
}

TEST_F(PrintJobTest, AShortWriteIsAFailure) {
  // The next write takes only 2 bytes; for the 4-byte block the message counts both numbers.
  spooler_.ShortWriteOnce(2);
  try {
    PrintJob(spooler_, 1, *Job({{1, 2, 3, 4}}));
    ADD_FAILURE() << "no error";
  } catch (const PrintError& error) {
    EXPECT_EQ(platform::SystemToUtf8(error.what()), "打印机【receipt】只接收了 4 字节中的 2 字节");
  }
  ASSERT_EQ(spooler_.Documents().size(), 1u);
  EXPECT_TRUE(spooler_.Documents()[0].aborted);
}

TEST_F(PrintJobTest, AFailedCopyStopsTheJobAndSaysWhichCopy) {
  // The second copy's document cannot be started: the first was printed (this
  // spooler cannot hold or withdraw it), the third is not tried.
  class FailSecondOpen final : public platform::ISpooler {
   public:
    explicit FailSecondOpen(platform::ISpooler& inner) : inner_(inner) {}
    std::unique_ptr<platform::ISpooledDocument> Submit(const std::string& name,
                                                       const platform::RawDocument& document) override {
      // Only the second Submit fails, so the first copy is passed through and the third is never
      // asked for.
      if (++submits_ == 2) throw platform::SpoolerError(platform::SpoolerError::Step::Open, "out of paper");
      return inner_.Submit(name, document);
    }
    std::vector<std::string> InstalledPrinters() override { return inner_.InstalledPrinters(); }
    std::optional<std::string> DefaultPrinter() override { return std::nullopt; }

   private:
    platform::ISpooler& inner_;
    int submits_ = 0;
  } failing(spooler_);
  try {
    PrintJob(failing, 3, *Job({{27, 64}}));
    ADD_FAILURE() << "no error";
  } catch (const PrintError& error) {
    // The step message is followed by which copy failed (2 of 3) and how many were printed (1 of
    // 3).
    EXPECT_EQ(platform::SystemToUtf8(error.what()),
              "打印机【receipt】无法打开（系统提示：out of paper）（第 2 份，共 3 份），已打印 1 份（共 3 份）");
  }
  // Only the first copy reached the recording spooler, and it was ended normally.
  ASSERT_EQ(spooler_.Documents().size(), 1u);
  EXPECT_TRUE(spooler_.Documents()[0].ended);
}

TEST_F(PrintJobTest, AMissingOrUnsetPrinterIsAnError) {
  NameValueList settings;
  settings.Add("PrinterName", "Removed");
  ASSERT_TRUE(WriteSettings(settings));
  try {
    PrintJob(spooler_, 1, *Job({{27}}));
    ADD_FAILURE() << "no error";
  } catch (const PrintError& error) {
    // A name the spooler does not list fails at Open with the configured name.
    EXPECT_EQ(platform::SystemToUtf8(error.what()), "打印机【Removed】无法打开（系统提示：no such printer）");
  }
  settings = NameValueList();
  settings.Add("PrinterName", "");
  ASSERT_TRUE(WriteSettings(settings));
  // An empty name fails too, and neither case leaves a document.
  EXPECT_THROW(PrintJob(spooler_, 1, *Job({{27}})), PrintError);
  EXPECT_TRUE(spooler_.Documents().empty());
}

TEST(PrintJobVirtualPrinter, EachCopyBecomesOneFile) {
  test::FreshSettingsStore store;
  test::TempDir folder;
  // The virtual printer writes into the folder named by this environment variable.
  test::ScopedEnv printerFolder("PAVIX_VIRTUAL_PRINTER_DIR", folder.Path().string());
  NameValueList settings;
  settings.Add("PrinterName", "Pavix Virtual Printer");
  ASSERT_TRUE(WriteSettings(settings));
  const std::unique_ptr<platform::ISpooler> spooler = platform::MakeSystemSpooler();
  PrintJob(*spooler, 3, *Job({{27, 64}, {10}}));
  // Each copy becomes one file, named with a six-digit sequence number and the document name,
  // holding all blocks joined.
  for (const char* name : {"000001-pavix.prn", "000002-pavix.prn", "000003-pavix.prn"}) {
    EXPECT_EQ(test::ReadFileBytes(folder / name), (std::vector<unsigned char>{0x1B, 0x40, 0x0A})) << name;
  }
}

}  // namespace
}  // namespace pavix
