#include "IPrinter.h"

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <limits>
#include <mutex>
#include <optional>
#include <utility>

#include "uTexts.h"

namespace pavix {

// The lines that wait for the UI thread, in the order they came. Channel
// threads add and wait; the UI thread shows and wakes them.
class TPrinterbase::LogQueue {
 public:
  explicit LogQueue(LogFunction callback) : callback_(std::move(callback)) {}

  bool Enabled() const { return static_cast<bool>(callback_); }

  struct Added {
    std::uint64_t number = 0;  // 0: left out, the queue is full
    bool postShow = false;     // no showing is queued for it yet
  };

  Added Add(const std::string& text) {
    std::lock_guard lock(mutex_);
    if (lines_.size() >= kLogLinesWaiting) {
      ++leftOut_;
      return {};
    }
    lines_.push_back(Line{text, leftOut_, ++added_});
    leftOut_ = 0;
    const bool post = !showPosted_;
    showPosted_ = true;
    return {added_, post};
  }

  void ShowPostFailed() {
    std::lock_guard lock(mutex_);
    showPosted_ = false;
  }

  // Until line `number` was shown, kLogShowWait has passed, or another
  // thread found the UI thread stuck; not at all while it is stuck.
  void WaitShown(std::uint64_t number) {
    std::unique_lock lock(mutex_);
    const bool shown = shown_.wait_for(lock, kLogShowWait, [&] { return shownUpTo_ >= number || stalled_; });
    if (!shown) {
      stalled_ = true;
      shown_.notify_all();
    }
  }

  // UI thread, the queued showing: the lines that wait now. Later ones have
  // a showing of their own queued, so other work gets its turn between.
  // Showing a line serves the queue (the window's AddLog): a showing met
  // there does not nest but is queued again once the one in hand is done,
  // so that one returns after its own lines however busy the log is, and
  // the loop gets back to its top.
  void ShowQueued(platform::IUiDispatcher& ui, const std::shared_ptr<LogQueue>& self) {
    if (showing_) {
      deferred_ = true;
      return;
    }
    std::size_t count = 0;
    {
      std::lock_guard lock(mutex_);
      if (closed_) return;
      showPosted_ = false;
      count = lines_.size();
    }
    ShowThenRequeue(count, ui, self);
  }

  // UI thread: everything that waits, before a line of the UI thread's own
  // (unless that line comes from inside the showing of another).
  void ShowAll(platform::IUiDispatcher& ui, const std::shared_ptr<LogQueue>& self) {
    if (!showing_) ShowThenRequeue(std::numeric_limits<std::size_t>::max(), ui, self);
  }

  // UI thread, the channel's end (its threads are gone): what is left is
  // shown, and a showing still queued finds nothing to do.
  void Close() {
    if (!showing_) Show(std::numeric_limits<std::size_t>::max());
    std::lock_guard lock(mutex_);
    closed_ = true;
  }

  void Call(const std::string& text) const { callback_(text); }

 private:
  struct Line {
    std::string text;
    std::size_t leftOutBefore = 0;
    std::uint64_t number = 0;
  };

  void ShowThenRequeue(std::size_t count, platform::IUiDispatcher& ui, const std::shared_ptr<LogQueue>& self) {
    const auto requeue = [&] {
      if (!std::exchange(deferred_, false)) return;
      ui.Post([&ui, self] { self->ShowQueued(ui, self); });
    };
    try {
      Show(count);
    } catch (...) {
      requeue();
      throw;
    }
    requeue();
  }

  void Show(std::size_t count) {
    showing_ = true;
    struct Done {
      bool& showing;
      ~Done() { showing = false; }
    } done{showing_};
    for (;;) {
      std::optional<Line> line;
      std::size_t leftOut = 0;
      {
        std::lock_guard lock(mutex_);
        if (count > 0 && !lines_.empty()) {
          line = std::move(lines_.front());
          lines_.pop_front();
          --count;
          leftOut = line->leftOutBefore;
        } else if (lines_.empty() && leftOut_ > 0) {
          // Left out after the last line that waited.
          std::swap(leftOut, leftOut_);
        } else {
          return;
        }
      }
      try {
        if (leftOut > 0) callback_(texts::ToSystemCodePage(texts::kLogLinesNotShownPrefix) + std::to_string(leftOut));
        if (line) callback_(line->text);
      } catch (...) {
        // Its thread must not wait for a line that will never show.
        Shown(line ? line->number : 0);
        throw;
      }
      Shown(line ? line->number : 0);
    }
  }

  void Shown(std::uint64_t number) {
    std::lock_guard lock(mutex_);
    if (number > shownUpTo_) shownUpTo_ = number;
    stalled_ = false;
    shown_.notify_all();
  }

  const LogFunction callback_;
  std::mutex mutex_;
  std::condition_variable shown_;
  std::deque<Line> lines_;
  std::uint64_t added_ = 0;
  std::uint64_t shownUpTo_ = 0;
  std::size_t leftOut_ = 0;  // since the last line queued
  bool showPosted_ = false;
  // A wait ran out and nothing was shown since: nobody waits until something is.
  bool stalled_ = false;
  bool closed_ = false;
  // UI thread only: a showing is under way; one queued meanwhile waits for it.
  bool showing_ = false;
  bool deferred_ = false;
};

TPrinterbase::TPrinterbase(LogFunction logCallback, platform::IUiDispatcher& ui)
    : log_(std::make_shared<LogQueue>(std::move(logCallback))), ui_(ui) {}

TPrinterbase::~TPrinterbase() {
  if (ui_.IsUiThread()) log_->Close();
}

void TPrinterbase::Log(const std::string& text) {
  if (!log_->Enabled()) return;
  if (ui_.IsUiThread()) {
    log_->ShowAll(ui_, log_);
    log_->Call(text);
    return;
  }
  const LogQueue::Added added = log_->Add(text);
  if (added.postShow) {
    try {
      ui_.Post([&ui = ui_, log = log_] { log->ShowQueued(ui, log); });
    } catch (...) {
      log_->ShowPostFailed();
      throw;
    }
  }
  if (added.number != 0) log_->WaitShown(added.number);
}

void TPrinterbase::StopServingLog(const std::function<void()>& stop) { platform::RunServingUi(ui_, stop); }

}  // namespace pavix
