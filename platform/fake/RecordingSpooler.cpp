#include "RecordingSpooler.h"

#include <utility>

#include "NameValueList.h"
#include "WinspoolPrinterState.h"

namespace pavix::platform {

class RecordedDocument final : public ISpooledDocument {
 public:
  RecordedDocument(RecordingSpooler& spooler, std::size_t index) : spooler_(spooler), index_(index) {}

  DocumentStatus Status() override {
    std::lock_guard lock(spooler_.mutex_);
    RecordingSpooler::Document& document = spooler_.documents_[index_];
    ++document.looks;
    spooler_.asked_.notify_all();
    DocumentStatus status;
    status.progressMark = "queue";
    if (document.withdrawn || document.cancelledElsewhere) {
      status.state = DocumentStatus::State::Discarded;
      status.problem = DocumentStatus::Problem::Cancelled;
    } else if (document.delivered) {
      status.state = DocumentStatus::State::Delivered;
    } else if (document.held && !document.released) {
      status.progressMark = "held";
    } else if (spooler_.stoppedLooks_ > 0) {
      --spooler_.stoppedLooks_;
      status.state = DocumentStatus::State::Stopped;
      status.problem = spooler_.problem_;
      status.detail = "stopped for a moment";
    } else if (spooler_.printer_ == RecordingSpooler::Printer::Taking) {
      document.delivered = true;
      status.state = DocumentStatus::State::Delivered;
    } else if (spooler_.printer_ == RecordingSpooler::Printer::Stopped) {
      status.state = DocumentStatus::State::Stopped;
      status.problem = spooler_.problem_;
      status.detail = "stopped by the test";
    } else if (spooler_.printer_ == RecordingSpooler::Printer::Stalled) {
      status.sending = true;
      status.progressMark = "sending";
      status.detail = "Waiting for printer to finish.";
    }
    return status;
  }

  bool Release(std::string&) override {
    std::lock_guard lock(spooler_.mutex_);
    spooler_.documents_[index_].released = true;
    return true;
  }

  bool Withdraw(std::string& errorText) override {
    std::lock_guard lock(spooler_.mutex_);
    RecordingSpooler::Document& document = spooler_.documents_[index_];
    if (document.delivered) {
      errorText = "already printed";
      return false;
    }
    if (document.cancelledElsewhere) {
      errorText = "already cancelled";
      return false;
    }
    document.withdrawn = true;
    return true;
  }

 private:
  RecordingSpooler& spooler_;
  std::size_t index_;
};

class RecordingConnection final : public IPrinterConnection {
 public:
  RecordingConnection(RecordingSpooler& spooler, std::string printer)
      : spooler_(spooler), printer_(std::move(printer)) {}

  ~RecordingConnection() override {
    std::lock_guard lock(spooler_.mutex_);
    if (document_) spooler_.documents_[*document_].aborted = true;
    --spooler_.openConnections_;
  }

  bool StartDocument(const std::string& documentName, const std::string& dataType) override {
    if (spooler_.ShouldFail(RecordingSpooler::Step::StartDocument)) return Fail("start document failed");
    std::lock_guard lock(spooler_.mutex_);
    document_ = spooler_.documents_.size();
    spooler_.documents_.push_back({printer_, documentName, dataType, {}, false, false, false, false});
    return true;
  }

  bool StartPage() override {
    if (spooler_.ShouldFail(RecordingSpooler::Step::StartPage)) return Fail("start page failed");
    return Update([](RecordingSpooler::Document& d) { d.pageStarted = true; });
  }

  bool Write(std::span<const std::uint8_t> bytes, std::size_t& written) override {
    std::size_t accepted = 0;
    if (spooler_.ShouldFail(RecordingSpooler::Step::Write, &accepted)) {
      written = std::min(accepted, bytes.size());
      Update([&](RecordingSpooler::Document& d) { d.writes.emplace_back(bytes.begin(), bytes.begin() + written); });
      return accepted < bytes.size() ? Fail("write failed") : true;
    }
    written = bytes.size();
    return Update([&](RecordingSpooler::Document& d) { d.writes.emplace_back(bytes.begin(), bytes.end()); });
  }

  bool EndPage() override {
    if (spooler_.ShouldFail(RecordingSpooler::Step::EndPage)) return Fail("end page failed");
    return Update([](RecordingSpooler::Document& d) { d.pageEnded = true; });
  }

  bool EndDocument() override {
    if (spooler_.ShouldFail(RecordingSpooler::Step::EndDocument)) return Fail("end document failed");
    const bool ok = Update([](RecordingSpooler::Document& d) { d.ended = true; });
    ended_ = document_;
    document_.reset();
    return ok;
  }

  bool HoldUntilReleased() override {
    std::lock_guard lock(spooler_.mutex_);
    hold_ = spooler_.follow_ && spooler_.canHold_;
    return hold_;
  }

