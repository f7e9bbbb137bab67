#pragma once

#include <iosfwd>
#include <string>
#include <vector>

// The program's terminal commands; each returns the exit status.
namespace pavix {

namespace platform {
class ISpooler;
}

enum class HeadlessMode {
  ByHand,         // `--headless`: writes the autostart entry as the window does
  SystemService,  // `--service`: the service manager starts it; no autostart entry
};

// `pavix-print-server --headless` / `--service`: the main window without a
// window. Both reload the settings on SIGHUP and keep a service manager that
// names itself in the environment (NOTIFY_SOCKET) informed. Jobs go to `spooler`.
int RunHeadless(HeadlessMode mode, platform::ISpooler& spooler);

// `pavix-print-server esn`: the machine identity, made and stored when there
// is none yet (what the package's installation does, as root).
int RunMachineIdentityCommand(std::ostream& out, std::ostream& err);

// `pavix-print-server settings [NAME=VALUE ...]`: without arguments the stored
// settings; with them the settings dialog as the operator would use it:
// opened, the given fields edited, then "保存设置" pressed.
// The dialog's printers are `spooler`'s.
int RunSettingsCommand(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err,
                       platform::ISpooler& spooler);

// `pavix-print-server pairing [--png FILE | --pbm]`: the pairing code on the
// terminal, as the dialog's picture, or as the symbol's PBM listing.
int RunPairingCommand(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err);

}  // namespace pavix
