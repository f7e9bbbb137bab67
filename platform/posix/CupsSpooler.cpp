// The spooler on POSIX: CUPS. One raw job per document, its data streamed in
// the order written; CUPS_SERVER chooses the scheduler, as for every client.
#include <cups/cups.h>

#include <chrono>
#include <set>
#include <string_view>
#include <utility>

#include "CodePage.h"
#include "Spooler.h"

namespace pavix::platform {

namespace {

std::string LastCupsError() { return Utf8ToSystem(cupsLastErrorString()); }

// A CUPS destination list, freed when it goes out of scope.
class Destinations {
 public:
  Destinations() : count_(cupsGetDests2(CUPS_HTTP_DEFAULT, &dests_)) {}
  ~Destinations() { cupsFreeDests(count_, dests_); }
  Destinations(const Destinations&) = delete;
  Destinations& operator=(const Destinations&) = delete;
  const cups_dest_t* begin() const { return dests_; }
  const cups_dest_t* end() const { return dests_ + count_; }

 private:
  cups_dest_t* dests_ = nullptr;
  int count_ = 0;
};

std::string PrinterUri(const std::string& printer) {
  char uri[HTTP_MAX_URI];
  httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost", 0, "/printers/%s",
                   printer.c_str());
  return uri;
}

// An IPP request about one job of one printer, its answer freed with it.
class JobRequest {
 public:
  JobRequest(ipp_op_t operation, const std::string& printer, int jobId) : request_(ippNewRequest(operation)) {
    ippAddString(request_, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, PrinterUri(printer).c_str());
    if (jobId != 0) ippAddInteger(request_, IPP_TAG_OPERATION, IPP_TAG_INTEGER, "job-id", jobId);
    ippAddString(request_, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, cupsUser());
  }
  ~JobRequest() {
    ippDelete(request_);
    ippDelete(response_);
  }
  JobRequest(const JobRequest&) = delete;
  JobRequest& operator=(const JobRequest&) = delete;

  void AddKeyword(const char* name, const char* value) {
    ippAddString(request_, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, name, nullptr, value);
  }

  void Ask(std::initializer_list<const char*> attributes) {
    const std::vector<const char*> names(attributes);
    ippAddStrings(request_, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", static_cast<int>(names.size()),
                  nullptr, names.data());
  }

  // The answer, or nullptr when the scheduler refused or could not be asked.
  ipp_t* Send(http_t* http) {
    response_ = cupsDoRequest(http, request_, "/");
    request_ = nullptr;  // cupsDoRequest frees it
    if (response_ == nullptr || ippGetStatusCode(response_) > IPP_STATUS_OK_CONFLICTING) return nullptr;
    return response_;
  }

