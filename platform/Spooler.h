#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "Exception.h"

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

// A spooler step that did not succeed, in the spooler's own words (system
// code page; may be empty). Each step is told apart because the operator
// reads a sentence of its own for each.
class SpoolerError : public Exception {
 public:
  enum class Step { Open, StartDocument, StartPage, Write, EndPage, EndDocument, Release, Withdraw };

  SpoolerError(Step step, const std::string& words) : Exception(words), step_(step) {}
  // A write the spooler took only `written` of `size` bytes of, saying nothing.
  static SpoolerError ShortWrite(std::size_t written, std::size_t size) {
    SpoolerError error(Step::Write, "");
    error.shortWrite_ = {written, size};
    return error;
  }

  Step FailedStep() const { return step_; }
  // The message is the spooler's words alone.
  std::string Words() const { return what(); }
  // Written and asked-for bytes of a short write.
  const std::optional<std::pair<std::size_t, std::size_t>>& ShortWritten() const { return shortWrite_; }

 private:
  Step step_;
  std::optional<std::pair<std::size_t, std::size_t>> shortWrite_;
};

// A document the spooler took: followed until the printer takes it, or
// withdrawn. Destroying it leaves the document where it is.
class ISpooledDocument {
 public:
  virtual ~ISpooledDocument() = default;
  virtual DocumentStatus Status() = 0;
  // Lets a document that was held go to the printer; one that was not held
  // is left as it is. Raises SpoolerError.
  virtual void Release() = 0;
  // Cancels the document, so that it can never print later; raises
  // SpoolerError where the spooler refuses, as it does for a document that
  // has ended already.
  virtual void Withdraw() = 0;
};

// One raw document: the spooler passes the bytes on unchanged.
struct RawDocument {
  std::string name;
  std::string dataType;
  // Each block is one write, in order.
  std::span<const std::vector<std::uint8_t>> blocks;
  // Wait in the queue until released, where the spooler can hold documents;
  // elsewhere the document goes to the printer as soon as it is complete.
  bool hold = false;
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
  // Sends `document` whole to the printer, or raises SpoolerError naming
  // the step that failed and leaves no part of it queued. Returns the
  // document as the spooler holds it, to follow it to the printer; nullptr
  // where the spooler cannot tell what becomes of it (a document held then
  // goes to the printer by itself).
  virtual std::unique_ptr<ISpooledDocument> Submit(const std::string& printerName, const RawDocument& document) = 0;
  // The local printers and printer connections, in the system's order;
  // empty where the spooler does not answer.
  virtual std::vector<std::string> InstalledPrinters() = 0;
  virtual std::optional<std::string> DefaultPrinter() = 0;
  // One cheap question about the printer, for a watch that asks every few
  // seconds from a thread of its own; Unknown where the spooler cannot tell.
  virtual PrinterState StateOf(const std::string& /*printerName*/) { return PrinterState::Unknown; }
};

// The spooler the print service uses: the system's, together with the virtual
// receipt printer when PAVIX_VIRTUAL_PRINTER_DIR is set. The program's entry
// makes it and hands it to whoever prints or lists printers.
std::unique_ptr<ISpooler> MakeSystemSpooler();

// The operating system's spooler alone (winspool or CUPS); defined by the back-end.
std::unique_ptr<ISpooler> MakeOperatingSystemSpooler();

}  // namespace pavix::platform
