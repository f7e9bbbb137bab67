// The spooler on Windows: winspool through its wide functions, so a printer
// named in Chinese is found on a Windows of any code page.
#include <windows.h>
#include <winspool.h>

#include <iterator>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "Spooler.h"
#include "SystemWide.h"
#include "Win32ErrorText.h"
#include "WinspoolJobStatus.h"
#include "WinspoolPrinterState.h"

namespace pavix::platform {

namespace {

struct PrinterCloser {
  void operator()(HANDLE printer) const { ::ClosePrinter(printer); }
};

using UniquePrinter = std::unique_ptr<void, PrinterCloser>;

UniquePrinter OpenByName(const std::string& printerName) {
  std::wstring name = WideFromSystem(printerName);
  HANDLE printer = nullptr;
  if (::OpenPrinterW(name.data(), &printer, nullptr) == FALSE) return nullptr;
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

// The reading of the answers is shared with every system, where it is tested.
static_assert(winspool::kJobPaused == JOB_STATUS_PAUSED && winspool::kJobError == JOB_STATUS_ERROR &&
              winspool::kJobDeleting == JOB_STATUS_DELETING && winspool::kJobSpooling == JOB_STATUS_SPOOLING &&
              winspool::kJobPrinting == JOB_STATUS_PRINTING && winspool::kJobOffline == JOB_STATUS_OFFLINE &&
              winspool::kJobPaperOut == JOB_STATUS_PAPEROUT && winspool::kJobPrinted == JOB_STATUS_PRINTED &&
              winspool::kJobDeleted == JOB_STATUS_DELETED && winspool::kJobBlockedDevq == JOB_STATUS_BLOCKED_DEVQ &&
              winspool::kJobUserIntervention == JOB_STATUS_USER_INTERVENTION &&
              winspool::kJobRestart == JOB_STATUS_RESTART && winspool::kJobComplete == JOB_STATUS_COMPLETE);
static_assert(winspool::kPrinterPaused == PRINTER_STATUS_PAUSED && winspool::kPrinterError == PRINTER_STATUS_ERROR &&
              winspool::kPrinterPaperJam == PRINTER_STATUS_PAPER_JAM &&
              winspool::kPrinterPaperOut == PRINTER_STATUS_PAPER_OUT &&
              winspool::kPrinterPaperProblem == PRINTER_STATUS_PAPER_PROBLEM &&
              winspool::kPrinterOffline == PRINTER_STATUS_OFFLINE &&
              winspool::kPrinterNotAvailable == PRINTER_STATUS_NOT_AVAILABLE &&
              winspool::kPrinterNoToner == PRINTER_STATUS_NO_TONER &&
              winspool::kPrinterUserIntervention == PRINTER_STATUS_USER_INTERVENTION &&
              winspool::kPrinterDoorOpen == PRINTER_STATUS_DOOR_OPEN &&
              winspool::kPrinterServerUnknown == PRINTER_STATUS_SERVER_UNKNOWN &&
              winspool::kPrinterAttributeWorkOffline == PRINTER_ATTRIBUTE_WORK_OFFLINE);

struct ChangeCloser {
  void operator()(HANDLE change) const { ::FindClosePrinterChangeNotification(change); }
};

struct NotifyInfoFree {
  void operator()(PRINTER_NOTIFY_INFO* info) const { ::FreePrinterNotifyInfo(info); }
};

// The spooler's word on every change of the printer's jobs, so that a job
// printed or deleted between two looks is not missed. It has a printer
// handle of its own, apart from the one that writes the document.
class JobNotifications {
 public:
  using UniqueChange = std::unique_ptr<void, ChangeCloser>;

  JobNotifications(UniquePrinter printer, UniqueChange change)
      : printer_(std::move(printer)), change_(std::move(change)) {}

  // nullptr where the spooler does not notify; the document is then only looked at.
  static std::unique_ptr<JobNotifications> Open(const std::string& printerName) {
    UniquePrinter printer = OpenByName(printerName);
    if (!printer) return nullptr;
    WORD fields[] = {JOB_NOTIFY_FIELD_STATUS, JOB_NOTIFY_FIELD_BYTES_PRINTED, JOB_NOTIFY_FIELD_PAGES_PRINTED};
    PRINTER_NOTIFY_OPTIONS_TYPE type{};
    type.Type = JOB_NOTIFY_TYPE;
    type.Count = static_cast<DWORD>(std::size(fields));
    type.pFields = fields;
    PRINTER_NOTIFY_OPTIONS options{};
    options.Version = 2;
    options.Count = 1;
    options.pTypes = &type;
    HANDLE change = ::FindFirstPrinterChangeNotification(printer.get(), PRINTER_CHANGE_DELETE_JOB, 0, &options);
    if (change == nullptr || change == INVALID_HANDLE_VALUE) return nullptr;
    return std::make_unique<JobNotifications>(std::move(printer), UniqueChange(change));
  }

  // Hands what arrived since the last call to `job`, without waiting. False
  // once the spooler stopped telling.
  bool Drain(WinspoolJobStatus& job) {
    bool refresh = false;
    // A busy printer keeps signalling; what comes after these rounds waits for the next look.
    for (int round = 0; round < 4; ++round) {
      if (!refresh && ::WaitForSingleObject(change_.get(), 0) != WAIT_OBJECT_0) return true;
      DWORD changed = 0;
      PRINTER_NOTIFY_OPTIONS again{};
      again.Version = 2;
      again.Flags = PRINTER_NOTIFY_OPTIONS_REFRESH;
      PRINTER_NOTIFY_INFO* raw = nullptr;
      if (::FindNextPrinterChangeNotification(change_.get(), &changed, refresh ? &again : nullptr,
                                              reinterpret_cast<void**>(&raw)) == FALSE) {
        return false;
      }
      const std::unique_ptr<PRINTER_NOTIFY_INFO, NotifyInfoFree> info(raw);
      if (!info) continue;
      Feed(*info, job);
      // Some changes were lost: ask for the whole picture once more.
      refresh = (info->Flags & PRINTER_NOTIFY_INFO_DISCARDED) != 0;
    }
    return true;
  }

 private:
  static void Feed(const PRINTER_NOTIFY_INFO& info, WinspoolJobStatus& job) {
    const PRINTER_NOTIFY_INFO_DATA* data = info.aData;
    for (DWORD i = 0; i < info.Count; ++i) {
      if (data[i].Type != JOB_NOTIFY_TYPE) continue;
      const DWORD value = data[i].NotifyData.adwData[0];
      switch (data[i].Field) {
        case JOB_NOTIFY_FIELD_STATUS: job.NotedStatus(data[i].Id, value); break;
        case JOB_NOTIFY_FIELD_BYTES_PRINTED: job.NotedBytesPrinted(data[i].Id, value); break;
        case JOB_NOTIFY_FIELD_PAGES_PRINTED: job.NotedPagesPrinted(data[i].Id, value); break;
        default: break;
      }
    }
  }

  // The change handle is closed before its printer.
  UniquePrinter printer_;
  UniqueChange change_;
};

// The first job of the printer's queue, to tell a job ahead that was printed
// from one that was deleted.
std::optional<WinspoolLook::QueueHead> QueueHead(HANDLE printer) {
  DWORD returned = 0;
  const std::vector<BYTE> answer = Ask([&](BYTE* buffer, DWORD size, DWORD* needed) {
    return ::EnumJobsW(printer, 0, 1, 1, buffer, size, needed, &returned);
  });
  if (answer.empty() || returned == 0) return std::nullopt;
  const auto& job = *reinterpret_cast<const JOB_INFO_1W*>(answer.data());
  return WinspoolLook::QueueHead{job.JobId, job.Status};
}

// A document the spooler took, followed by its job id.
class WinspoolSpooledDocument final : public ISpooledDocument {
 public:
  WinspoolSpooledDocument(UniquePrinter printer, std::unique_ptr<JobNotifications> notifications, DWORD jobId,
                          bool held)
      : printer_(std::move(printer)), notifications_(std::move(notifications)), jobId_(jobId), job_(jobId, held) {}

  DocumentStatus Status() override {
    if (notifications_ && !notifications_->Drain(job_)) notifications_.reset();
    WinspoolLook look;
    const std::vector<BYTE> jobAnswer = Ask([this](BYTE* buffer, DWORD size, DWORD* needed) {
      return ::GetJobW(printer_.get(), jobId_, 2, buffer, size, needed);
    });
    if (!jobAnswer.empty()) {
      const auto& job = *reinterpret_cast<const JOB_INFO_2W*>(jobAnswer.data());
      look.job =
          WinspoolLook::Job{job.Status, job.Position, job.PagesPrinted, job.pStatus ? SystemFromWide(job.pStatus) : ""};
    } else {
      // Windows says "invalid parameter" for a job it knows no more; Wine,
      // which hands a document on as it ends, "invalid handle".
      look.jobFailure = Win32ErrorText(::GetLastError());
    }
    const std::vector<BYTE> printerAnswer = Ask([this](BYTE* buffer, DWORD size, DWORD* needed) {
      return ::GetPrinterW(printer_.get(), 2, buffer, size, needed);
    });
    if (!printerAnswer.empty()) {
      const auto& printer = *reinterpret_cast<const PRINTER_INFO_2W*>(printerAnswer.data());
      look.printer = WinspoolLook::Printer{printer.Status, printer.Attributes};
    }
    if (look.job && look.job->position != 1) look.head = QueueHead(printer_.get());
    return job_.Look(look);
  }

  void Release() override {
    if (!job_.Held()) return;
    const DWORD error = ::SetJobW(printer_.get(), jobId_, 0, nullptr, JOB_CONTROL_RESUME) ? 0 : ::GetLastError();
    // A spooler that only pretends to pause has passed the job on already.
    if (error != 0 && Status().state != DocumentStatus::State::Delivered) {
      throw SpoolerError(SpoolerError::Step::Release, Win32ErrorText(error));
    }
    job_.Released();
  }

  void Withdraw() override {
    // A copy printed, or handed whole to the printer's port, is on its way
    // to paper: deleting it now would only hide that.
    const DocumentStatus before = Status();
    if (!job_.MayWithdraw()) {
      throw SpoolerError(SpoolerError::Step::Withdraw,
                         before.detail.empty() ? Win32ErrorText(ERROR_INVALID_OPERATION) : before.detail);
    }
    if (::SetJobW(printer_.get(), jobId_, 0, nullptr, JOB_CONTROL_DELETE) == FALSE) {
      throw SpoolerError(SpoolerError::Step::Withdraw, Win32ErrorText(::GetLastError()));
    }
    job_.Withdrawn();
  }

 private:
  UniquePrinter printer_;
  std::unique_ptr<JobNotifications> notifications_;
  DWORD jobId_;
  WinspoolJobStatus job_;
};

[[noreturn]] void Fail(SpoolerError::Step step, DWORD code = ::GetLastError()) {
  throw SpoolerError(step, Win32ErrorText(code));
}

// One document between StartDocPrinter and EndDocPrinter, on one page as a
// raw document needs. Destroying it before it ended aborts it: without that
// the spooler would keep the half document, and could print it.
class WinspoolDocument {
 public:
  WinspoolDocument(UniquePrinter printer, std::string printerName)
      : printer_(std::move(printer)), printerName_(std::move(printerName)) {}
  ~WinspoolDocument() {
    if (inDocument_) ::AbortPrinter(printer_.get());
  }
  WinspoolDocument(const WinspoolDocument&) = delete;
  WinspoolDocument& operator=(const WinspoolDocument&) = delete;

  void Start(const std::string& documentName, const std::string& dataType, bool hold) {
    // DOC_INFO_1W takes mutable strings although the spooler only reads them.
    std::wstring name = WideFromSystem(documentName);
    std::wstring type = WideFromSystem(dataType);
    DOC_INFO_1W info{name.data(), nullptr, type.data()};
    // Listening before the job exists, so that none of its changes is missed.
    notifications_ = JobNotifications::Open(printerName_);
    jobId_ = ::StartDocPrinterW(printer_.get(), 1, reinterpret_cast<BYTE*>(&info));
    if (jobId_ == 0) Fail(SpoolerError::Step::StartDocument);
    inDocument_ = true;
    // Paused, the job waits in the queue once it is complete; a spooler
    // that cannot pause it prints it as soon as it ends.
    held_ = hold && ::SetJobW(printer_.get(), jobId_, 0, nullptr, JOB_CONTROL_PAUSE) != FALSE;
    if (::StartPagePrinter(printer_.get()) == FALSE) Fail(SpoolerError::Step::StartPage);
  }

  void Write(std::span<const std::uint8_t> bytes) {
    if (bytes.size() > std::numeric_limits<DWORD>::max()) Fail(SpoolerError::Step::Write, ERROR_INVALID_PARAMETER);
    // An empty block is still one write; it gets a valid pointer all the same.
    static std::uint8_t none = 0;
    void* data = bytes.empty() ? &none : const_cast<std::uint8_t*>(bytes.data());
    DWORD accepted = 0;
    if (::WritePrinter(printer_.get(), data, static_cast<DWORD>(bytes.size()), &accepted) == FALSE) {
      Fail(SpoolerError::Step::Write);
    }
    if (accepted != bytes.size()) throw SpoolerError::ShortWrite(accepted, bytes.size());
  }

  // The handle goes with the document: some spoolers know a job only by
  // the handle that made it.
  std::unique_ptr<ISpooledDocument> End() {
    if (::EndPagePrinter(printer_.get()) == FALSE) Fail(SpoolerError::Step::EndPage);
    // A document that did not end stays marked, so that it is aborted.
    if (::EndDocPrinter(printer_.get()) == FALSE) Fail(SpoolerError::Step::EndDocument);
    inDocument_ = false;
    return std::make_unique<WinspoolSpooledDocument>(std::move(printer_), std::move(notifications_), jobId_, held_);
  }

 private:
  UniquePrinter printer_;
  std::string printerName_;
  std::unique_ptr<JobNotifications> notifications_;
  DWORD jobId_ = 0;
  bool inDocument_ = false;
  bool held_ = false;
};

class WinspoolSpooler final : public ISpooler {
 public:
  std::unique_ptr<ISpooledDocument> Submit(const std::string& printerName, const RawDocument& document) override {
    // An empty name would open the print server itself, which takes no documents.
    if (printerName.empty()) Fail(SpoolerError::Step::Open, ERROR_INVALID_PRINTER_NAME);
    UniquePrinter printer = OpenByName(printerName);
    if (!printer) Fail(SpoolerError::Step::Open);
    WinspoolDocument spooled(std::move(printer), printerName);
    spooled.Start(document.name, document.dataType, document.hold);
    for (const std::vector<std::uint8_t>& block : document.blocks) spooled.Write(block);
    return spooled.End();
  }

  std::vector<std::string> InstalledPrinters() override {
    constexpr DWORD kFlags = PRINTER_ENUM_LOCAL | PRINTER_ENUM_CONNECTIONS;
    std::vector<BYTE> buffer;
    DWORD count = 0;
    // Size first, then the list; a printer added in between asks for more room.
    for (;;) {
      DWORD needed = 0;
      if (::EnumPrintersW(kFlags, nullptr, 4, buffer.data(), static_cast<DWORD>(buffer.size()), &needed, &count)) {
        break;
      }
      if (::GetLastError() != ERROR_INSUFFICIENT_BUFFER) return {};
      buffer.resize(needed);
    }
    std::vector<std::string> printers;
    const auto* info = reinterpret_cast<const PRINTER_INFO_4W*>(buffer.data());
    for (DWORD i = 0; i < count; ++i) {
      if (info[i].pPrinterName != nullptr) printers.push_back(SystemFromWide(info[i].pPrinterName));
    }
    return printers;
  }

  std::optional<std::string> DefaultPrinter() override {
    std::wstring name;
    for (;;) {
      DWORD size = static_cast<DWORD>(name.size());
      if (::GetDefaultPrinterW(name.empty() ? nullptr : name.data(), &size)) {
        name.resize(name.find(L'\0') == std::wstring::npos ? name.size() : name.find(L'\0'));
        if (name.empty()) return std::nullopt;
        return SystemFromWide(name);
      }
      if (::GetLastError() != ERROR_INSUFFICIENT_BUFFER) return std::nullopt;  // no default printer
      name.assign(size, L'\0');
    }
  }

  // GetPrinter level 2 alone; a printer that cannot be opened or asked is
  // one the spooler cannot tell of.
  PrinterState StateOf(const std::string& printerName) override {
    if (printerName.empty()) return PrinterState::Unknown;
    UniquePrinter printer = OpenByName(printerName);
    if (!printer) return PrinterState::Unknown;
    const std::vector<BYTE> answer = Ask([&printer](BYTE* buffer, DWORD size, DWORD* needed) {
      return ::GetPrinterW(printer.get(), 2, buffer, size, needed);
    });
    if (answer.empty()) return PrinterState::Unknown;
    const auto& info = *reinterpret_cast<const PRINTER_INFO_2W*>(answer.data());
    return WinspoolPrinterState({info.Status, info.Attributes});
  }
};

}  // namespace

std::unique_ptr<ISpooler> MakeOperatingSystemSpooler() { return std::make_unique<WinspoolSpooler>(); }

}  // namespace pavix::platform
