/*
 * Implements the settings command. Without arguments it prints the stored settings; with
 * NAME=VALUE arguments it parses them all, then replays the edits on the settings dialog bound to
 * an in-memory view and presses save. It writes AllowedOrigins on its own and then asks a running
 * copy to reload. A bad argument ends the command with status 2 before the dialog opens or
 * anything is written.
 */
#include <array>
#include <optional>
#include <ostream>

#include "Commands.h"
#include "MemoryViews.h"
#include "RequestOrigin.h"
#include "SettingsVocabulary.h"
#include "ShellTexts.h"
#include "SingleInstance.h"
#include "SystemText.h"
#include "TerminalShell.h"
#include "uCommon.h"

namespace pavix {

namespace {

// The names read back and printed when the command has no arguments.
constexpr std::array<const char*, 7> kStoredNames{settings::kPrinterType,   settings::kPrinterModelType,
                                                  settings::kLocalAddr,     settings::kLocalPort,
                                                  settings::kPrinterName,   settings::kEsn,
                                                  settings::kAllowedOrigins};

// The operator's edits in the dialog, in the order given.
struct Edit {
  std::string name;
  std::string value;
};

std::optional<Edit> ParseEdit(const std::string& argument, std::ostream& err) {
  // Only the first '=' splits the argument, so "LocalAddr=a=b" gives the value "a=b"; an argument
  // with no '=' falls through to the error.
  const auto equals = argument.find('=');
  if (equals != std::string::npos) {
    Edit edit{argument.substr(0, equals), argument.substr(equals + 1)};
    for (const char* name : {settings::kPrinterType, settings::kLocalAddr, settings::kLocalPort, settings::kPrinterName,
                             settings::kAllowedOrigins}) {
      // Names match without regard to case and are rewritten to their canonical spelling, so the
      // exact == comparisons in ApplyEdit and RunSettingsCommand hold; "localport=8212" becomes
      // kLocalPort.
      if (SameTextIgnoringCase(edit.name, name)) {
        edit.name = name;
        return edit;
      }
    }
  }
  err << "Not a setting to change: '" << argument
      << "' (use PrinterType=1|2, LocalAddr=..., LocalPort=..., PrinterName=..., AllowedOrigins=...)\n";
  return std::nullopt;
}

// The list as the endpoint will read it, or nullopt with the reason on `err`.
std::optional<std::string> AllowedOriginsText(const std::string& value, std::ostream& err) {
  std::string bad;
  const std::optional<std::vector<std::string>> origins = net::ParseOriginList(value, &bad);
  if (!origins) {
    err << "AllowedOrigins lists web pages' origins such as https://pos.example, separated by commas; '" << bad
        << "' is none\n";
    return std::nullopt;
  }
  std::string text;
  // Rejoins the parsed origins with bare commas, so two origins a and b are stored as "a,b".
  for (const std::string& origin : *origins) text += (text.empty() ? "" : ",") + origin;
  return text;
}

// False, with the reason on `err`, when the edit cannot be made in the dialog.
bool ApplyEdit(TfrmConfig& form, MemoryConfigView& view, const Edit& edit, std::ostream& err) {
  if (edit.name == settings::kPrinterType) {
    if (edit.value == settings::kCloudPrinting || edit.value == settings::kLocalPrinting) {
      const bool cloud = edit.value == settings::kCloudPrinting;
      // The button is checked before its click handler runs, as the operator's click would leave
      // it, so the handler sees the new state.
      view.SetChecked(cloud ? ConfigControl::RadioButton1 : ConfigControl::RadioButton2, true);
      cloud ? form.RadioButton1Click() : form.RadioButton2Click();
      return true;
    }
    // An empty value clears both buttons, leaving no print mode chosen.
    if (edit.value.empty()) {
      view.SetChecked(ConfigControl::RadioButton1, false);
      view.SetChecked(ConfigControl::RadioButton2, false);
      return true;
    }
    err << "PrinterType is 1 (cloud printing) or 2 (local printing), not '" << edit.value << "'\n";
    return false;
  }
  if (edit.name == settings::kPrinterName) {
    if (edit.value.empty()) {
      view.SetPrinterIndex(-1);
      return true;
    }
    for (std::size_t i = 0; i < view.printers.size(); ++i) {
      // The first printer that matches wins, so if two names differ only in case, the one listed
      // earlier is picked.
      if (platform::SameSystemTextIgnoringCase(view.printers[i], edit.value)) {
        view.SetPrinterIndex(static_cast<int>(i));
        return true;
      }
    }
    err << "No installed printer is named '" << edit.value << "'. Installed printers:\n";
    for (const auto& name : view.printers) err << "  " << name << "\n";
    return false;
  }
  // Any other name reaching here is LocalAddr or LocalPort, because ParseEdit admits only five
  // names and AllowedOrigins never becomes an Edit.
  view.SetText(edit.name == settings::kLocalAddr ? ConfigControl::edtip : ConfigControl::edtport, edit.value);
  return true;
}

int PrintStoredSettings(std::ostream& out, std::ostream& err) {
  try {
    const NameValueList stored = ReadSettings({kStoredNames.begin(), kStoredNames.end()});
    for (const auto& line : stored.Lines()) out << line << "\n";
    return 0;
  } catch (const Exception& error) {
    err << error.what() << "\n";
    return 1;
  }
}

}  // namespace

int RunSettingsCommand(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err,
                       platform::ISpooler& spooler) {
  // Parsing finishes before anything opens, so one bad argument leaves every setting unchanged.
  if (arguments.empty()) return PrintStoredSettings(out, err);
  std::vector<Edit> edits;
  // The dialog has no field for it: stored beside what the dialog saves.
  std::optional<std::string> allowedOrigins;
  for (const auto& argument : arguments) {
    auto edit = ParseEdit(argument, err);
    if (!edit) return 2;
    if (edit->name == settings::kAllowedOrigins) {
      allowedOrigins = AllowedOriginsText(edit->value, err);
      if (!allowedOrigins) return 2;
      continue;
    }
    edits.push_back(std::move(*edit));
  }

  // Log lines and messages both go to out, and only errors go to err.
  TerminalShell shell(out, out, err);
  int status = 1;
  shell.configDialog = [&](TfrmConfig& form) {
    MemoryConfigView view;
    form.Attach(view);
    // A dialog that could not load what is stored must not save over it.
    if (!RunUiAction(shell, [&] { form.FormShow(); })) return false;
    for (const auto& edit : edits) {
      // The first edit the dialog refuses stops the rest, and the dialog is left without being
      // saved.
      if (!ApplyEdit(form, view, edit, err)) {
        status = 2;
        return false;
      }
    }
    RunUiAction(shell, [&] { form.FlatButton3Click(); });
    return form.ModalResult;
  };
  // With only AllowedOrigins given, the dialog is never opened. When the dialog fails, the status
  // is 2 for a refused edit and 1 otherwise.
  if (!edits.empty() && !ShowConfigDialog(shell, spooler)) return status;
  // AllowedOrigins is written only after the dialog saved or was skipped, so a refused edit leaves
  // it unchanged as well.
  if (allowedOrigins) {
    NameValueList list;
    list.Add(settings::kAllowedOrigins, *allowedOrigins);
    try {
      if (!WriteSettings(list)) {
        err << "The settings could not be written\n";
        return 1;
      }
    } catch (const Exception& error) {
      err << error.what() << "\n";
      return 1;
    }
  }
  // A running server keeps its old settings until told: tell it, or say when they apply.
  switch (platform::RequestReloadOfRunningCopy(kSingleInstanceName)) {
    case platform::ReloadRequest::NoCopyRunning: break;
    case platform::ReloadRequest::Sent: out << texts::ToSystemCodePage(texts::kReloadRequested) << std::endl; break;
    case platform::ReloadRequest::NotSent:
      out << texts::ToSystemCodePage(texts::kAppliesAfterRestart) << std::endl;
      break;
  }
  return 0;
}

}  // namespace pavix
