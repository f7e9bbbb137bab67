/*
 * Drives a WinspoolJobStatus that follows job kOurs through scripted spooler answers and checks
 * the DocumentStatus each Look returns. Looks are built by Queued, Gone and Unreachable, and Apply
 * replays notifications before each look. One object keeps what earlier looks and notes told it,
 * so a job that vanishes reads differently depending on what came before. The first test checks
 * state, problem and sending step by step; the second checks only whether progressMark differs
 * between the first and the last look.
 */
#include "WinspoolJobStatus.h"

#include <gtest/gtest.h>

#include <vector>

// What winspool answered, look by look, recorded as plain values: the reading
// of it is the same on every system.
namespace pavix::platform {
namespace {

using namespace winspool;
using State = DocumentStatus::State;
using Problem = DocumentStatus::Problem;

// Job ids in one queue: only notes and heads carrying kOurs concern the followed job. kAhead is
// the default head when ours is not first, kNextAhead takes the head after it, and kBehind joins
// after ours.
constexpr std::uint32_t kOurs = 7;
constexpr std::uint32_t kAhead = 5;
constexpr std::uint32_t kNextAhead = 6;
constexpr std::uint32_t kBehind = 9;

// One drained notification: which counter changed, for which job, and its new value; Apply routes
// it to the matching Noted* call.
struct Note {
  enum Field { Status, Bytes, Pages } field;
  std::uint32_t jobId;
  std::uint32_t value;
};

enum class Action { None, Release, Withdraw };

// Lists our job with the given status bits, queue position and pages printed. Unless a head is
// given, it is ourselves at position 1 and a waiting kAhead otherwise: Queued(0, 3) has head
// {kAhead, 0}, and Queued(kJobPrinting, 1) has head {kOurs, 0}.
WinspoolLook Queued(std::uint32_t status, std::uint32_t position, std::uint32_t pages = 0,
                    WinspoolLook::Printer printer = {}, std::optional<WinspoolLook::QueueHead> head = std::nullopt) {
  WinspoolLook look;
  look.job = WinspoolLook::Job{status, position, pages, ""};
  look.printer = printer;
  look.head = head ? head : WinspoolLook::QueueHead{position == 1 ? kOurs : kAhead, 0};
  return look;
}

// The printer answers but knows the job no more.
WinspoolLook Gone() {
  WinspoolLook look;
  look.printer = WinspoolLook::Printer{};
  // The printer is present but the job fails. At the very first look, after printing was seen or
  // after a note said printed, this reads Delivered; after plain waiting or a pause it reads
  // Discarded with Problem::Cancelled.
  look.jobFailure = "invalid parameter";
  return look;
}

// With no printer and no job, the scenarios expect Waiting and an unmoved progress mark.
WinspoolLook Unreachable() {
  WinspoolLook look;
  look.jobFailure = "RPC server unavailable";
  return look;
}

// Notes go in list order, so a bytes note and a later deleted status reach the job in that order.
void Apply(WinspoolJobStatus& job, const std::vector<Note>& notes) {
  for (const Note& note : notes) {
    switch (note.field) {
      case Note::Status: job.NotedStatus(note.jobId, note.value); break;
      case Note::Bytes: job.NotedBytesPrinted(note.jobId, note.value); break;
      case Note::Pages: job.NotedPagesPrinted(note.jobId, note.value); break;
    }
  }
}

struct Step {
  std::vector<Note> notes;  // notifications drained before the look
  WinspoolLook look;
  State state;
  Problem problem = Problem::None;
  // Set once the printer has reported bytes or pages of our job; bytes of another job do not
  // count.
  bool sending = false;
  Action action = Action::None;  // done before the notes and the look
  // Compared with MayWithdraw; when false, no withdrawal is made and the job keeps its state.
  bool withdrawn = true;         // for Action::Withdraw: whether it may go ahead
};

// held builds the job as held by us, so a paused status reads as Waiting until Released is called.
struct Scenario {
  const char* name;
  bool held;
  std::vector<Step> steps;
};

TEST(WinspoolJobStatus, ReadsWhatBecameOfTheJob) {
  // Offline is told by a status bit or by an attribute; either one stops our job only while it is
  // first in the queue.
  const WinspoolLook::Printer offline{kPrinterOffline, 0};
  const WinspoolLook::Printer workOffline{0, kPrinterAttributeWorkOffline};
  // The rules these encode include: a job that leaves a printer that still answers is Cancelled
  // unless it was printed, handed whole to the port, last seen printing or never seen before;
  // kJobDeleting reads as Cancelled at once and stays so; a withdrawal wins over printing; a
  // problem bit on one look clears on the next.
  const std::vector<Scenario> scenarios = {
      {"deleted between two looks while it waited",
       false,
       {{{}, Queued(0, 2), State::Waiting}, {{}, Gone(), State::Discarded, Problem::Cancelled}}},
      {"deleted while paused by someone",
       false,
       {{{}, Queued(kJobPaused, 1), State::Stopped, Problem::Paused},
        {{}, Gone(), State::Discarded, Problem::Cancelled}}},
      {"deleted while printing, told by a notification",
       false,
       {{{}, Queued(kJobPrinting, 1), State::Waiting},
        {{{Note::Bytes, kOurs, 512}, {Note::Status, kOurs, kJobPrinting | kJobDeleting | kJobDeleted}},
         Gone(),
         State::Discarded,
         Problem::Cancelled,
         true}}},
      {"marked deleting while the spooler still lists it",
       false,
       {{{}, Queued(kJobDeleting, 2), State::Discarded, Problem::Cancelled},
        {{}, Queued(0, 2), State::Discarded, Problem::Cancelled}}},
      {"deleted before the first look, told by a notification",
       false,
       {{{{Note::Status, kOurs, kJobDeleting | kJobDeleted}}, Gone(), State::Discarded, Problem::Cancelled}}},
      {"gone after it was seen printing",
       false,
       {{{}, Queued(kJobPrinting, 1), State::Waiting}, {{}, Gone(), State::Delivered}}},
      {"printed between two looks, told by a notification",
       false,
       {{{}, Queued(0, 1), State::Waiting},
        {{{Note::Status, kOurs, kJobPrinted | kJobDeleting | kJobDeleted}}, Gone(), State::Delivered}}},
      {"a printed copy the printer keeps is not withdrawn",
       false,
       {{{}, Queued(kJobPrinting, 1), State::Waiting},
        {{}, Queued(kJobPrinted, 1), State::Delivered},
        {{}, Queued(kJobPrinted, 1), State::Delivered, Problem::None, false, Action::Withdraw, false}}},
      {"handed whole to the port counts as printed",
       false,
       {{{}, Queued(kJobComplete | kJobError, 1), State::Delivered},
        {{}, Gone(), State::Delivered, Problem::None, false, Action::Withdraw, false}}},
      {"a withdrawn job is discarded even after printing began",
       false,
       {{{}, Queued(kJobPrinting, 1), State::Waiting},
        {{}, Gone(), State::Discarded, Problem::Cancelled, false, Action::Withdraw, true}}},
      {"an error bit that clears on the next look",
       false,
       {{{}, Queued(kJobPrinting | kJobError, 1), State::Stopped, Problem::Error},
        {{}, Queued(kJobPrinting, 1), State::Waiting},
        {{}, Queued(kJobPrinting | kJobOffline, 1), State::Stopped, Problem::Offline},
        {{}, Gone(), State::Delivered}}},
      {"unknown at the very first look: handed on at once", false, {{{}, Gone(), State::Delivered}}},
      {"neither the job nor the printer answers",
       false,
       {{{}, Queued(0, 2), State::Waiting}, {{}, Unreachable(), State::Waiting}, {{}, Queued(0, 2), State::Waiting}}},
      {"the printer is offline while ours waits behind another",
       false,
       {{{}, Queued(0, 2, 0, offline), State::Waiting},
        {{}, Queued(0, 3, 0, workOffline), State::Waiting},
        {{}, Queued(0, 1, 0, offline), State::Stopped, Problem::Offline},
        {{}, Queued(0, 1, 0, workOffline), State::Stopped, Problem::Offline}}},
      {"the printer's trouble stops the job it prints",
       false,
       {{{}, Queued(kJobPrinting, 2, 0, {kPrinterPaperOut, 0}), State::Stopped, Problem::OutOfPaper}}},
      {"held by us is no problem; paused after release is",
       true,
       {{{}, Queued(kJobPaused, 1), State::Waiting},
        {{}, Queued(kJobPaused, 1), State::Stopped, Problem::Paused, false, Action::Release}}},
      {"sending once the printer reports bytes or pages of it",
       false,
       {{{}, Queued(kJobPrinting, 1), State::Waiting},
        {{{Note::Bytes, kAhead, 900}}, Queued(kJobPrinting, 1), State::Waiting},
        {{{Note::Bytes, kOurs, 64}}, Queued(kJobPrinting, 1), State::Waiting, Problem::None, true},
        {{}, Queued(kJobPrinting | kJobError, 1), State::Stopped, Problem::Error, true},
        {{}, Gone(), State::Delivered, Problem::None, true}}},
      {"pages printed is sending too; an interrupted job stays so",
       false,
       {{{}, Queued(kJobPrinting, 1, 1), State::Waiting, Problem::None, true},
        {{}, Queued(kJobPaused, 1, 1), State::Stopped, Problem::Paused, true},
        {{}, Gone(), State::Discarded, Problem::Cancelled, true}}},
  };
  // Each scenario starts from a fresh object, so state carries only between the steps of one
  // scenario.
  for (const Scenario& scenario : scenarios) {
    SCOPED_TRACE(scenario.name);
    WinspoolJobStatus job(kOurs, scenario.held);
    for (std::size_t i = 0; i < scenario.steps.size(); ++i) {
      SCOPED_TRACE("look " + std::to_string(i + 1));
      const Step& step = scenario.steps[i];
      // Released comes before this step's look, so the kJobPaused bit in that look is read as
      // someone else's pause rather than our hold.
      if (step.action == Action::Release) job.Released();
      if (step.action == Action::Withdraw) {
        // MayWithdraw is false once the job reads Delivered, even while the printer still lists
        // it.
        EXPECT_EQ(job.MayWithdraw(), step.withdrawn);
        if (job.MayWithdraw()) job.Withdrawn();
      }
      // Notes are applied before the look, so a printed or deleted note decides how a following
      // Gone reads.
      Apply(job, step.notes);
      const DocumentStatus status = job.Look(step.look);
      EXPECT_EQ(status.state, step.state);
      EXPECT_EQ(status.problem, step.problem);
      EXPECT_EQ(status.sending, step.sending);
    }
  }
}

TEST(WinspoolJobStatus, ProgressMarkMovesOnlyWithTheJobOrAJobPrintedAhead) {
  struct Look {
    std::vector<Note> notes;
    WinspoolLook look;
  };
  // Only the first and the last mark are compared; the marks in between are not checked.
  struct Case {
    const char* name;
    std::vector<Look> looks;
    bool moved;  // between the first look and the last
  };
  using Head = WinspoolLook::QueueHead;
  // A head that leaves after it was seen printing counts as printed and moves the mark; a waiting
  // head that leaves does not.
  const Head aheadWaits{kAhead, 0};
  const Head aheadPrints{kAhead, kJobPrinting};
  const Head nextWaits{kNextAhead, 0};
  // A head marked kJobDeleting that then leaves counts as deleted, not printed, while a printed
  // note for a job ahead moves the mark even though the queue itself looks unchanged.
  const std::vector<Case> cases = {
      {"a job joins behind",
       {{{}, Queued(0, 3, 0, {}, aheadPrints)},
        {{{Note::Status, kBehind, kJobSpooling}}, Queued(0, 3, 0, {}, aheadPrints)}},
       false},
      {"an error bit comes and goes",
       {{{}, Queued(kJobPrinting, 1)}, {{}, Queued(kJobPrinting | kJobError, 1)}, {{}, Queued(kJobPrinting, 1)}},
       false},
      {"the printer goes offline and back",
       {{{}, Queued(0, 1)}, {{}, Queued(0, 1, 0, {kPrinterOffline, 0})}, {{}, Queued(0, 1)}},
       false},
      {"a waiting job ahead is deleted",
       {{{}, Queued(0, 3, 0, {}, aheadWaits)}, {{}, Queued(0, 2, 0, {}, nextWaits)}},
       false},
      {"a job ahead is deleted, told by a notification",
       {{{}, Queued(0, 3, 0, {}, aheadWaits)},
        {{{Note::Status, kAhead, kJobDeleting | kJobDeleted}}, Queued(0, 2, 0, {}, nextWaits)}},
       false},
      {"the job at the head is deleted while it prints",
       {{{}, Queued(0, 3, 0, {}, aheadPrints)},
        {{}, Queued(0, 3, 0, {}, Head{kAhead, kJobPrinting | kJobDeleting})},
        {{}, Queued(0, 2, 0, {}, nextWaits)}},
       false},
      {"the spooler does not answer for a while",
       {{{}, Queued(0, 3, 0, {}, aheadPrints)}, {{}, Unreachable()}, {{}, Queued(0, 3, 0, {}, aheadPrints)}},
       false},
      {"the job at the head is printed and leaves",
       {{{}, Queued(0, 3, 0, {}, aheadPrints)}, {{}, Queued(0, 2, 0, {}, nextWaits)}},
       true},
      {"a job ahead is printed, told by a notification",
       {{{}, Queued(0, 3, 0, {}, aheadWaits)},
        {{{Note::Status, kAhead, kJobPrinted | kJobDeleting}}, Queued(0, 3, 0, {}, aheadWaits)}},
       true},
      {"our job starts printing", {{{}, Queued(0, 1)}, {{}, Queued(kJobPrinting, 1)}}, true},
      {"the printer reports bytes of ours",
       {{{}, Queued(kJobPrinting, 1)}, {{{Note::Bytes, kOurs, 4096}}, Queued(kJobPrinting, 1)}},
       true},
      {"the printer reports a page of ours", {{{}, Queued(kJobPrinting, 1)}, {{}, Queued(kJobPrinting, 1, 1)}}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WinspoolJobStatus job(kOurs, false);
    std::vector<std::string> marks;
    for (const Look& look : c.looks) {
      Apply(job, look.notes);
      const DocumentStatus status = job.Look(look.look);
      // The cases keep the job alive, so the mark is compared only for a job that is still
      // followed.
      ASSERT_NE(status.state, State::Discarded);
      marks.push_back(status.progressMark);
    }
    EXPECT_EQ(marks.front() != marks.back(), c.moved) << marks.front() << " -> " << marks.back();
  }
}

}  // namespace
}  // namespace pavix::platform
