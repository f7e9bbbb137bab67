#pragma once

#include <memory>
#include <stop_token>
#include <string_view>

namespace pavix::platform {

// True when standard output is a terminal (a console window on Windows)
// rather than a file or a pipe.
bool StandardOutputIsTerminal();

// Standard output as a thread that must never be held by its reader sees
// it: a pipe nobody drains, or a journal that lags, keeps a write waiting
// only until `stop`. Other processes that share the output keep its mode.
class StandardOutput {
 public:
  StandardOutput();
  ~StandardOutput();
  StandardOutput(const StandardOutput&) = delete;
  StandardOutput& operator=(const StandardOutput&) = delete;

  // True once every byte is out; false when `stop` came first (part may be
  // out) or when the output is gone for good (its reader closed it).
  bool Write(std::string_view bytes, const std::stop_token& stop);

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace pavix::platform
