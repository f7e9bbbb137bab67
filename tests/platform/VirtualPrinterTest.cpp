/*
 * Tests a printer that files each raw document as a numbered `.prn` file in a folder, and the
 * system spooler that offers it once an environment variable names that folder. `Submit` wraps
 * byte blocks in a `RawDocument`, and `PrintDocument` turns a submission into "reached Delivered
 * or not", with a `SpoolerError` counting as not. `FileNames` gives a sorted listing that the
 * cases compare whole. The cases cover exact bytes, numbering on from files already there, never
 * overwriting, holding, releasing and withdrawing, concurrent submitters, stale temporary files,
 * and a folder path that cannot be made.
 */
#include "VirtualPrinter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <set>
#include <thread>

#include "Spooler.h"
#include "TestSupport.h"

namespace pavix::platform {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

// With `hold` true the document stays Waiting until `Release` or `Withdraw` is called on it.
std::unique_ptr<ISpooledDocument> Submit(const VirtualPrinter& printer, const std::vector<Bytes>& blocks,
                                         bool hold = false) {
  // The first field, "pavix", shows up in every filed name, as in `000001-pavix.prn`.
  return printer.Submit(RawDocument{"pavix", "RAW", blocks, hold});
}

// Status is read right after `Submit`, so an unheld document must already be Delivered by then;
// any `SpoolerError` from the submission gives false.
bool PrintDocument(const VirtualPrinter& printer, const std::vector<Bytes>& blocks) {
  try {
    return Submit(printer, blocks)->Status().state == DocumentStatus::State::Delivered;
  } catch (const SpoolerError&) {
    return false;
  }
}

std::vector<std::string> FileNames(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  // `directory_iterator` gives no order; the zero-padded numbers make name order equal number
  // order.
  std::sort(names.begin(), names.end());
  return names;
}

TEST(VirtualPrinter, FilesEachDocumentWithExactlyItsBytes) {
  test::TempDir dir;
  const VirtualPrinter printer(dir / "out");  // created on first use
  // The blocks are joined with nothing between them, so the empty middle block adds no bytes and
  // the file holds 1B 40 0A.
  ASSERT_TRUE(PrintDocument(printer, {{0x1B, 0x40}, {}, {0x0A}}));
  // A document with no blocks still takes a number and leaves an empty file.
  ASSERT_TRUE(PrintDocument(printer, {}));
  EXPECT_EQ(FileNames(dir / "out"), (std::vector<std::string>{"000001-pavix.prn", "000002-pavix.prn"}));
  EXPECT_EQ(test::ReadFileBytes(dir / "out" / "000001-pavix.prn"), (std::vector<unsigned char>{0x1B, 0x40, 0x0A}));
  EXPECT_TRUE(test::ReadFileBytes(dir / "out" / "000002-pavix.prn").empty());
}

TEST(VirtualPrinter, NumbersOnFromTheHighestDocumentAlreadyThere) {
  test::TempDir dir;
  test::WriteFileText(dir / "000041-pavix.prn", "old");
  test::WriteFileText(dir / "000007-pavix.prn", "older");
  test::WriteFileText(dir / "900000-other.prn", "not ours");
  // Only names ending in `-pavix.prn` count: 41 is the highest of those, so the next is 42, and
  // 900000-other.prn is passed over.
  ASSERT_TRUE(PrintDocument(VirtualPrinter(dir.Path()), {{0x41}}));
  EXPECT_EQ(test::ReadFileText(dir / "000042-pavix.prn"), "A");
}

// The folder is read once; a document that another program files meanwhile
// must still never be overwritten.
TEST(VirtualPrinter, NeverOverwritesADocumentFiledByAnotherProgram) {
  test::TempDir dir;
  const VirtualPrinter printer(dir.Path());
  ASSERT_TRUE(PrintDocument(printer, {{0x41}}));
  // This file appears after the printer has read the folder, so its own counter would choose 2
  // next.
  test::WriteFileText(dir / "000002-pavix.prn", "theirs");
  ASSERT_TRUE(PrintDocument(printer, {{0x42}}));
  EXPECT_EQ(test::ReadFileText(dir / "000002-pavix.prn"), "theirs");
  EXPECT_EQ(test::ReadFileText(dir / "000003-pavix.prn"), "B");
}

// A held document exists only as a temporary file whose name lacks `-pavix.prn`, so nothing reads
// it as filed.
TEST(VirtualPrinter, AHeldDocumentIsFiledOnlyWhenReleasedAndLeavesNothingOtherwise) {
  test::TempDir dir;
  const VirtualPrinter printer(dir.Path());
  auto held = Submit(printer, {{0x41}}, true);
  // Only the temporary file, which no reader takes for a document.
  ASSERT_EQ(FileNames(dir.Path()).size(), 1u);
  EXPECT_EQ(FileNames(dir.Path())[0].find("-pavix.prn"), std::string::npos);
  EXPECT_EQ(held->Status().state, DocumentStatus::State::Waiting);
  held->Release();
  EXPECT_EQ(held->Status().state, DocumentStatus::State::Delivered);
  EXPECT_EQ(FileNames(dir.Path()), (std::vector<std::string>{"000001-pavix.prn"}));
  // Once filed, the document can no longer be withdrawn.
  EXPECT_THROW(held->Withdraw(), SpoolerError);  // filed: on its way to paper

  auto withdrawn = Submit(printer, {{0x42}}, true);
  withdrawn->Withdraw();
  EXPECT_EQ(withdrawn->Status().state, DocumentStatus::State::Discarded);
  try {
    // Releasing after a withdrawal must throw, and the error names the Release step.
    withdrawn->Release();
    ADD_FAILURE() << "a withdrawn document was released";
  } catch (const SpoolerError& error) {
    EXPECT_EQ(error.FailedStep(), SpoolerError::Step::Release);
  }
  // Dropping a held handle removes its temporary file as well, so only 000001 remains.
  Submit(printer, {{0x43}}, true).reset();  // held and never released: nothing can print it
  EXPECT_EQ(FileNames(dir.Path()), (std::vector<std::string>{"000001-pavix.prn"}));
}

TEST(VirtualPrinter, ConcurrentDocumentsGetTheirOwnNumbers) {
  test::TempDir dir;
  const VirtualPrinter printer(dir.Path());
  constexpr int kThreads = 4;
  constexpr int kDocumentsEach = 25;
  {
    // The `jthread`s join at the closing brace, so every file is complete before the folder is
    // read.
    std::vector<std::jthread> threads;
    for (int t = 0; t < kThreads; ++t) {
      threads.emplace_back([&printer, t] {
        for (int i = 0; i < kDocumentsEach; ++i) {
          EXPECT_TRUE(PrintDocument(printer, {{static_cast<std::uint8_t>(t)}, {static_cast<std::uint8_t>(i)}}));
        }
      });
    }
  }
  const auto names = FileNames(dir.Path());
  ASSERT_EQ(names.size(), static_cast<std::size_t>(kThreads * kDocumentsEach));
  // 4 × 25 = 100 documents, so the highest name must be number 100.
  EXPECT_EQ(names.back(), VirtualPrinterFileName(kThreads * kDocumentsEach));
  std::set<std::pair<int, int>> seen;
  for (const auto& name : names) {
    const auto bytes = test::ReadFileBytes(dir / name);
    ASSERT_EQ(bytes.size(), 2u) << name;
    // Each (thread, index) pair is written once, so a duplicate would mean one document overwrote
    // another.
    seen.emplace(bytes[0], bytes[1]);
  }
  EXPECT_EQ(seen.size(), names.size());
}

TEST(VirtualPrinter, OpeningAFolderRemovesTheTemporaryFilesAKilledProcessLeft) {
  test::TempDir dir;
  test::WriteFileText(dir / ".pavix-1-1.tmp", "");         // left by a killed process
  test::WriteFileText(dir / ".pavix-2-1.tmp", "writing");  // another process's, being written
  test::WriteFileText(dir / "notes.tmp", "");              // not a document's
  // Only a `.pavix-…tmp` name that is also an hour old is taken as left by a dead process; the
  // fresh one may still be in writing.
  const auto longAgo = fs::file_time_type::clock::now() - std::chrono::hours(1);
  fs::last_write_time(dir / ".pavix-1-1.tmp", longAgo);
  fs::last_write_time(dir / "notes.tmp", longAgo);
  ASSERT_TRUE(PrintDocument(VirtualPrinter(dir.Path()), {{0x41}}));
  EXPECT_EQ(FileNames(dir.Path()), (std::vector<std::string>{".pavix-2-1.tmp", "000001-pavix.prn", "notes.tmp"}));
}

TEST(VirtualPrinter, AFolderThatCannotBeMadeFailsToOpen) {
  test::TempDir dir;
  test::WriteFileText(dir / "file", "");
  try {
    // The error comes from `Submit`, not from the constructor, because the folder is only made on
    // first use.
    Submit(VirtualPrinter(dir / "file" / "printer"), {{0x41}});
    ADD_FAILURE() << "no error";
  } catch (const SpoolerError& error) {
    EXPECT_EQ(error.FailedStep(), SpoolerError::Step::Open);
    EXPECT_NE(error.Words().find("cannot be used"), std::string::npos) << error.Words();
  }
}

TEST(SystemSpooler, OffersTheVirtualPrinterOnlyWhenItsFolderIsSet) {
  test::TempDir dir;
  const std::unique_ptr<ISpooler> spooler = MakeSystemSpooler();
  {
    // `ScopedEnv` sets or unsets the variable for its own scope only.
    test::ScopedEnv unset(kVirtualPrinterDirVariable, std::nullopt);
    const auto printers = spooler->InstalledPrinters();
    EXPECT_EQ(std::count(printers.begin(), printers.end(), kVirtualPrinterName), 0);
  }
  test::ScopedEnv set(kVirtualPrinterDirVariable, dir.Path().string());
  const auto printers = spooler->InstalledPrinters();
  EXPECT_EQ(std::count(printers.begin(), printers.end(), kVirtualPrinterName), 1);
  // The virtual printer becomes the default only when the operating system reports none.
  if (!MakeOperatingSystemSpooler()->DefaultPrinter()) {
    EXPECT_EQ(spooler->DefaultPrinter(), kVirtualPrinterName);
  }

  const std::vector<Bytes> blocks{{0x41}};
  // Looking up the printer name ignores case.
  spooler->Submit("pavix virtual PRINTER", RawDocument{"pavix", "RAW", blocks});  // names ignore case
  EXPECT_EQ(test::ReadFileText(dir / "000001-pavix.prn"), "A");
}

}  // namespace
}  // namespace pavix::platform