 private:
  ipp_t* request_;
  ipp_t* response_ = nullptr;
};

int IntegerAttribute(ipp_t* response, const char* name, int fallback) {
  ipp_attribute_t* attribute = ippFindAttribute(response, name, IPP_TAG_ZERO);
  return attribute != nullptr ? ippGetInteger(attribute, 0) : fallback;
}

// The printer's own reasons, most telling first; "none" and mere reports
// and warnings (but for offline) say nothing is wrong.
DocumentStatus::Problem ProblemOf(ipp_t* printer) {
  ipp_attribute_t* reasons = ippFindAttribute(printer, "printer-state-reasons", IPP_TAG_KEYWORD);
  DocumentStatus::Problem problem = DocumentStatus::Problem::None;
  for (int i = 0; reasons != nullptr && i < ippGetCount(reasons); ++i) {
    const std::string_view reason = ippGetString(reasons, i, nullptr);
    if (reason.starts_with("offline") || reason.starts_with("shutdown") || reason.starts_with("timed-out")) {
      return DocumentStatus::Problem::Offline;
    }
    if (reason.starts_with("media-empty") || reason.starts_with("media-needed")) {
      problem = DocumentStatus::Problem::OutOfPaper;
    } else if (reason.starts_with("paused") && problem == DocumentStatus::Problem::None) {
      problem = DocumentStatus::Problem::Paused;
    } else if (reason.ends_with("-error") && problem == DocumentStatus::Problem::None) {
      problem = DocumentStatus::Problem::Error;
    }
  }
  return problem;
}

bool HasReason(ipp_t* printer, std::string_view wanted) {
  ipp_attribute_t* reasons = ippFindAttribute(printer, "printer-state-reasons", IPP_TAG_KEYWORD);
  for (int i = 0; reasons != nullptr && i < ippGetCount(reasons); ++i) {
    if (wanted == ippGetString(reasons, i, nullptr)) return true;
  }
  return false;
}

// The queue's state and the printer's reasons, most telling first. A queue
// that is stopped without another reason was paused (cupsdisable). A backend
// dialling the printer counts as offline: the watch takes a state only once
// it lasts, so the moment of dialling at each job is not reported.
PrinterState PrinterStateOf(ipp_t* printer) {
  ipp_attribute_t* reasons = ippFindAttribute(printer, "printer-state-reasons", IPP_TAG_KEYWORD);
  PrinterState state = PrinterState::Ready;
  const auto rank = [](PrinterState s) {
    switch (s) {
      case PrinterState::Offline: return 5;
      case PrinterState::OutOfPaper: return 4;
      case PrinterState::DoorOpen: return 3;
      case PrinterState::Error: return 2;
      case PrinterState::Paused: return 1;
      default: return 0;
    }
  };
  for (int i = 0; reasons != nullptr && i < ippGetCount(reasons); ++i) {
    const std::string_view reason = ippGetString(reasons, i, nullptr);
    // "-report" and "-warning" reasons are the printer's news, not trouble.
    if (reason.ends_with("-report") && !reason.starts_with("offline")) continue;
    if (reason.ends_with("-warning")) continue;
    PrinterState found = PrinterState::Ready;
    if (reason.starts_with("offline") || reason.starts_with("shutdown") || reason.starts_with("timed-out") ||
        reason.starts_with("connecting-to-device")) {
      found = PrinterState::Offline;
    } else if (reason.starts_with("media-empty") || reason.starts_with("media-needed")) {
      found = PrinterState::OutOfPaper;
    } else if (reason.starts_with("door-open") || reason.starts_with("cover-open") ||
               reason.starts_with("interlock-open")) {
      found = PrinterState::DoorOpen;
    } else if (reason.starts_with("paused")) {
      found = PrinterState::Paused;
    } else if (reason.ends_with("-error") || reason.starts_with("media-jam")) {
      found = PrinterState::Error;
    }
    if (rank(found) > rank(state)) state = found;
  }
  const int queueState = IntegerAttribute(printer, "printer-state", IPP_PSTATE_IDLE);
  if (state == PrinterState::Ready && queueState == IPP_PSTATE_STOPPED) state = PrinterState::Paused;
  // A network backend that cannot reach the printer retries and clears its
  // reasons between tries; only its message tells (in English: a scheduler
  // in another language is read by its reasons alone).
  if (state == PrinterState::Ready && queueState == IPP_PSTATE_PROCESSING) {
    const char* message = ippGetString(ippFindAttribute(printer, "printer-state-message", IPP_TAG_TEXT), 0, nullptr);
    for (const char* unreachable :
         {"The printer may not exist or is unavailable at this time.", "The printer is unreachable at this time.",
          "The printer is not responding.", "The printer is in use.", "Connecting to printer."}) {
      if (message != nullptr && std::string_view(message) == unreachable) return PrinterState::Offline;
    }
  }
  return state;
}

// A raw job that CUPS has taken whole. It is asked after over the calling
// thread's own connection to the scheduler, which libcups keeps open, so that
// many jobs followed at once hold no connection each. Only the thread that
// follows it asks.
class CupsSpooledDocument final : public ISpooledDocument {
 public:
  CupsSpooledDocument(std::string printer, int jobId, bool held)
      : printer_(std::move(printer)), jobId_(jobId), held_(held) {}

