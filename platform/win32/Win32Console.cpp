#include <windows.h>

#include <algorithm>

#include "Console.h"

namespace pavix::platform {

bool StandardOutputIsTerminal() {
  DWORD mode = 0;
  return ::GetConsoleMode(::GetStdHandle(STD_OUTPUT_HANDLE), &mode) != 0;
}

// The desktop program has no standard output to wait on, and a console
// takes what is written: the stop is looked at between pieces.
struct StandardOutput::State {
  HANDLE handle = ::GetStdHandle(STD_OUTPUT_HANDLE);
};

StandardOutput::StandardOutput() : state_(std::make_unique<State>()) {}

StandardOutput::~StandardOutput() = default;

bool StandardOutput::Write(std::string_view bytes, const std::stop_token& stop) {
  constexpr std::size_t kPiece = 4096;
  if (state_->handle == nullptr || state_->handle == INVALID_HANDLE_VALUE) return false;
  while (!bytes.empty()) {
    if (stop.stop_requested()) return false;
    DWORD written = 0;
    const auto piece = static_cast<DWORD>(std::min(bytes.size(), kPiece));
    if (!::WriteFile(state_->handle, bytes.data(), piece, &written, nullptr)) return false;
    bytes.remove_prefix(written);
  }
  return true;
}

}  // namespace pavix::platform
