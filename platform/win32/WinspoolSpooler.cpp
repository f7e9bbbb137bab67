// The spooler on Windows: winspool through its ANSI functions, so printer
// names stay in the system code page.
#include <windows.h>
#include <winspool.h>

#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "Spooler.h"
#include "Win32ErrorText.h"

namespace pavix::platform {

namespace {

struct PrinterCloser {
  void operator()(HANDLE printer) const { ::ClosePrinter(printer); }
};

using UniquePrinter = std::unique_ptr<void, PrinterCloser>;

UniquePrinter OpenByName(const std::string& printerName) {
  std::string name = printerName;
  HANDLE printer = nullptr;
  if (::OpenPrinterA(name.data(), &printer, nullptr) == FALSE) return nullptr;
  return UniquePrinter(printer);
}

// A GetJob / GetPrinter answer of the given level; empty when it failed.
template <class Query>
std::vector<BYTE> Ask(Query query) {
  std::vector<BYTE> buffer(512);
  for (;;) {
    DWORD needed = 0;
    if (query(buffer.data(), static_cast<DWORD>(buffer.size()), &needed)) return buffer;
    if (::GetLastError() != ERROR_INSUFFICIENT_BUFFER || needed <= buffer.size()) return {};
    buffer.resize(needed);
  }
}

using Problem = DocumentStatus::Problem;

// The most telling problem among a job's or a printer's status bits.
Problem JobProblem(DWORD status) {
  if (status & JOB_STATUS_OFFLINE) return Problem::Offline;
  if (status & JOB_STATUS_PAPEROUT) return Problem::OutOfPaper;
  if (status & (JOB_STATUS_ERROR | JOB_STATUS_BLOCKED_DEVQ | JOB_STATUS_USER_INTERVENTION)) return Problem::Error;
  if (status & JOB_STATUS_PAUSED) return Problem::Paused;
  return Problem::None;
}

Problem PrinterProblem(const PRINTER_INFO_2A& printer) {
  // For USB printers the "use printer offline" flag is often the only sign.
  if ((printer.Attributes & PRINTER_ATTRIBUTE_WORK_OFFLINE) || (printer.Status & PRINTER_STATUS_OFFLINE) ||
      (printer.Status & PRINTER_STATUS_NOT_AVAILABLE) || (printer.Status & PRINTER_STATUS_SERVER_UNKNOWN)) {
    return Problem::Offline;
  }
  if (printer.Status & (PRINTER_STATUS_PAPER_OUT | PRINTER_STATUS_PAPER_PROBLEM)) return Problem::OutOfPaper;
  if (printer.Status & (PRINTER_STATUS_ERROR | PRINTER_STATUS_PAPER_JAM | PRINTER_STATUS_DOOR_OPEN |
                        PRINTER_STATUS_USER_INTERVENTION | PRINTER_STATUS_NO_TONER)) {
    return Problem::Error;
  }
  if (printer.Status & PRINTER_STATUS_PAUSED) return Problem::Paused;
  return Problem::None;
}

// A document the spooler took, followed by its job id.
class WinspoolSpooledDocument final : public ISpooledDocument {
 public:
  WinspoolSpooledDocument(UniquePrinter printer, DWORD jobId, bool held)
      : printer_(std::move(printer)), jobId_(jobId), held_(held) {}

