// The settings dialog's rules through an in-memory dialog: what it shows when
// it opens, how the mode moves the rows, and what pressing "保存设置" checks,
// stores and says.
#include <gtest/gtest.h>

#include "FakeShell.h"
#include "RecordingSpooler.h"
#include "TestSupport.h"
#include "uCommon.h"
#include "uConfig.h"

namespace pavix {
namespace {

// Each test gets its own settings store, a spooler listing "Receipt", "Kitchen" and "Bar", a fake
// shell and an in-memory view. Members are destroyed in reverse order, so the form goes before the
// store it reads and writes.
class ConfigDialog : public ::testing::Test {
 protected:
  // The default is set before any Open, so a first display with no stored printer selects
  // "Kitchen" unless a test clears the default again.
  ConfigDialog() { spooler_.SetDefaultPrinter("Kitchen"); }

  // Opens the dialog as the main window does, on a host with `addresses`.
  void Open(const std::vector<std::string>& addresses = {"10.0.0.7", "192.168.1.5", "192.168.8.1"}) {
    // A new form replaces any earlier one. The lister copies the given addresses into the dialog's
    // list and returns their count, so the default list reports 3.
    form_ = std::make_unique<TfrmConfig>(shell_, spooler_, [addresses](std::vector<std::string>& list) {
      list = addresses;
      return static_cast<int>(addresses.size());
    });
    // The view is attached before FormShow, which fills its controls.
    form_->Attach(view_);
    // FormShow and Save go through RunUiAction, the same path the shell's dialogs use.
    RunUiAction(shell_, [&] { form_->FormShow(); });
  }
  void Save() {
    RunUiAction(shell_, [&] { form_->FlatButton3Click(); });
  }
  void ChooseLocal() {
    // The view is changed first, as a real click would change it, and then the click handler runs.
    view_.SetChecked(ConfigControl::RadioButton2, true);
    form_->RadioButton2Click();
  }
  void ChooseCloud() {
    view_.SetChecked(ConfigControl::RadioButton1, true);
    form_->RadioButton1Click();
  }
  // True only when all four address and port controls have the given visibility and Label4 and the
  // printer box both sit at 126 when shown, or at 97 when hidden.
  bool LocalRowsVisible(bool visible) const {
    for (auto control : {ConfigControl::Label2, ConfigControl::edtip, ConfigControl::Label3, ConfigControl::edtport}) {
      if (view_.controls.at(control).visible != visible) return false;
    }
    const int top = visible ? 126 : 97;
    return view_.controls.at(ConfigControl::Label4).top == top &&
           view_.controls.at(ConfigControl::cbxprinter).top == top;
  }