  DocumentStatus Status() override {
    DocumentStatus status;
    // An unanswered look says nothing new: the job made no progress by it.
    status.progressMark = lastMark_;
    JobRequest job(IPP_OP_GET_JOB_ATTRIBUTES, printer_, jobId_);
    job.Ask({"job-state", "job-impressions-completed", "job-media-sheets-completed"});
    ipp_t* jobAnswer = job.Send(http_);
    if (jobAnswer == nullptr) {
      // The scheduler went away or forgot the job: nothing moves until it is back.
      status.detail = LastCupsError();
      return status;
    }
    const int jobState = IntegerAttribute(jobAnswer, "job-state", IPP_JSTATE_PENDING);
    JobRequest printer(IPP_OP_GET_PRINTER_ATTRIBUTES, printer_, 0);
    printer.Ask({"printer-state", "printer-state-reasons", "printer-state-message", "queued-job-count"});
    ipp_t* printerAnswer = printer.Send(http_);
    if (printerAnswer != nullptr) {
      status.problem = ProblemOf(printerAnswer);
      if (const char* message =
              ippGetString(ippFindAttribute(printerAnswer, "printer-state-message", IPP_TAG_TEXT), 0, nullptr)) {
        status.detail = Utf8ToSystem(message);
      }
      if (status.problem == DocumentStatus::Problem::None &&
          IntegerAttribute(printerAnswer, "printer-state", IPP_PSTATE_IDLE) == IPP_PSTATE_STOPPED) {
        status.problem = DocumentStatus::Problem::Paused;
      }
    }
    if (jobState == IPP_JSTATE_PENDING) {
      FollowJobsAhead(printerAnswer != nullptr ? IntegerAttribute(printerAnswer, "queued-job-count", -1) : -1);
    }
    status.sending = jobState == IPP_JSTATE_PROCESSING && IsSending(jobAnswer, printerAnswer, status.detail);
    switch (jobState) {
      case IPP_JSTATE_COMPLETED:
        status.state = DocumentStatus::State::Delivered;
        status.problem = DocumentStatus::Problem::None;
        break;
      case IPP_JSTATE_CANCELED:
      case IPP_JSTATE_ABORTED:
        // Ended for good, by us, by someone at the queue or by the scheduler.
        status.state = DocumentStatus::State::Discarded;
        status.problem =
            jobState == IPP_JSTATE_CANCELED ? DocumentStatus::Problem::Cancelled : DocumentStatus::Problem::Error;
        break;
      case IPP_JSTATE_HELD:
        status.state = DocumentStatus::State::Stopped;
        status.problem = DocumentStatus::Problem::Paused;
        break;
      case IPP_JSTATE_STOPPED:
        status.state = DocumentStatus::State::Stopped;
        if (status.problem == DocumentStatus::Problem::None) status.problem = DocumentStatus::Problem::Error;
        break;
      default:
        // Pending or being sent: a stopped queue or a printer that reports
        // itself offline, without paper or broken will not take it.
        if (status.problem != DocumentStatus::Problem::None) {
          status.state = DocumentStatus::State::Stopped;
        } else if (printerAnswer != nullptr && HasReason(printerAnswer, "connecting-to-device")) {
          // Still waiting: a printer being dialled may answer yet. If it
          // never does, this is why.
          status.problem = DocumentStatus::Problem::Offline;
        }
        break;
    }
    // The job's own advance: its bytes reaching the printer, its pages, and
    // jobs ahead of it delivered. Not its move from pending to processing,
    // which a job ahead being withdrawn also brings.
    status.progressMark = std::to_string(status.sending) + "/" + (status.sending ? status.detail : "") + "/" +
                          std::to_string(IntegerAttribute(jobAnswer, "job-impressions-completed", 0)) + "/" +
                          std::to_string(IntegerAttribute(jobAnswer, "job-media-sheets-completed", 0)) + "/" +
                          std::to_string(deliveredAhead_) + "/" +
                          std::to_string(status.state == DocumentStatus::State::Stopped);
    lastMark_ = status.progressMark;
    return status;
  }

  void Release() override {
    if (!held_) return;
    JobRequest release(IPP_OP_RELEASE_JOB, printer_, jobId_);
    if (release.Send(http_) == nullptr) throw SpoolerError(SpoolerError::Step::Release, LastCupsError());
    held_ = false;
  }