  DocumentStatus Status() override {
    DocumentStatus status;
    const std::vector<BYTE> jobAnswer = Ask([this](BYTE* buffer, DWORD size, DWORD* needed) {
      return ::GetJobA(printer_.get(), jobId_, 2, buffer, size, needed);
    });
    const DWORD jobError = ::GetLastError();
    const std::vector<BYTE> printerAnswer = Ask([this](BYTE* buffer, DWORD size, DWORD* needed) {
      return ::GetPrinterA(printer_.get(), 2, buffer, size, needed);
    });
    if (jobAnswer.empty()) {
      // The printer still answers but knows the job no more: it left the
      // queue for the printer. (Windows says "invalid parameter"; Wine,
      // which hands a document on as it ends, "invalid handle".)
      if (!printerAnswer.empty()) {
        status.state = DocumentStatus::State::Delivered;
      } else {
        status.detail = Win32ErrorText(jobError);
      }
      return status;
    }
    const auto& job = *reinterpret_cast<const JOB_INFO_2A*>(jobAnswer.data());
    if (job.Status & (JOB_STATUS_PRINTED | JOB_STATUS_COMPLETE)) {
      status.state = DocumentStatus::State::Delivered;
      return status;
    }
    if (job.pStatus != nullptr) status.detail = job.pStatus;
    // Paused by us while its copies are spooled is no problem.
    status.problem = JobProblem(job.Status & ~(held_ ? JOB_STATUS_PAUSED : 0));
    if (job.Status & (JOB_STATUS_DELETING | JOB_STATUS_DELETED)) status.problem = Problem::Cancelled;
    DWORD queued = 0;
    if (!printerAnswer.empty()) {
      const auto& printer = *reinterpret_cast<const PRINTER_INFO_2A*>(printerAnswer.data());
      queued = printer.cJobs;
      if (status.problem == Problem::None) status.problem = PrinterProblem(printer);
    }
    status.progressMark = std::to_string(job.Status) + "/" + std::to_string(job.PagesPrinted) + "/" +
                          std::to_string(job.Position) + "/" + std::to_string(queued);
    if (status.problem != Problem::None) status.state = DocumentStatus::State::Stopped;
    return status;
  }

  bool Release(std::string& errorText) override {
    if (!held_) return true;
    const DWORD error = ::SetJobA(printer_.get(), jobId_, 0, nullptr, JOB_CONTROL_RESUME) ? 0 : ::GetLastError();
    // A spooler that only pretends to pause has passed the job on already.
    if (error != 0 && Status().state != DocumentStatus::State::Delivered) {
      errorText = Win32ErrorText(error);
      return false;
    }
    held_ = false;
    return true;
  }

  bool Withdraw(std::string& errorText) override {
    if (::SetJobA(printer_.get(), jobId_, 0, nullptr, JOB_CONTROL_DELETE) != FALSE) return true;
    errorText = Win32ErrorText(::GetLastError());
    return false;
  }

 private:
  UniquePrinter printer_;
  DWORD jobId_;
  bool held_;
};

class WinspoolConnection final : public IPrinterConnection {
 public:
  explicit WinspoolConnection(UniquePrinter printer) : printer_(std::move(printer)) {}

  ~WinspoolConnection() override {
    // Without this the spooler would keep the half document, and could print it.
    if (inDocument_) ::AbortPrinter(printer_.get());
  }

  bool StartDocument(const std::string& documentName, const std::string& dataType) override {
    // DOC_INFO_1A takes mutable strings although the spooler only reads them.
    std::string name = documentName;
    std::string type = dataType;
    DOC_INFO_1A info{name.data(), nullptr, type.data()};
    jobId_ = ::StartDocPrinterA(printer_.get(), 1, reinterpret_cast<BYTE*>(&info));
    if (jobId_ == 0) return Fail();
    inDocument_ = true;
    // Paused, the job waits in the queue once it is complete; a spooler
    // that cannot pause it prints it as soon as it ends.
    held_ = hold_ && ::SetJobA(printer_.get(), jobId_, 0, nullptr, JOB_CONTROL_PAUSE) != FALSE;
    return true;
  }

  bool HoldUntilReleased() override {
    hold_ = true;
    return true;
  }

  // The handle goes with the document: some spoolers know a job only by
  // the handle that made it.
  std::unique_ptr<ISpooledDocument> TakeSpooledDocument() override {
    if (inDocument_ || jobId_ == 0) return nullptr;
    return std::make_unique<WinspoolSpooledDocument>(std::move(printer_), std::exchange(jobId_, 0), held_);
  }

