#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "Spooler.h"

namespace pavix::platform {

// A spooler that records every document and every write, and fails on demand.
// Thread-safe: jobs may print from several threads at once.
class RecordingSpooler final : public ISpooler {
 public:
  using Step = SpoolerError::Step;

  struct Document {
    std::string printer;
    std::string name;
    std::string dataType;
    std::vector<std::vector<std::uint8_t>> writes;
    bool ended = false;
    bool aborted = false;  // started, then abandoned before it ended
    // Once documents are followed:
    bool held = false;  // asked to wait in the queue until released
    bool released = false;
    bool withdrawn = false;
    bool cancelledElsewhere = false;  // by someone else, in the queue
    bool delivered = false;           // the printer has it
    int looks = 0;                    // times its status was asked
  };

  // What the printer does with documents that are followed.
  enum class Printer {
    Taking,   // takes each as soon as it may
    Silent,   // takes nothing and says nothing
    Stopped,  // takes nothing and says why (the problem given)
    Stalled,  // was sent part of the document, then stopped reading, and says nothing
  };

  explicit RecordingSpooler(std::vector<std::string> printers = {"Receipt"}) : printers_(std::move(printers)) {}

  // The next time `step` is reached it fails (a write then accepts
  // `acceptedBytes` bytes); later steps of the same kind succeed again. The
  // page steps are those of a spooler that has them.
  void FailOnce(Step step, std::size_t acceptedBytes = 0);
  // The next write takes only `acceptedBytes` bytes and says nothing wrong.
  void ShortWriteOnce(std::size_t acceptedBytes);
  void SetDefaultPrinter(std::optional<std::string> printer);
  // From now on ended documents can be followed to the printer (and held
  // when `canHold`); before, the spooler cannot tell what becomes of them.
  void FollowDocuments(bool canHold = true);
  void SetPrinter(Printer printer, DocumentStatus::Problem problem = DocumentStatus::Problem::None);
  // The printer says it stopped, for the problem given, on the next `looks`
  // looks at a document, then takes documents again: a port that flags a
  // write time-out for a moment and retries by itself.
  void StopForLooks(DocumentStatus::Problem problem, int looks);
  // Someone cancels the document in the queue, as the queue window does.
  void CancelElsewhere(std::size_t document);

  // What GetPrinter level 2 says of the printer from now on (all printers
  // alike), read as the Windows back-end reads it; before the first call
  // the spooler cannot tell.
  void SetPrinterInfo(std::uint32_t status, std::uint32_t attributes = 0);
  // The spooler stops answering about the printer: Unknown.
  void ForgetPrinterInfo();
  // True once StateOf was asked `count` times in all, false when `timeout` passes first.
  bool WaitForStateQuestions(int count, std::chrono::milliseconds timeout) const;
  // True once document `index` was looked at `count` times (whoever spooled
  // it is following it), false when `timeout` passes first.
  bool WaitForLooks(std::size_t index, int count, std::chrono::milliseconds timeout) const;
  int StateQuestions() const;

  std::vector<Document> Documents() const;

  std::unique_ptr<ISpooledDocument> Submit(const std::string& printerName, const RawDocument& document) override;
  std::vector<std::string> InstalledPrinters() override;
  std::optional<std::string> DefaultPrinter() override;
  PrinterState StateOf(const std::string& printerName) override;

 private:
  friend class RecordedDocument;
  // Raises the failure scripted for `step`, if any.
  void FailIfScripted(Step step);
  // Records one write of the document at `index` as the spooler takes it.
  void Write(std::size_t index, std::span<const std::uint8_t> bytes);

  mutable std::mutex mutex_;
  std::vector<std::string> printers_;
  std::optional<std::string> defaultPrinter_;
  std::vector<Document> documents_;
  std::optional<Step> failure_;
  std::size_t failureAccepted_ = 0;
  std::optional<std::size_t> shortWrite_;
  bool follow_ = false;
  bool canHold_ = false;
  Printer printer_ = Printer::Taking;
  DocumentStatus::Problem problem_ = DocumentStatus::Problem::None;
  int stoppedLooks_ = 0;
  std::optional<std::pair<std::uint32_t, std::uint32_t>> printerInfo_;
  int stateQuestions_ = 0;
  mutable std::condition_variable asked_;
};

}  // namespace pavix::platform
