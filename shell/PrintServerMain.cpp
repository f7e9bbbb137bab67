// The program's entry: the headless print server and its terminal commands.
#include <iostream>
#include <string>
#include <vector>

#include "SampleJob.h"
#include "Spooler.h"
#include "terminal/Commands.h"
#include "uJSON.h"

namespace {

// Printed to stdout for --help or -h, and to stderr with exit code 2 for anything no branch below
// takes.
constexpr const char* kUsage =
    "usage: pavix-print-server --headless        run the print server without a window\n"
    "       pavix-print-server --service         the same as the system service (systemd): no autostart\n"
    "                                            entry; reloads the settings on SIGHUP as --headless does\n"
    "       pavix-print-server settings          show the stored settings\n"
    "       pavix-print-server settings NAME=VALUE ...\n"
    "                                            change settings as the settings dialog does\n"
    "                                            (PrinterType=1|2, LocalAddr, LocalPort, PrinterName)\n"
    "       pavix-print-server pairing [--png FILE | --pbm]\n"
    "                                            show the pairing code for the app\n"
    "       pavix-print-server sample-receipt    print a sample job (JSON) to post to the server\n"
    "       pavix-print-server esn               show the machine identity, making it when there is none\n"
    "       pavix-print-server --help            show this list\n"
    "The settings live in /etc/pavix-print-server/settings.reg (or PAVIX_SETTINGS_FILE).\n";

}  // namespace

int main(int argc, char** argv) {
  using namespace pavix;
  // Skips argv[0]; the first remaining word picks the command and the rest are its arguments.
  const std::vector<std::string> arguments(argv + 1, argv + argc);
  const std::string command = arguments.empty() ? "" : arguments[0];
  // With no arguments, begin() + 1 would be past the end, so rest is built from end() to end() and
  // stays empty.
  const std::vector<std::string> rest(arguments.empty() ? arguments.end() : arguments.begin() + 1, arguments.end());
  // The printers the server prints to and the settings command offers.
  const std::unique_ptr<platform::ISpooler> spooler = platform::MakeSystemSpooler();
  // Commands that take no arguments require rest to be empty, so "--headless x" falls through to
  // the usage text and exit 2.
  if (command == "--headless" && rest.empty()) return RunHeadless(HeadlessMode::ByHand, *spooler);
  if (command == "--service" && rest.empty()) return RunHeadless(HeadlessMode::SystemService, *spooler);
  if (command == "esn" && rest.empty()) return RunMachineIdentityCommand(std::cout, std::cerr);
  // settings and pairing hand on their arguments and return the command's own exit code.
  if (command == "settings") return RunSettingsCommand(rest, std::cout, std::cerr, *spooler);
  if (command == "pairing") return RunPairingCommand(rest, std::cout, std::cerr);
  if (command == "sample-receipt" && rest.empty()) {
    std::cout << TJSON::JsonToText(MakeSampleJob().get(), true) << "\n";
    return 0;
  }
  if (command == "--help" || command == "-h") {
    std::cout << kUsage;
    return 0;
  }
  // With no command at all, a hint for running headless comes before the usage text.
  if (command.empty()) {
    std::cerr << "This build has no desktop window. To run the print server in this terminal:\n"
                 "  pavix-print-server --headless\n\n";
  }
  std::cerr << kUsage;
  // 2 marks a command line that no branch accepted.
  return 2;
}