  std::unique_ptr<ISpooledDocument> TakeSpooledDocument() override {
    std::lock_guard lock(spooler_.mutex_);
    if (!spooler_.follow_ || !ended_) return nullptr;
    spooler_.documents_[*ended_].held = hold_;
    return std::make_unique<RecordedDocument>(spooler_, *std::exchange(ended_, std::nullopt));
  }

  std::string LastErrorText() const override { return lastError_; }

 private:
  template <class Change>
  bool Update(Change change) {
    std::lock_guard lock(spooler_.mutex_);
    if (!document_) return Fail("no document is open");
    change(spooler_.documents_[*document_]);
    return true;
  }

  bool Fail(std::string text) {
    lastError_ = std::move(text);
    return false;
  }

  RecordingSpooler& spooler_;
  std::string printer_;
  std::optional<std::size_t> document_;
  std::optional<std::size_t> ended_;
  bool hold_ = false;
  std::string lastError_;
};

void RecordingSpooler::FailOnce(Step step, std::size_t acceptedBytes) {
  std::lock_guard lock(mutex_);
  failure_ = step;
  failureAccepted_ = acceptedBytes;
}

void RecordingSpooler::SetDefaultPrinter(std::optional<std::string> printer) {
  std::lock_guard lock(mutex_);
  defaultPrinter_ = std::move(printer);
}

void RecordingSpooler::FollowDocuments(bool canHold) {
  std::lock_guard lock(mutex_);
  follow_ = true;
  canHold_ = canHold;
}

void RecordingSpooler::SetPrinter(Printer printer, DocumentStatus::Problem problem) {
  std::lock_guard lock(mutex_);
  printer_ = printer;
  problem_ = problem;
}

void RecordingSpooler::StopForLooks(DocumentStatus::Problem problem, int looks) {
  std::lock_guard lock(mutex_);
  problem_ = problem;
  stoppedLooks_ = looks;
}

void RecordingSpooler::CancelElsewhere(std::size_t document) {
  std::lock_guard lock(mutex_);
  documents_.at(document).cancelledElsewhere = true;
}

bool RecordingSpooler::ShouldFail(Step step, std::size_t* acceptedBytes) {
  std::lock_guard lock(mutex_);
  if (failure_ != step) return false;
  failure_.reset();
  if (acceptedBytes != nullptr) *acceptedBytes = failureAccepted_;
  return true;
}

std::vector<RecordingSpooler::Document> RecordingSpooler::Documents() const {
  std::lock_guard lock(mutex_);
  return documents_;
}

int RecordingSpooler::OpenConnections() const {
  std::lock_guard lock(mutex_);
  return openConnections_;
}

std::unique_ptr<IPrinterConnection> RecordingSpooler::Open(const std::string& printerName, std::string& errorText) {
  if (ShouldFail(Step::Open)) {
    errorText = "the printer is offline";
    return nullptr;
  }
  std::lock_guard lock(mutex_);
  for (const auto& printer : printers_) {
    if (SameTextIgnoringCase(printer, printerName)) {
      ++openConnections_;
      return std::make_unique<RecordingConnection>(*this, printer);
    }
  }
  errorText = "no such printer";
  return nullptr;
}

std::vector<std::string> RecordingSpooler::InstalledPrinters() {
  std::lock_guard lock(mutex_);
  return printers_;
}

std::optional<std::string> RecordingSpooler::DefaultPrinter() {
  std::lock_guard lock(mutex_);
  return defaultPrinter_;
}

void RecordingSpooler::SetPrinterInfo(std::uint32_t status, std::uint32_t attributes) {
  std::lock_guard lock(mutex_);
  printerInfo_.emplace(status, attributes);
}

void RecordingSpooler::ForgetPrinterInfo() {
  std::lock_guard lock(mutex_);
  printerInfo_.reset();
}

PrinterState RecordingSpooler::StateOf(const std::string& /*printerName*/) {
  std::lock_guard lock(mutex_);
  ++stateQuestions_;
  asked_.notify_all();
  if (!printerInfo_) return PrinterState::Unknown;
  return WinspoolPrinterState({printerInfo_->first, printerInfo_->second});
}

bool RecordingSpooler::WaitForStateQuestions(int count, std::chrono::milliseconds timeout) const {
  std::unique_lock lock(mutex_);
  return asked_.wait_for(lock, timeout, [&] { return stateQuestions_ >= count; });
}

bool RecordingSpooler::WaitForLooks(std::size_t index, int count, std::chrono::milliseconds timeout) const {
  std::unique_lock lock(mutex_);
  return asked_.wait_for(lock, timeout, [&] { return index < documents_.size() && documents_[index].looks >= count; });
}

int RecordingSpooler::StateQuestions() const {
  std::lock_guard lock(mutex_);
  return stateQuestions_;
}

}  // namespace pavix::platform