  bool StartPage() override { return ::StartPagePrinter(printer_.get()) != FALSE || Fail(); }

  bool Write(std::span<const std::uint8_t> bytes, std::size_t& written) override {
    written = 0;
    if (bytes.size() > std::numeric_limits<DWORD>::max()) return Fail(ERROR_INVALID_PARAMETER);
    // An empty block is still one write; it gets a valid pointer all the same.
    static std::uint8_t none = 0;
    void* data = bytes.empty() ? &none : const_cast<std::uint8_t*>(bytes.data());
    DWORD accepted = 0;
    if (::WritePrinter(printer_.get(), data, static_cast<DWORD>(bytes.size()), &accepted) == FALSE) return Fail();
    written = accepted;
    return true;
  }

  bool EndPage() override { return ::EndPagePrinter(printer_.get()) != FALSE || Fail(); }

  bool EndDocument() override {
    // A document that did not end stays marked, so that it is aborted.
    if (::EndDocPrinter(printer_.get()) == FALSE) return Fail();
    inDocument_ = false;
    return true;
  }

  std::string LastErrorText() const override { return lastError_; }

 private:
  bool Fail(DWORD code = ::GetLastError()) {
    lastError_ = Win32ErrorText(code);
    return false;
  }

  UniquePrinter printer_;
  DWORD jobId_ = 0;
  bool inDocument_ = false;
  bool hold_ = false;
  bool held_ = false;
  std::string lastError_;
};

class WinspoolSpooler final : public ISpooler {
 public:
  std::unique_ptr<IPrinterConnection> Open(const std::string& printerName, std::string& errorText) override {
    // An empty name would open the print server itself, which takes no documents.
    if (printerName.empty()) {
      errorText = Win32ErrorText(ERROR_INVALID_PRINTER_NAME);
      return nullptr;
    }
    UniquePrinter printer = OpenByName(printerName);
    if (!printer) {
      errorText = Win32ErrorText(::GetLastError());
      return nullptr;
    }
    return std::make_unique<WinspoolConnection>(std::move(printer));
  }

  std::vector<std::string> InstalledPrinters() override {
    constexpr DWORD kFlags = PRINTER_ENUM_LOCAL | PRINTER_ENUM_CONNECTIONS;
    std::vector<BYTE> buffer;
    DWORD count = 0;
    // Size first, then the list; a printer added in between asks for more room.
    for (;;) {
      DWORD needed = 0;
      if (::EnumPrintersA(kFlags, nullptr, 4, buffer.data(), static_cast<DWORD>(buffer.size()), &needed, &count)) {
        break;
      }
      if (::GetLastError() != ERROR_INSUFFICIENT_BUFFER) return {};
      buffer.resize(needed);
    }
    std::vector<std::string> printers;
    const auto* info = reinterpret_cast<const PRINTER_INFO_4A*>(buffer.data());
    for (DWORD i = 0; i < count; ++i) {
      if (info[i].pPrinterName != nullptr) printers.emplace_back(info[i].pPrinterName);
    }
    return printers;
  }

  std::optional<std::string> DefaultPrinter() override {
    std::string name;
    for (;;) {
      DWORD size = static_cast<DWORD>(name.size());
      if (::GetDefaultPrinterA(name.empty() ? nullptr : name.data(), &size)) {
        name.resize(name.find('\0') == std::string::npos ? name.size() : name.find('\0'));
        if (name.empty()) return std::nullopt;
        return name;
      }
      if (::GetLastError() != ERROR_INSUFFICIENT_BUFFER) return std::nullopt;  // no default printer
      name.assign(size, '\0');
    }
  }
};

}  // namespace

ISpooler& OperatingSystemSpooler() {
  static WinspoolSpooler spooler;
  return spooler;
}

}  // namespace pavix::platform
