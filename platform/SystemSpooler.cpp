/*
 * Puts the virtual receipt printer beside the operating system's printers: every question first
 * reads the environment for the virtual printer's folder, sends calls about a printer whose name
 * matches the virtual one (ignoring case) to that printer, and passes everything else to the
 * wrapped system spooler.
 */
#include <cstdlib>
#include <optional>

#include "NameValueList.h"
#include "Spooler.h"
#include "VirtualPrinter.h"

namespace pavix::platform {

namespace {

// Read for every question, so that the folder can be set while the program runs.
std::optional<VirtualPrinter> ConfiguredVirtualPrinter() {
  const char* folder = std::getenv(kVirtualPrinterDirVariable);
  if (folder == nullptr || *folder == '\0') return std::nullopt;
  return VirtualPrinter(folder);
}

// The operating system's printers plus the virtual printer when it is configured.
class SpoolerWithVirtualPrinter final : public ISpooler {
 public:
  explicit SpoolerWithVirtualPrinter(std::unique_ptr<ISpooler> os) : os_(std::move(os)) {}

  std::unique_ptr<ISpooledDocument> Submit(const std::string& printerName, const RawDocument& document) override {
    // While the folder is set, the virtual printer takes this name even if a system printer has
    // the same one; with the variable unset, the name goes to the system spooler.
    if (auto virtualPrinter = ConfiguredVirtualPrinter(); virtualPrinter && IsVirtual(printerName)) {
      return virtualPrinter->Submit(document);
    }
    return os_->Submit(printerName, document);
  }

  std::vector<std::string> InstalledPrinters() override {
    std::vector<std::string> printers = os_->InstalledPrinters();
    // Appended after the system's printers, so the system's order stays as it was.
    if (ConfiguredVirtualPrinter()) printers.emplace_back(kVirtualPrinterName);
    return printers;
  }

  PrinterState StateOf(const std::string& printerName) override {
    if (auto virtualPrinter = ConfiguredVirtualPrinter(); virtualPrinter && IsVirtual(printerName)) {
      return virtualPrinter->State();
    }
    return os_->StateOf(printerName);
  }

  std::optional<std::string> DefaultPrinter() override {
    std::optional<std::string> printer = os_->DefaultPrinter();
    // The virtual printer becomes the default only when the system names none.
    if (!printer && ConfiguredVirtualPrinter()) printer = kVirtualPrinterName;
    return printer;
  }

 private:
  static bool IsVirtual(const std::string& name) { return SameTextIgnoringCase(name, kVirtualPrinterName); }

  std::unique_ptr<ISpooler> os_;
};

}  // namespace

std::unique_ptr<ISpooler> MakeSystemSpooler() {
  return std::make_unique<SpoolerWithVirtualPrinter>(MakeOperatingSystemSpooler());
}

}  // namespace pavix::platform
