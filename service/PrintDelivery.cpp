#include "PrintDelivery.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <thread>

#include "RawDocument.h"
#include "SettingsVocabulary.h"
#include "uCommon.h"
#include "uTexts.h"

namespace pavix {

namespace {

using Clock = std::chrono::steady_clock;
using platform::DocumentStatus;

// Jobs being waited for right now, across all threads: each asks the spooler
// less often when many do, so that a burst does not keep the spooler busy
// answering instead of printing.
std::atomic<int> waitingJobs{0};

class WaitingJob {
 public:
  WaitingJob() { ++waitingJobs; }
  ~WaitingJob() { --waitingJobs; }
  WaitingJob(const WaitingJob&) = delete;
  WaitingJob& operator=(const WaitingJob&) = delete;
};

std::chrono::milliseconds PollInterval(Clock::duration waited, const DeliveryTiming& timing) {
  if (waited >= timing.slowAfter) return timing.slowPoll;
  return std::min(timing.firstPoll * std::max(1, waitingJobs.load()), timing.slowPoll);
}

// False when `stop` came first.
bool SleepUnlessStopped(std::stop_token stop, std::chrono::milliseconds interval) {
  std::mutex mutex;
  std::condition_variable_any never;
  std::unique_lock lock(mutex);
  return !never.wait_for(lock, stop, interval, [] { return false; }) && !stop.stop_requested();
}

std::string_view CauseText(DocumentStatus::Problem problem) {
  switch (problem) {
    case DocumentStatus::Problem::Offline: return texts::kBecauseOffline;
    case DocumentStatus::Problem::Paused: return texts::kBecausePaused;
    case DocumentStatus::Problem::OutOfPaper: return texts::kBecauseOutOfPaper;
    case DocumentStatus::Problem::Error: return texts::kBecauseError;
    case DocumentStatus::Problem::Cancelled: return texts::kBecauseCancelled;
    case DocumentStatus::Problem::None: break;
  }
  return texts::kBecauseNoProgress;
}

// "（打印机离线：the spooler's words）"
std::string Because(std::string_view cause, const std::string& detail) {
  const std::string causeText = texts::ToSystemCodePage(cause);
  return detail.empty() ? texts::FillIn(texts::kBecause, {causeText})
                        : texts::FillIn(texts::kBecauseInWords, {causeText, detail});
}

// "，已打印 2 份（共 3 份）", or nothing when no copy printed.
std::string CopiesPrinted(std::int32_t printed, std::int32_t copies) {
  if (printed <= 0) return "";
  return texts::FillIn(texts::kCopiesPrinted, {std::to_string(printed), std::to_string(copies)});
}

struct WithdrawResult {
  std::int32_t printed = 0;  // copies that had reached the printer after all
  bool leftQueued = false;   // a copy could be neither withdrawn nor found ended
};

WithdrawResult WithdrawFrom(SpooledJob& job, std::size_t first) {
  WithdrawResult result;
  for (std::size_t i = first; i < job.DocumentCount(); ++i) {
    try {
      job.Withdraw(i);
      continue;
    } catch (const platform::SpoolerError&) {
      // Refused because the copy had ended already: printed meanwhile, or
      // cancelled by someone else. Neither is a copy left behind.
    }
    const DocumentStatus::State state = job.StatusOf(i).state;
    if (state == DocumentStatus::State::Delivered) {
      ++result.printed;
    } else if (state != DocumentStatus::State::Discarded) {
      result.leftQueued = true;
    }
  }
  return result;
}

// Copies the spooler took but cannot follow count as printed once queued.
std::int32_t CopiesQueuedUnfollowed(const SpooledJob& job, std::int32_t spooled) {
  return job.Followed() ? 0 : spooled;
}

// How the copy that was not delivered ended, as far as the spooler says.
enum class Ending {
  NotTaken,     // the printer was never reached
  PartlyTaken,  // it was being sent when it stalled: part may be on paper
  Cancelled,    // someone cancelled it in the queue, or the spooler aborted it
};

struct FollowOutcome {
  std::size_t delivered = 0;  // copies the printer has, in order
  Ending ending = Ending::NotTaken;
  std::string because;  // why the rest were not taken, when they were not
};

// Asks after the job's copies until the printer has all of them, a copy is
// discarded, stops for good or makes no progress of its own for the stall
// bound, or `stop` comes. Copies leave the queue in order: the first one not
// yet delivered is the one to ask after.
template <class PollInterval>
FollowOutcome FollowCopies(SpooledJob& job, std::stop_token stop, const DeliveryTiming& timing,
                           PollInterval pollInterval) {
  const auto start = Clock::now();
  auto lastProgress = start;
  // Since when the spooler has said, look after look, that the copy stopped.
  bool stopping = false;
  Clock::time_point stoppedSince;
  std::string lastMark;
  bool sending = false;  // the copy followed was seen going to the printer
  FollowOutcome outcome;
  const auto endAs = [&](std::string because) {
    outcome.ending = sending ? Ending::PartlyTaken : Ending::NotTaken;
    outcome.because = std::move(because);
  };
  while (outcome.delivered < job.DocumentCount()) {
    const DocumentStatus status = job.StatusOf(outcome.delivered);
    const auto now = Clock::now();
    if (status.state == DocumentStatus::State::Delivered) {
      ++outcome.delivered;
      lastProgress = now;
      lastMark.clear();
      sending = false;
      stopping = false;
      continue;
    }
    sending = sending || status.sending;
    if (status.state == DocumentStatus::State::Discarded) {
      outcome.ending = Ending::Cancelled;
      break;
    }
    if (status.progressMark != lastMark) {
      lastMark = status.progressMark;
      lastProgress = now;
    }
    if (status.state != DocumentStatus::State::Stopped) {
      stopping = false;
    } else if (!stopping) {
      stopping = true;
      stoppedSince = now;
    }
    if ((stopping && now - stoppedSince >= timing.stopPersists) || now - lastProgress >= timing.stallBound) {
      endAs(Because(CauseText(status.problem), status.detail));
      break;
    }
    if (!SleepUnlessStopped(stop, pollInterval(now - start))) {
      endAs(Because(texts::kBecauseServiceStopped, ""));
      break;
    }
  }
  return outcome;
}

// The waiter's message for copies that were not all delivered: what the
// spooler said, how many printed, and what became of the rest.
std::string NotDeliveredText(const SpooledJob& job, const FollowOutcome& outcome, const WithdrawResult& withdrawn) {
  const std::int32_t printed = static_cast<std::int32_t>(outcome.delivered) + withdrawn.printed;
  std::string_view sentence;
  switch (outcome.ending) {
    case Ending::Cancelled:
      sentence = withdrawn.leftQueued ? texts::kCancelledRestQueued : texts::kCancelledInQueueResend;
      break;
    case Ending::PartlyTaken:
      sentence = withdrawn.leftQueued ? texts::kPartlyTakenRestQueued : texts::kPartlyTakenRestWithdrawn;
      break;
    case Ending::NotTaken:
      sentence = withdrawn.leftQueued ? texts::kNotTakenStillQueued
                 : printed > 0        ? texts::kNotTakenRestWithdrawn
                                      : texts::kNotTakenWithdrawn;
      break;
  }
  return texts::FillIn(sentence, {job.Printer(), outcome.because, CopiesPrinted(printed, job.Copies())});
}

// The cloud log's line for a job left in the queue that did not print.
std::string NotYetTakenText(const SpooledJob& job, const FollowOutcome& outcome) {
  switch (outcome.ending) {
    case Ending::Cancelled: return texts::FillIn(texts::kCloudCancelledInQueue, {job.Printer()});
    case Ending::PartlyTaken: return texts::FillIn(texts::kCloudPartlyTaken, {job.Printer(), outcome.because});
    case Ending::NotTaken: break;
  }
  return texts::FillIn(texts::kCloudNotTakenYet, {job.Printer(), outcome.because});
}

}  // namespace

SpooledJob SpoolCopies(platform::ISpooler& spooler, std::int32_t copies, const TPrintData& data) {
  SpooledJob job(ReadSetting(settings::kPrinterName, ""), copies);
  // One copy has nothing to wait for; holding it would only cost time.
  const bool hold = copies > 1;
  for (std::int32_t copy = 1; copy <= copies; ++copy) {
    try {
      std::unique_ptr<platform::ISpooledDocument> document = SendRawToPrinter(spooler, data, job.Printer(), hold);
      if (document) job.Add(std::move(document));
    } catch (const PrintError& error) {
      std::string message = error.what();
      if (copies != 1) message += texts::FillIn(texts::kCopyOfCopies, {std::to_string(copy), std::to_string(copies)});
      const WithdrawResult withdrawn = WithdrawFrom(job, 0);
      const std::int32_t printed = withdrawn.printed + CopiesQueuedUnfollowed(job, copy - 1);
      // The copies before were withdrawn: say so only where some were not.
      message += CopiesPrinted(printed, copies);
      if (withdrawn.leftQueued) message += texts::ToSystemCodePage(texts::kEarlierCopiesStillQueued);
      throw PrintError(message);
    }
  }
  if (hold) {
    for (std::size_t i = 0; i < job.DocumentCount(); ++i) {
      try {
        job.Release(i);
      } catch (const platform::SpoolerError& error) {
        FollowOutcome refused;
        refused.because = Because(texts::kBecauseError, error.Words());
        throw PrintError(NotDeliveredText(job, refused, WithdrawFrom(job, 0)));
      }
    }
  }
  return job;
}

void AwaitDelivery(SpooledJob& job, std::stop_token stop, const DeliveryTiming& timing) {
  if (!job.Followed()) return;
  const WaitingJob counted;
  const FollowOutcome outcome =
      FollowCopies(job, stop, timing, [&timing](Clock::duration waited) { return PollInterval(waited, timing); });
  if (outcome.delivered == job.DocumentCount()) return;
  throw NotDeliveredError(NotDeliveredText(job, outcome, WithdrawFrom(job, outcome.delivered)));
}

struct DeliveryWatch::State {
  // Enough for hours of tickets to an unplugged printer; beyond it the
  // newest jobs are not followed (they still print).
  static constexpr std::size_t kMostJobs = 4096;

