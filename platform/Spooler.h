#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

// The print spooler: the installed printers and raw documents for one of them.
// Printer names and error texts are in the system code page.
namespace pavix::platform {

// What the spooler says of a document it holds, and of its printer.
struct DocumentStatus {
  enum class State {
    Delivered,  // the printer has every byte, or the spooler let go of the document
    Waiting,    // queued or being sent, nothing wrong reported
    Stopped,    // the spooler reports that the document cannot go on by itself
    Discarded,  // ended by the spooler or by someone else without printing whole: it never prints
  };
  // Why a document waits, stopped or was discarded, where the spooler says.
  enum class Problem { None, Offline, Paused, OutOfPaper, Error, Cancelled };

  State state = State::Waiting;
  Problem problem = Problem::None;
  // The spooler's own words about it (system code page); may be empty.
  std::string detail;
  // The printer was being sent this document's bytes (it had connected, or
  // reports bytes or pages of it): part of the ticket may be on paper.
  bool sending = false;
  // Changes whenever this document advances (its state, or the bytes or
  // pages the spooler reports for it), or a document ahead of it in the
  // queue is delivered. Documents joining behind it, and documents withdrawn
  // ahead of it, leave it as it is: equal marks mean that this document made
  // no progress.
  std::string progressMark;
};

// A document after it was ended: followed until the printer takes it, or
// withdrawn. Destroying it leaves the document where it is.
class ISpooledDocument {
 public:
  virtual ~ISpooledDocument() = default;
  virtual DocumentStatus Status() = 0;
  // Lets a document that was held go to the printer; one that was not held
  // is left as it is.
  virtual bool Release(std::string& errorText) = 0;
  // Cancels the document, so that it can never print later.
  virtual bool Withdraw(std::string& errorText) = 0;
};

// One opened printer (OpenPrinter .. ClosePrinter). Each step reports failure
// and leaves its reason in LastErrorText(). Destroying the connection aborts a
// document that was started and not ended, then closes the printer, so a
// failure never leaves a half document or a handle behind.
class IPrinterConnection {
 public:
  virtual ~IPrinterConnection() = default;
  virtual bool StartDocument(const std::string& documentName, const std::string& dataType) = 0;
  virtual bool StartPage() = 0;
  // `written` receives the count the spooler accepted, which may fall short.
  virtual bool Write(std::span<const std::uint8_t> bytes, std::size_t& written) = 0;
  virtual bool EndPage() = 0;
  virtual bool EndDocument() = 0;
  virtual std::string LastErrorText() const = 0;

  // Asks, before StartDocument, that the document waits in the queue until
  // it is released. False where the spooler cannot hold documents; the
  // document then goes to the printer as soon as it ends.
  virtual bool HoldUntilReleased() { return false; }
  // After EndDocument: the document as the spooler holds it, to follow it
  // to the printer; nullptr where the spooler cannot tell what becomes of it
  // (a document held then goes to the printer by itself).
  virtual std::unique_ptr<ISpooledDocument> TakeSpooledDocument() { return nullptr; }
};

// How a printer stands between jobs, as far as its spooler tells.
enum class PrinterState {
  Ready,
  Offline,
  Paused,
  OutOfPaper,
  DoorOpen,  // a door or cover is open
  Error,
  Unknown,  // the spooler cannot tell, or did not answer
};

class ISpooler {
 public:
  virtual ~ISpooler() = default;
  // nullptr when the printer cannot be opened; `errorText` then says why.
  virtual std::unique_ptr<IPrinterConnection> Open(const std::string& printerName, std::string& errorText) = 0;
  // The local printers and printer connections, in the system's order.
  virtual std::vector<std::string> InstalledPrinters() = 0;
  virtual std::optional<std::string> DefaultPrinter() = 0;
  // One cheap question about the printer, for a watch that asks every few
  // seconds from a thread of its own; Unknown where the spooler cannot tell.
  virtual PrinterState StateOf(const std::string& /*printerName*/) { return PrinterState::Unknown; }
};

// The spooler the print service uses: the system's, together with the virtual
// receipt printer when PAVIX_VIRTUAL_PRINTER_DIR is set.
ISpooler& CurrentSpooler();

// Replaces CurrentSpooler() while it lives; for tests, set up before any
// thread that prints is started.
class ScopedSpoolerOverride {
 public:
  explicit ScopedSpoolerOverride(ISpooler& spooler);
  ~ScopedSpoolerOverride();
  ScopedSpoolerOverride(const ScopedSpoolerOverride&) = delete;
  ScopedSpoolerOverride& operator=(const ScopedSpoolerOverride&) = delete;

 private:
  ISpooler* previous_;
};

// The operating system's spooler alone (winspool or CUPS); defined by the back-end.
ISpooler& OperatingSystemSpooler();

}  // namespace pavix::platform
