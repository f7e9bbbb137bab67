#include "LineWriter.h"

namespace pavix::platform {

LineWriter::LineWriter(Output output, LeftOutLine leftOutLine, Limits limits)
    : output_(std::move(output)),
      leftOutLine_(std::move(leftOutLine)),
      limits_(limits),
      writer_([this](const std::stop_token& stop) { WriteLines(stop); }) {}

LineWriter::~LineWriter() {
  std::unique_lock lock(mutex_);
  if (leftOut_ > 0 && !outputGone_) {
    Queue(leftOutLine_(leftOut_));
    leftOut_ = 0;
  }
  // A reader that keeps up gets the last lines, such as the service's stop;
  // one that does not is given the grace and no more, so the exit is never
  // held up by it.
  changed_.wait_for(lock, limits_.flushGrace, [this] { return outputGone_ || (queued_.empty() && !writing_); });
  lock.unlock();
  writer_.request_stop();
  writer_.join();
}

void LineWriter::Append(std::string line) {
  std::lock_guard lock(mutex_);
  if (outputGone_) return;
  if (queuedBytes_ + line.size() + limits_.lineEnd.size() > limits_.maxQueuedBytes) {
    ++leftOut_;
    return;
  }
  if (leftOut_ > 0) {
    Queue(leftOutLine_(leftOut_));
    leftOut_ = 0;
  }
  Queue(std::move(line));
}

bool LineWriter::WaitUntilWritten(std::chrono::milliseconds limit) {
  std::unique_lock lock(mutex_);
  return changed_.wait_for(lock, limit, [this] { return outputGone_ || (queued_.empty() && !writing_); });
}

void LineWriter::Queue(std::string line) {
  line += limits_.lineEnd;
  queuedBytes_ += line.size();
  queued_.push_back(std::move(line));
  changed_.notify_all();
}

void LineWriter::WriteLines(const std::stop_token& stop) {
  std::unique_lock lock(mutex_);
  for (;;) {
    if (!changed_.wait(lock, stop, [this] { return !queued_.empty(); })) return;
    std::string line = std::move(queued_.front());
    queued_.pop_front();
    writing_ = true;
    lock.unlock();
    const bool written = output_(line, stop);
    lock.lock();
    writing_ = false;
    queuedBytes_ -= line.size();
    if (written && queued_.empty() && leftOut_ > 0) {
      // The output moves again: the count is said now, not with a next line
      // that may be long in coming.
      Queue(leftOutLine_(leftOut_));
      leftOut_ = 0;
    } else if (!written && !stop.stop_requested()) {
      // Nobody will read again: nothing more is kept for it.
      outputGone_ = true;
      queued_.clear();
      queuedBytes_ = 0;
    }
    changed_.notify_all();
    if (stop.stop_requested()) return;
  }
}

}  // namespace pavix::platform