  test::FreshSettingsStore store_;
  // List order matters: index 2 is "Bar", used by SetPrinterIndex(2) and by the expected indexes
  // below.
  platform::RecordingSpooler spooler_{{"Receipt", "Kitchen", "Bar"}};
  test::FakeShell shell_;
  MemoryConfigView view_;
  std::unique_ptr<TfrmConfig> form_;
};

// With no mode chosen, the save refuses with a single message, leaves the dialog open and writes
// neither setting.
TEST_F(ConfigDialog, AFreshMachineProposesPortAddressAndDefaultPrinterButNoMode) {
  Open();
  EXPECT_FALSE(view_.Checked(ConfigControl::RadioButton1));
  EXPECT_FALSE(view_.Checked(ConfigControl::RadioButton2));
  // The rows stay as the dialog was designed: hidden, the printer row below them.
  EXPECT_FALSE(view_.controls.at(ConfigControl::edtip).visible);
  EXPECT_FALSE(view_.controls.at(ConfigControl::edtport).visible);
  EXPECT_EQ(view_.controls.at(ConfigControl::Label4).top, 126);
  EXPECT_EQ(view_.Text(ConfigControl::edtport), "8212");
  EXPECT_EQ(view_.Text(ConfigControl::edtip), "192.168.1.5");
  EXPECT_EQ(view_.SelectedPrinter(), "Kitchen");
  EXPECT_TRUE(view_.Checked(ConfigControl::chkuseappmodel));

  Save();
  EXPECT_EQ(shell_.messages, std::vector<std::string>{texts::ToSystemCodePage(texts::kChoosePrintMode)});
  EXPECT_FALSE(view_.closed);
  // An empty list shows that nothing was stored under either name.
  EXPECT_TRUE(ReadSettings({"PrinterType", "LocalPort"}).Lines().empty());
}

TEST_F(ConfigDialog, TheAddressProposalTakesTheFirst192AddressElseTheLast) {
  struct Case {
    std::vector<std::string> addresses;
    std::string proposal;
  };
  const Case cases[] = {
      {{"10.0.0.7", "192.168.1.5", "192.168.8.1"}, "192.168.1.5"},
      {{"10.0.0.7", "172.16.0.2"}, "172.16.0.2"},
      {{"127.0.0.1"}, "127.0.0.1"},
      {{"19.2.0.1", "10.1.1.1"}, "10.1.1.1"},
      {{}, ""},
  };
  for (const Case& c : cases) {
    // The view is reset for each case so that text from the previous display cannot leak into the
    // next.
    view_ = MemoryConfigView();
    Open(c.addresses);
    EXPECT_EQ(view_.Text(ConfigControl::edtip), c.proposal);
  }
  // A stored address is shown as it is.
  test::StoreSettings({{"LocalAddr", "10.9.9.9"}});
  view_ = MemoryConfigView();
  Open();
  EXPECT_EQ(view_.Text(ConfigControl::edtip), "10.9.9.9");
}

// The summary joins PrinterType, PrinterModelType (empty here), address, port and stored printer
// name with underscores, keeping the stored spelling "bar".
TEST_F(ConfigDialog, StoredLocalModeShowsTheRowsAndCloudModeClosesTheGap) {
  test::StoreSettings(
      {{"PrinterType", "2"}, {"LocalAddr", "192.168.1.20"}, {"LocalPort", "9100"}, {"PrinterName", "bar"}});
  Open();
  EXPECT_TRUE(view_.Checked(ConfigControl::RadioButton2));
  EXPECT_TRUE(LocalRowsVisible(true));
  EXPECT_EQ(view_.Text(ConfigControl::edtip), "192.168.1.20");
  EXPECT_EQ(view_.Text(ConfigControl::edtport), "9100");
  EXPECT_EQ(view_.SelectedPrinter(), "Bar") << "found whatever the letter case";
  EXPECT_EQ(form_->summaryBefore, "2__192.168.1.20_9100_bar");

  ChooseCloud();
  EXPECT_FALSE(view_.Checked(ConfigControl::RadioButton2));
  EXPECT_TRUE(LocalRowsVisible(false));
  ChooseLocal();
  EXPECT_TRUE(LocalRowsVisible(true));
}

// An index of -1 means nothing is selected. Saving then keeps the stored name instead of clearing
// it.
TEST_F(ConfigDialog, AStoredPrinterThatIsGoneSelectsNothingAndSavingKeepsIt) {
  test::StoreSettings({{"PrinterType", "1"}, {"PrinterName", "Old Printer"}});
  Open();
  EXPECT_EQ(view_.PrinterIndex(), -1);
  Save();
  EXPECT_EQ(ReadSetting("PrinterName", ""), "Old Printer");
}

// The bounds 1 and 65535 are accepted; 0, 65536 and anything that is not a plain number are
// refused.
TEST_F(ConfigDialog, LocalModeNeedsAnAddressAndAPortThatCanBeListenedOn) {
  struct Case {
    std::string address;
    std::string port;
    std::string_view message;  // empty: saved
  };
  const Case cases[] = {
      {"", "8212", texts::kLocalNeedsAddressAndPort},
      {"192.168.1.5", "", texts::kLocalNeedsAddressAndPort},
      {"192.168.1.5", "abc", texts::kInvalidPort},
      {"192.168.1.5", "-1", texts::kInvalidPort},
      {"192.168.1.5", "8212x", texts::kInvalidPort},
      // Neither can be listened on: 70000 would have become port 4464.
      {"192.168.1.5", "0", texts::kInvalidPort},
      {"192.168.1.5", "70000", texts::kInvalidPort},
      {"192.168.1.5", "65536", texts::kInvalidPort},
      {"192.168.1.5", "65535", ""},
      {"192.168.1.5", "1", ""},
  };
  for (const Case& c : cases) {
    // A fresh store for each case, so a port saved by an earlier case cannot satisfy the "none"
    // check.
    test::FreshSettingsStore fresh;
    shell_.messages.clear();
    view_ = MemoryConfigView();
    Open();
    ChooseLocal();
    view_.SetText(ConfigControl::edtip, c.address);
    view_.SetText(ConfigControl::edtport, c.port);
    Save();
    const std::string label = "'" + c.address + "' '" + c.port + "'";
    // Each save says exactly one thing, whether it succeeds or refuses.
    ASSERT_EQ(shell_.messages.size(), 1u) << label;
    if (c.message.empty()) {
      EXPECT_EQ(shell_.messages[0], texts::ToSystemCodePage(texts::kSavedRescan)) << label;
      // On this empty store the summary always changes, so a successful save ends with
      // kSavedRescan and a closed dialog with a true ModalResult.
      EXPECT_TRUE(view_.closed && form_->ModalResult) << label;
      EXPECT_EQ(ReadSetting("LocalPort", ""), c.port) << label;
    } else {
      EXPECT_EQ(shell_.messages[0], texts::ToSystemCodePage(c.message)) << label;
      EXPECT_FALSE(view_.closed) << label;
      // Reading back the default "none" proves nothing was written.
      EXPECT_EQ(ReadSetting("LocalPort", "none"), "none") << label;
    }
  }
}

// Saving unchanged settings compares equal summaries and says kSaved. Picking another printer
// changes the summary and says kSavedRescan.
TEST_F(ConfigDialog, TheSuccessMessageSaysWhetherTheAppMustScanAgain) {
  test::StoreSettings({{"PrinterType", "2"},
                       {"PrinterModelType", "1"},
                       {"LocalAddr", "192.168.1.5"},
                       {"LocalPort", "8212"},
                       {"PrinterName", "Receipt"}});
  Open();
  Save();
  EXPECT_EQ(shell_.messages, std::vector<std::string>{texts::ToSystemCodePage(texts::kSaved)});
  EXPECT_EQ(form_->summaryAfter, "2_1_192.168.1.5_8212_Receipt");

  shell_.messages.clear();
  view_ = MemoryConfigView();
  Open();
  // The second display starts from the settings stored above, so only the printer differs.
  view_.SetPrinterIndex(2);  // Bar
  Save();
  EXPECT_EQ(shell_.messages, std::vector<std::string>{texts::ToSystemCodePage(texts::kSavedRescan)});
  EXPECT_EQ(ReadSetting("PrinterName", ""), "Bar");
  // A save keeps PrinterModelType, which the dialog does not offer to change.
  EXPECT_EQ(ReadSetting("PrinterModelType", ""), "1");
}

// In cloud mode an empty address box leaves the stored LocalAddr. The after-summary still has an
// empty address field ("1_1__8212_Receipt"), so it differs from the before-summary and the rescan
// message appears.
TEST_F(ConfigDialog, CloudModeSavesAddressAndPortButAnEmptyBoxKeepsTheStoredValue) {
  test::StoreSettings({{"PrinterType", "1"},
                       {"PrinterModelType", "1"},
                       {"LocalAddr", "192.168.1.5"},
                       {"LocalPort", "8212"},
                       {"PrinterName", "Receipt"}});
  Open();
  view_.SetText(ConfigControl::edtip, "");
  Save();
  EXPECT_EQ(shell_.messages, std::vector<std::string>{texts::ToSystemCodePage(texts::kSavedRescan)})
      << "the summaries differ";
  EXPECT_EQ(ReadSetting("LocalAddr", ""), "192.168.1.5");
  EXPECT_EQ(form_->summaryAfter, "1_1__8212_Receipt");
}

// A shop box often has one raw queue and no default: the dialog still opens
// with what is stored and proposes an address; only the printer row differs.
TEST_F(ConfigDialog, WithoutADefaultPrinterOnlyTheStoredPrinterIsChosen) {
  // The first pass stores no name and expects -1. The second stores "bar" and expects index 2,
  // found regardless of letter case. Both passes keep mode 2 and port 9100.
  spooler_.SetDefaultPrinter(std::nullopt);
  test::StoreSettings({{"PrinterType", "2"}, {"LocalPort", "9100"}});
  for (const int expectedPrinter : {-1, 2}) {
    if (expectedPrinter >= 0) test::StoreSettings({{"PrinterName", "bar"}});
    Open();
    EXPECT_TRUE(shell_.errors.empty());
    EXPECT_EQ(view_.printers.size(), 3u);
    EXPECT_EQ(view_.PrinterIndex(), expectedPrinter);
    EXPECT_TRUE(view_.Checked(ConfigControl::RadioButton2));
    EXPECT_EQ(view_.Text(ConfigControl::edtport), "9100");
    EXPECT_EQ(view_.Text(ConfigControl::edtip), "192.168.1.5");
  }
  // Saving from cloud mode stores the selected printer under its list spelling "Bar".
  ChooseCloud();
  Save();
  EXPECT_EQ(ReadSetting("PrinterName", ""), "Bar");
}

// Label1 opens the help page. FlatButton1 closes the dialog with a false ModalResult.
TEST_F(ConfigDialog, CancelAndHelp) {
  Open();
  form_->Label1Click();
  EXPECT_EQ(shell_.opened, std::vector<std::string>{kHelpPageUrl});
  form_->FlatButton1Click();
  EXPECT_TRUE(view_.closed);
  EXPECT_FALSE(form_->ModalResult);
}

// With no script the fake never closes the view, so the result is false. The script picks cloud
// mode and saves, which makes it true and stores PrinterType "1".
TEST(ConfigDialogRun, ShowConfigDialogIsTrueOnlyAfterASuccessfulSave) {
  test::FreshSettingsStore store;
  platform::RecordingSpooler spooler{{"Receipt"}};
  spooler.SetDefaultPrinter("Receipt");
  test::FakeShell shell;
  EXPECT_FALSE(ShowConfigDialog(shell, spooler)) << "closed without pressing anything";
  shell.configScript = [](TfrmConfig& form, MemoryConfigView& view) {
    view.SetChecked(ConfigControl::RadioButton1, true);
    form.RadioButton1Click();
    form.FlatButton3Click();
  };
  EXPECT_TRUE(ShowConfigDialog(shell, spooler));
  EXPECT_EQ(ReadSetting("PrinterType", ""), "1");
}

}  // namespace
}  // namespace pavix
