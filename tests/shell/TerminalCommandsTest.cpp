// The terminal's forms of the dialogs: how operator input is refused, and
// the pairing code as text.
#include <gtest/gtest.h>

#include <sstream>

#include "Commands.h"
#include "MemoryBitmap.h"
#include "RecordingSpooler.h"
#include "ShellTexts.h"
#include "TerminalSymbol.h"
#include "TestSupport.h"
#include "uCommon.h"

namespace pavix {
namespace {

// The exit status and both streams of one command run.
struct Outcome {
  int status;
  std::string out;
  std::string err;
};

Outcome Settings(platform::ISpooler& spooler, const std::vector<std::string>& arguments) {
  std::ostringstream out, err;
  // The command writes to string streams so the tests can read exactly what it printed.
  const int status = RunSettingsCommand(arguments, out, err, spooler);
  return {status, out.str(), err.str()};
}

TEST(SettingsCommand, EditsTheDialogCannotTakeAreRefusedAndNothingIsSaved) {
  test::FreshSettingsStore store;
  platform::RecordingSpooler spooler{{"Receipt", "Kitchen"}};
  spooler.SetDefaultPrinter("Receipt");
  struct Case {
    std::vector<std::string> arguments;
    std::string errorStart;
  };
  // Refused arguments exit with 2; a bad PrinterType or an unknown printer is refused as surely as
  // an unknown name.
  const Case cases[] = {
      {{"PrinterType=2", "Colour=red"}, "Not a setting to change: 'Colour=red'"},
      {{"LocalPort"}, "Not a setting to change: 'LocalPort'"},
      {{"ESN=0"}, "Not a setting to change: 'ESN=0'"},
      {{"PrinterType=3"}, "PrinterType is 1 (cloud printing) or 2 (local printing), not '3'"},
      {{"PrinterType=1", "PrinterName=Bar"},
       "No installed printer is named 'Bar'. Installed printers:\n  Receipt\n  Kitchen\n"},
  };
  for (const Case& c : cases) {
    const Outcome outcome = Settings(spooler, c.arguments);
    EXPECT_EQ(outcome.status, 2) << c.arguments.back();
    EXPECT_TRUE(outcome.err.starts_with(c.errorStart)) << outcome.err;
  }
  // With no arguments the command prints the stored settings; empty output shows the first case's
  // valid PrinterType=2 was not kept either.
  EXPECT_TRUE(Settings(spooler, {}).out.empty()) << "nothing was stored";
}

TEST(SettingsCommand, NamesIgnoreLetterCaseAndAnEmptyValueClearsTheField) {
  test::FreshSettingsStore store;
  platform::RecordingSpooler spooler{{"Receipt", "Kitchen"}};
  spooler.SetDefaultPrinter("Receipt");
  // The names match in any case and "kitchen" is stored as the installed "Kitchen"; fields not
  // given get PrinterModelType=1 and LocalPort=8212.
  const Outcome saved = Settings(spooler, {"printertype=2", "LOCALADDR=10.1.2.3", "PrinterName=kitchen"});
  EXPECT_EQ(saved.status, 0) << saved.err;
  EXPECT_EQ(Settings(spooler, {}).out,
            "PrinterType=2\nPrinterModelType=1\nLocalAddr=10.1.2.3\nLocalPort=8212\nPrinterName=Kitchen\n");
  // An emptied address fails the dialog's check in local mode.
  const Outcome refused = Settings(spooler, {"LocalAddr="});
  // A dialog check failing exits with 1 and prints the dialog's message on standard output, not an
  // argument error.
  EXPECT_EQ(refused.status, 1);
  EXPECT_EQ(refused.out, texts::ToSystemCodePage(texts::kLocalNeedsAddressAndPort) + "\n");
}

TEST(SettingsCommand, AllowedOriginsIsStoredBesideTheDialogsFieldsAndOnlyAsOrigins) {
  test::FreshSettingsStore store;
  platform::RecordingSpooler spooler{{"Receipt"}};
  spooler.SetDefaultPrinter("Receipt");
  // Spaces are trimmed, the host lowercased, the trailing slash dropped and the empty last entry
  // ignored.
  const Outcome alone = Settings(spooler, {"allowedorigins= https://POS.example/ ,http://10.0.0.5:8080,"});
  EXPECT_EQ(alone.status, 0) << alone.err;
  EXPECT_EQ(Settings(spooler, {}).out, "AllowedOrigins=https://pos.example,http://10.0.0.5:8080\n");

  // An origin with no scheme is refused outright with 2.
  const Outcome bad = Settings(spooler, {"AllowedOrigins=https://pos.example,pos.example"});
  EXPECT_EQ(bad.status, 2);
  EXPECT_NE(bad.err.find("'pos.example' is none"), std::string::npos) << bad.err;
  // A dialog that refuses its edits stores no origins either.
  EXPECT_EQ(Settings(spooler, {"PrinterType=2", "LocalAddr=", "AllowedOrigins=https://other.example"}).status, 1);
  // The origins stored earlier are unchanged.
  EXPECT_EQ(Settings(spooler, {}).out, "AllowedOrigins=https://pos.example,http://10.0.0.5:8080\n");

  // An empty AllowedOrigins is stored as an empty value beside the dialog's fields, which take
  // their defaults.
  const Outcome both = Settings(spooler, {"PrinterType=2", "LocalAddr=10.1.2.3", "AllowedOrigins="});
  EXPECT_EQ(both.status, 0) << both.err;
  EXPECT_EQ(Settings(spooler, {}).out,
            "PrinterType=2\nPrinterModelType=1\nLocalAddr=10.1.2.3\nLocalPort=8212\nPrinterName=Receipt\n"
            "AllowedOrigins=\n");
}

TEST(TerminalSymbol, TwoModuleRowsShareOneLineOfHalfBlocks) {
  platform::MemoryBitmap symbol(3, 3, platform::FontSpec{});
  symbol.FillRect({0, 0, 3, 3}, platform::kWhite);
  // Row 0: dark light dark; row 1: dark dark light; row 2: light dark light.
  for (const auto& [x, y] : {std::pair{0, 0}, {2, 0}, {0, 1}, {1, 1}, {1, 2}}) {
    symbol.FillRect({x, y, x + 1, y + 1}, platform::kBlack);
  }
  // Rows 0 and 1 share a line: both dark gives a full block, light over dark a lower half, dark
  // over light an upper half; row 2 has no partner, so its dark module is an upper half.
  EXPECT_EQ(SymbolAsHalfBlocks(symbol, false), "\u2588\u2584\u2580\n \u2580 \n");
  // With colour on, each line is set in black on bright white and reset before its newline.
  EXPECT_EQ(SymbolAsHalfBlocks(symbol, true), "\x1b[30;107m\u2588\u2584\u2580\x1b[0m\n\x1b[30;107m \u2580 \x1b[0m\n");
}

}  // namespace
}  // namespace pavix