  void Withdraw() override {
    if (cupsCancelJob2(http_, printer_.c_str(), jobId_, 0) > IPP_STATUS_OK_CONFLICTING) {
      throw SpoolerError(SpoolerError::Step::Withdraw, LastCupsError());
    }
  }

 private:
  // Whether the printer was reached and is being sent this job's bytes:
  // the backend's word for waiting on a printer that has the data, the page
  // the scheduler counts once the data went out, or the backend's own
  // messages once it connected. Its other messages ("Connecting to
  // printer.", "The printer is not responding.") mean it has not got there;
  // so does everything a scheduler in another language says, but for the
  // word and the page count.
  static bool IsSending(ipp_t* job, ipp_t* printer, const std::string& message) {
    if (IntegerAttribute(job, "job-impressions-completed", 0) > 0) return true;
    if (printer == nullptr) return false;
    if (HasReason(printer, "cups-waiting-for-job-completed")) return true;
    for (const char* sending : {"Connected to printer.", "Copying print data.", "Sending data to printer.",
                                "Waiting for printer to finish.", "Print file sent."}) {
      if (message == sending) return true;
    }
    return false;
  }

  // Counts the jobs ahead of this one (those CUPS numbered before it) that
  // left the queue printed; one cancelled or withdrawn ahead is no progress.
  // The queue is listed only when it got shorter, or a while after the last
  // listing (a job may join as another leaves), so that a burst of jobs
  // waiting for each other does not keep the scheduler busy answering.
  void FollowJobsAhead(int queued) {
    const auto now = std::chrono::steady_clock::now();
    if (queued >= 0 && queued >= queuedBefore_ && now - listedAt_ < kListAtLeastEvery) {
      queuedBefore_ = queued;
      return;
    }
    queuedBefore_ = queued;
    listedAt_ = now;
    JobRequest jobs(IPP_OP_GET_JOBS, printer_, 0);
    jobs.AddKeyword("which-jobs", "not-completed");
    jobs.Ask({"job-id"});
    ipp_t* answer = jobs.Send(http_);
    if (answer == nullptr) return;
    std::set<int> ahead;
    for (ipp_attribute_t* id = ippFindAttribute(answer, "job-id", IPP_TAG_INTEGER); id != nullptr;
         id = ippFindNextAttribute(answer, "job-id", IPP_TAG_INTEGER)) {
      if (ippGetInteger(id, 0) < jobId_) ahead.insert(ippGetInteger(id, 0));
    }
    for (const int id : ahead_) {
      if (ahead.contains(id)) continue;
      JobRequest left(IPP_OP_GET_JOB_ATTRIBUTES, printer_, id);
      left.Ask({"job-state"});
      if (ipp_t* state = left.Send(http_);
          state != nullptr && IntegerAttribute(state, "job-state", 0) == IPP_JSTATE_COMPLETED) {
        ++deliveredAhead_;
      }
    }
    ahead_ = std::move(ahead);
  }

  http_t* const http_ = CUPS_HTTP_DEFAULT;
  std::string printer_;
  int jobId_;
  bool held_;
  std::string lastMark_;
  static constexpr std::chrono::seconds kListAtLeastEvery{1};

  std::set<int> ahead_;
  int deliveredAhead_ = 0;
  int queuedBefore_ = -1;
  std::chrono::steady_clock::time_point listedAt_{};
};

// One job being created and uploaded over a connection of its own.
// Destroying it before it finished cancels the job, so a failure never
// leaves a half document queued.
class CupsUpload {
 public:
  CupsUpload(http_t* http, std::string printer) : http_(http), printer_(std::move(printer)) {}
  ~CupsUpload() {
    if (jobId_ != 0) {
      // Dropping the connection ends the unfinished upload; the job itself is
      // cancelled over a fresh connection, so no half document prints.
      httpClose(http_);
      http_ = nullptr;
      cupsCancelJob2(CUPS_HTTP_DEFAULT, printer_.c_str(), jobId_, 0);
    }
    if (http_ != nullptr) httpClose(http_);
  }
  CupsUpload(const CupsUpload&) = delete;
  CupsUpload& operator=(const CupsUpload&) = delete;

