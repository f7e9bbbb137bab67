/*
 * Starts a child process from an argument list. Each argument is quoted so the child's C runtime
 * splits the command line back into the same arguments. The object keeps the process handle and,
 * on destruction, ends the child if it is still running.
 */
#include <windows.h>

#include "ChildProgram.h"

namespace pavix::test {

namespace {

// One argument as the C runtime's command-line parser reads it back.
std::string Quoted(const std::string& argument) {
  // An argument is left as is only if it is non-empty and has no space, tab or quote; an empty one
  // becomes "".
  if (!argument.empty() && argument.find_first_of(" \t\"") == std::string::npos) return argument;
  std::string quoted = "\"";
  std::size_t backslashes = 0;
  for (const char c : argument) {
    if (c == '\\') {
      ++backslashes;
      continue;
    }
    // Backslashes count as literal unless a quote follows them. Before a quote they are doubled
    // and one more is added to escape it, so a\"b becomes a\\\"b.
    quoted.append(c == '"' ? backslashes * 2 + 1 : backslashes, '\\');
    backslashes = 0;
    quoted.push_back(c);
  }
  quoted.append(backslashes * 2, '\\');
  return quoted + "\"";
}

}  // namespace

struct ChildProgram::State {
  bool started = false;
  HANDLE process = nullptr;
};

ChildProgram::ChildProgram(const std::vector<std::string>& arguments) : state_(std::make_unique<State>()) {
  std::string commandLine;
  for (const std::string& argument : arguments) commandLine += (commandLine.empty() ? "" : " ") + Quoted(argument);
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  // With no application name, the program is taken from the first token of the command line. The
  // buffer is passed writable because CreateProcessA may change it. On failure Started() stays
  // false.
  if (!::CreateProcessA(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                        &process)) {
    return;
  }
  state_->started = true;
  // A Unix program started by Wine comes without handles.
  state_->process = process.hProcess;
  if (process.hThread) ::CloseHandle(process.hThread);
}

ChildProgram::~ChildProgram() {
  if (!state_->process) return;
  // A zero wait tells whether the child is still running. Only then is it terminated, with up to 5
  // s allowed for it to end before the handle is closed.
  if (::WaitForSingleObject(state_->process, 0) == WAIT_TIMEOUT) {
    ::TerminateProcess(state_->process, 1);
    ::WaitForSingleObject(state_->process, 5000);
  }
  ::CloseHandle(state_->process);
}

bool ChildProgram::Started() const { return state_->started; }

}  // namespace pavix::test