  State(std::function<void(const std::string&)> report, DeliveryTiming timing)
      : report(std::move(report)), timing(timing) {}

  void Run(std::stop_token stop) {
    for (;;) {
      std::optional<SpooledJob> job;
      {
        std::unique_lock lock(mutex);
        if (!changed.wait(lock, stop, [this] { return !jobs.empty(); })) return;
        job.emplace(std::move(jobs.front()));
        jobs.pop_front();
      }
      FollowOne(*job, stop);
    }
  }

  // Until it is delivered, or found not taken and reported once. Nobody
  // waits for the answer, so asking slowly costs the spooler least.
  void FollowOne(SpooledJob& job, std::stop_token stop) {
    const FollowOutcome outcome = FollowCopies(job, stop, timing, [this](Clock::duration) { return timing.slowPoll; });
    if (outcome.delivered == job.DocumentCount() || stop.stop_requested()) return;
    report(NotYetTakenText(job, outcome));
  }

  std::function<void(const std::string&)> report;
  const DeliveryTiming timing;
  std::mutex mutex;
  std::condition_variable_any changed;
  std::deque<SpooledJob> jobs;
  std::jthread thread;
};

DeliveryWatch::DeliveryWatch(std::function<void(const std::string&)> report, DeliveryTiming timing)
    : state_(std::make_unique<State>(std::move(report), timing)) {
  state_->thread = std::jthread([state = state_.get()](std::stop_token stop) { state->Run(stop); });
}

DeliveryWatch::~DeliveryWatch() {
  state_->thread.request_stop();
  state_->thread.join();
}

void DeliveryWatch::Follow(SpooledJob job) {
  if (!job.Followed()) return;
  {
    std::lock_guard lock(state_->mutex);
    if (state_->jobs.size() >= State::kMostJobs) return;
    state_->jobs.push_back(std::move(job));
  }
  state_->changed.notify_all();
}

}  // namespace pavix