  void Start(const std::string& documentName, const std::string& dataType, bool hold) {
    const std::string title = SystemToUtf8(documentName);
    cups_option_t* options = nullptr;
    const int optionCount = hold ? cupsAddOption("job-hold-until", "indefinite", 0, &options) : 0;
    jobId_ = cupsCreateJob(http_, printer_.c_str(), title.c_str(), optionCount, options);
    cupsFreeOptions(optionCount, options);
    if (jobId_ == 0) Fail(SpoolerError::Step::StartDocument);
    const char* format = dataType == "RAW" ? CUPS_FORMAT_RAW : dataType.c_str();
    if (cupsStartDocument(http_, printer_.c_str(), jobId_, title.c_str(), format, 1) != HTTP_STATUS_CONTINUE) {
      Fail(SpoolerError::Step::StartDocument);
    }
  }

  void Write(std::span<const std::uint8_t> bytes) {
    // An empty write would end the chunked upload early; it has nothing to send anyway.
    if (bytes.empty()) return;
    if (cupsWriteRequestData(http_, reinterpret_cast<const char*>(bytes.data()), bytes.size()) !=
        HTTP_STATUS_CONTINUE) {
      Fail(SpoolerError::Step::Write);
    }
  }

  // The job's id, now CUPS has the whole document.
  int Finish() {
    if (cupsFinishDocument(http_, printer_.c_str()) > IPP_STATUS_OK_CONFLICTING) Fail(SpoolerError::Step::EndDocument);
    return std::exchange(jobId_, 0);
  }

 private:
  [[noreturn]] static void Fail(SpoolerError::Step step) { throw SpoolerError(step, LastCupsError()); }

  http_t* http_;
  std::string printer_;
  int jobId_ = 0;  // set from job creation until the document is finished
};

class CupsSpooler final : public ISpooler {
 public:
  std::unique_ptr<ISpooledDocument> Submit(const std::string& printerName, const RawDocument& document) override {
    const std::string name = SystemToUtf8(printerName);
    // The destination's name as CUPS spells it (UTF-8).
    std::string canonical;
    for (const cups_dest_t& dest : Destinations()) {
      if (dest.instance == nullptr && strcasecmp(dest.name, name.c_str()) == 0) canonical = dest.name;
    }
    if (canonical.empty()) throw SpoolerError(SpoolerError::Step::Open, "no such printer");
    http_t* http = httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1, 30000, nullptr);
    if (http == nullptr) throw SpoolerError(SpoolerError::Step::Open, LastCupsError());
    CupsUpload upload(http, canonical);
    upload.Start(document.name, document.dataType, document.hold);
    for (const std::vector<std::uint8_t>& block : document.blocks) upload.Write(block);
    const int jobId = upload.Finish();
    return std::make_unique<CupsSpooledDocument>(canonical, jobId, document.hold);
  }

  std::vector<std::string> InstalledPrinters() override {
    std::vector<std::string> printers;
    for (const cups_dest_t& dest : Destinations()) {
      if (dest.instance == nullptr) printers.push_back(Utf8ToSystem(dest.name));
    }
    return printers;
  }

  std::optional<std::string> DefaultPrinter() override {
    for (const cups_dest_t& dest : Destinations()) {
      if (dest.is_default && dest.instance == nullptr) return Utf8ToSystem(dest.name);
    }
    return std::nullopt;
  }

  // One Get-Printer-Attributes over the calling thread's own connection,
  // which libcups keeps open between the watch's looks.
  PrinterState StateOf(const std::string& printerName) override {
    JobRequest printer(IPP_OP_GET_PRINTER_ATTRIBUTES, SystemToUtf8(printerName), 0);
    printer.Ask({"printer-state", "printer-state-reasons", "printer-state-message"});
    ipp_t* answer = printer.Send(CUPS_HTTP_DEFAULT);
    return answer != nullptr ? PrinterStateOf(answer) : PrinterState::Unknown;
  }
};

}  // namespace

std::unique_ptr<ISpooler> MakeOperatingSystemSpooler() { return std::make_unique<CupsSpooler>(); }

}  // namespace pavix::platform
