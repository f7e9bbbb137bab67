/*
 * TfrmConfig runs the settings dialog through an IConfigView that Attach must supply first, since
 * every control access goes through View() and throws without one. FormShow fills the printer list
 * from the spooler, loads the stored settings into the controls, then proposes a port and an
 * address for boxes left empty. The save button validates, writes only non-empty values, compares
 * summaries built before and after to choose its message, and closes the dialog. The printer
 * indices read and set by LoadSettings and SaveSettings refer to printers_, so FillPrinterList has
 * to run before either of them.
 */
#include "uConfig.h"

#include "Exception.h"
#include "PortText.h"
#include "SettingsVocabulary.h"
#include "Shell.h"
#include "Spooler.h"
#include "SystemText.h"
#include "uCommon.h"

namespace pavix {

namespace {

// These match the layout tops of Label4 (126) and edtport (97): with the address and port rows
// hidden, the printer row moves up into the port row's place.
constexpr int kLocalFieldsTop = 126;
constexpr int kCloudFieldsTop = 97;

}  // namespace

// Empty fields keep their separator, so each value stays in its position: "a", "b", "", "p", "n"
// gives "a_b__p_n".
std::string BuildSummary(const SettingsValues& values) {
  return values.PrinterType + "_" + values.PrinterModelType + "_" + values.LocalAddr + "_" + values.LocalPort + "_" +
         values.PrinterName;
}

// Uses GetLocalAddresses as the address source; the other constructor takes any source.
TfrmConfig::TfrmConfig(IShell& shell, platform::ISpooler& spooler) : TfrmConfig(shell, spooler, GetLocalAddresses) {}

TfrmConfig::TfrmConfig(IShell& shell, platform::ISpooler& spooler, AddressSource localAddresses)
    : shell_(shell), spooler_(spooler), localAddresses_(std::move(localAddresses)) {}

// Fails loudly when Attach was never called, instead of dereferencing a null view.
IConfigView& TfrmConfig::View() const {
  if (view_ == nullptr) throw Exception("The settings dialog has no window");
  return *view_;
}

// The view's setters raise no click event, so the matching handler is called here to lay out the
// local fields.
void TfrmConfig::Check(ConfigControl radioButton) {
  View().SetChecked(radioButton, true);
  if (radioButton == ConfigControl::RadioButton1) {
    RadioButton1Click();
  } else {
    RadioButton2Click();
  }
}

void TfrmConfig::ShowLocalFields(bool visible) {
  for (const auto control :
       {ConfigControl::Label2, ConfigControl::Label3, ConfigControl::edtip, ConfigControl::edtport}) {
    View().SetVisible(control, visible);
  }
  const int top = visible ? kLocalFieldsTop : kCloudFieldsTop;
  View().SetTop(ConfigControl::Label4, top);
  View().SetTop(ConfigControl::cbxprinter, top);
}

void TfrmConfig::FormShow() {
  FillPrinterList();
  LoadSettings();
  IConfigView& view = View();
  // The defaults apply only to boxes that are still empty after LoadSettings, so a stored port or
  // address always wins.
  if (view.Text(ConfigControl::edtport).empty()) view.SetText(ConfigControl::edtport, settings::kDefaultLocalPort);
  if (!view.Text(ConfigControl::edtip).empty()) return;
  std::vector<std::string> addresses;
  // Nothing is proposed when the source reports zero addresses or fills in none.
  if (localAddresses_(addresses) == 0 || addresses.empty()) return;
  std::string proposal = addresses.back();
  for (const auto& address : addresses) {
    if (address.starts_with("192")) {
      proposal = address;
      break;
    }
  }
  view.SetText(ConfigControl::edtip, proposal);
}

void TfrmConfig::FillPrinterList() {
  // Kept so that a list index can later be mapped back to a printer name.
  printers_ = spooler_.InstalledPrinters();
  View().SetPrinters(printers_);
  View().SetPrinterIndex(-1);
  // Without a default nothing is chosen for the operator: a shop box often
  // has one raw queue and no default, and the stored printer still follows.
  const std::optional<std::string> defaultPrinter = spooler_.DefaultPrinter();
  if (!defaultPrinter) return;
  for (std::size_t i = 0; i < printers_.size(); ++i) {
    // The first name that matches, ignoring case, is selected.
    if (platform::SameSystemTextIgnoringCase(printers_[i], *defaultPrinter)) {
      View().SetPrinterIndex(static_cast<int>(i));
      return;
    }
  }
}

void TfrmConfig::LoadSettings() {
  const NameValueList stored = ReadSettings({settings::kPrinterType, settings::kPrinterModelType, settings::kLocalPort,
                                             settings::kLocalAddr, settings::kPrinterName});
  // The fields are given in SettingsValues order, with the address before the port, which differs
  // from the order they were read in.
  const SettingsValues values{stored.Value(settings::kPrinterType), stored.Value(settings::kPrinterModelType),
                              stored.Value(settings::kLocalAddr), stored.Value(settings::kLocalPort),
                              stored.Value(settings::kPrinterName)};
  IConfigView& view = View();
  // A type that is neither value checks no radio button and leaves the layout as it was.
  if (values.PrinterType == settings::kCloudPrinting) Check(ConfigControl::RadioButton1);
  if (values.PrinterType == settings::kLocalPrinting) Check(ConfigControl::RadioButton2);
  // The box is only ever checked here, never cleared.
  if (values.PrinterModelType == settings::kAppTemplate) view.SetChecked(ConfigControl::chkuseappmodel, true);
  view.SetText(ConfigControl::edtip, values.LocalAddr);
  view.SetText(ConfigControl::edtport, values.LocalPort);
  // An empty stored name keeps the default printer; a stored name that is no longer installed sets
  // -1 and clears the default selection.
  if (!values.PrinterName.empty()) {
    int found = -1;
    for (std::size_t i = 0; i < printers_.size() && found < 0; ++i) {
      if (platform::SameSystemTextIgnoringCase(printers_[i], values.PrinterName)) found = static_cast<int>(i);
    }
    view.SetPrinterIndex(found);
  }
  summaryBefore = BuildSummary(values);
}

bool TfrmConfig::SaveSettings() {
  const IConfigView& view = View();
  SettingsValues values;
  // With neither button checked, the type stays empty and is therefore not written.
  if (view.Checked(ConfigControl::RadioButton1)) values.PrinterType = settings::kCloudPrinting;
  if (view.Checked(ConfigControl::RadioButton2)) values.PrinterType = settings::kLocalPrinting;
  // The template choice never reaches the store: the app's own template is always used.
  values.PrinterModelType = settings::kAppTemplate;
  values.LocalAddr = view.Text(ConfigControl::edtip);
  values.LocalPort = view.Text(ConfigControl::edtport);
  const int index = view.PrinterIndex();
  // Guards against -1 and against an index beyond the list that the view may hold.
  if (index >= 0 && static_cast<std::size_t>(index) < printers_.size()) values.PrinterName = printers_[index];

  NameValueList list;
  for (const auto& [name, value] :
       {std::pair<const char*, const std::string&>{settings::kPrinterType, values.PrinterType},
        {settings::kPrinterModelType, values.PrinterModelType},
        {settings::kLocalAddr, values.LocalAddr},
        {settings::kLocalPort, values.LocalPort},
        {settings::kPrinterName, values.PrinterName}}) {
    // An empty box leaves the stored value as it is.
    if (!value.empty()) list.Add(name, value);
  }
  const bool written = WriteSettings(list);
  // Built from every field, including empty ones that were not written, and set even when the
  // write failed, so clearing a box changes the summary although the store is unchanged.
  summaryAfter = BuildSummary(values);
  return written;
}

// The checks run in order: a mode must be chosen, local mode then needs an address, a port and a
// port that parses, and then the save must succeed. Each failure shows its message and leaves the
// dialog open; cloud mode skips the address and port checks.
void TfrmConfig::FlatButton3Click() {
  const IConfigView& view = View();
  const bool local = view.Checked(ConfigControl::RadioButton2);
  if (!view.Checked(ConfigControl::RadioButton1) && !local) {
    shell_.ShowMessage(texts::ToSystemCodePage(texts::kChoosePrintMode));
    return;
  }
  if (local && (view.Text(ConfigControl::edtip).empty() || view.Text(ConfigControl::edtport).empty())) {
    shell_.ShowMessage(texts::ToSystemCodePage(texts::kLocalNeedsAddressAndPort));
    return;
  }
  if (local && !ParsePort(view.Text(ConfigControl::edtport))) {
    shell_.ShowMessage(texts::ToSystemCodePage(texts::kInvalidPort));
    return;
  }
  if (!SaveSettings()) {
    shell_.ShowMessage(texts::ToSystemCodePage(texts::kSaveFailed));
    return;
  }
  // A differing summary selects the message asking for a rescan.
  shell_.ShowMessage(texts::ToSystemCodePage(summaryBefore != summaryAfter ? texts::kSavedRescan : texts::kSaved));
  // The only place that sets true, so ModalResult reports a successful save.
  ModalResult = true;
  View().Close();
}

void TfrmConfig::FlatButton1Click() {
  ModalResult = false;
  View().Close();
}

void TfrmConfig::Label1Click() { shell_.OpenWebAddress(kHelpPageUrl); }

// The form lives only while the shell runs the dialog, and its result is the shell's.
bool ShowConfigDialog(IShell& shell, platform::ISpooler& spooler) {
  TfrmConfig form(shell, spooler);
  return shell.RunConfigDialog(form);
}

}  // namespace pavix
