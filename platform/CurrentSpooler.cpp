/*
 * Chooses the spooler the program talks to: a test's override when one is installed, else the
 * system spooler wrapped so the virtual printer appears beside it. The virtual printer exists only
 * while the environment variable named by kVirtualPrinterDirVariable holds a non-empty folder.
 * Every call reads that variable again, so setting or clearing it takes effect at once. Its name
 * matches kVirtualPrinterName regardless of ASCII case.
 */
#include <atomic>
#include <cstdlib>
#include <optional>

#include "NameValueList.h"
#include "Spooler.h"
#include "VirtualPrinter.h"

namespace pavix::platform {

namespace {

// An unset or empty variable means there is no virtual printer.
std::optional<VirtualPrinter> ConfiguredVirtualPrinter() {
  const char* folder = std::getenv(kVirtualPrinterDirVariable);
  if (folder == nullptr || *folder == '\0') return std::nullopt;
  return VirtualPrinter(folder);
}

// The operating system's printers plus the virtual printer when it is configured.
class SpoolerWithVirtualPrinter final : public ISpooler {
 public:
  explicit SpoolerWithVirtualPrinter(ISpooler& os) : os_(os) {}

  std::unique_ptr<IPrinterConnection> Open(const std::string& printerName, std::string& errorText) override {
    // With no folder configured, a request for the virtual name goes to the system spooler.
    if (auto virtualPrinter = ConfiguredVirtualPrinter(); virtualPrinter && IsVirtual(printerName)) {
      return virtualPrinter->Open(errorText);
    }
    return os_.Open(printerName, errorText);
  }

  std::vector<std::string> InstalledPrinters() override {
    std::vector<std::string> printers = os_.InstalledPrinters();
    // The virtual printer is appended after the system's printers.
    if (ConfiguredVirtualPrinter()) printers.emplace_back(kVirtualPrinterName);
    return printers;
  }

  PrinterState StateOf(const std::string& printerName) override {
    if (auto virtualPrinter = ConfiguredVirtualPrinter(); virtualPrinter && IsVirtual(printerName)) {
      return virtualPrinter->State();
    }
    return os_.StateOf(printerName);
  }

  std::optional<std::string> DefaultPrinter() override {
    std::optional<std::string> printer = os_.DefaultPrinter();
    // The virtual printer becomes the default only when the system reports none.
    if (!printer && ConfiguredVirtualPrinter()) printer = kVirtualPrinterName;
    return printer;
  }

 private:
  static bool IsVirtual(const std::string& name) { return SameTextIgnoringCase(name, kVirtualPrinterName); }

  ISpooler& os_;
};

// Null means no override is installed.
std::atomic<ISpooler*> overrideSpooler{nullptr};

}  // namespace

ISpooler& CurrentSpooler() {
  if (ISpooler* spooler = overrideSpooler.load()) return *spooler;
  // Built on the first call that finds no override, under the thread-safe static-local rule, and
  // reused afterwards.
  static SpoolerWithVirtualPrinter system(OperatingSystemSpooler());
  return system;
}

// Overrides nest: each one saves the pointer it replaced and restores it on destruction, so they
// must end in the reverse order of their creation.
ScopedSpoolerOverride::ScopedSpoolerOverride(ISpooler& spooler) : previous_(overrideSpooler.exchange(&spooler)) {}

ScopedSpoolerOverride::~ScopedSpoolerOverride() { overrideSpooler.store(previous_); }

}  // namespace pavix::platform
