#pragma once

#include <string>

// A task of the system's scheduler that starts the program when any user logs
// on, with the highest rights that user has. Where UAC is on, Windows skips a
// Run-key program that asks for elevation; a scheduled task with the highest
// run level starts it without a prompt.
namespace pavix::platform {

struct LogonTask {
  std::string name;         // system code page
  std::string programPath;  // system code page
  std::string arguments;
  int delaySeconds = 0;  // after the log-on

  bool operator==(const LogonTask&) const = default;
};

class ILogonTasks {
 public:
  virtual ~ILogonTasks() = default;
  // Creates the task or replaces the one of the same name; false with the
  // system's reason in `errorText`.
  virtual bool Register(const LogonTask& task, std::string& errorText) = 0;
  // True also when there was no such task.
  virtual bool Remove(const std::string& name, std::string& errorText) = 0;
};

// The scheduler the program uses: the system's, or a test's stand-in.
ILogonTasks& CurrentLogonTasks();

// The system's. Windows: Task Scheduler 2.0 (COM). POSIX: none to manage, the
// XDG autostart entry does the job there; every call succeeds and does nothing.
ILogonTasks& OperatingSystemLogonTasks();

// Replaces CurrentLogonTasks() while it lives; for tests.
class ScopedLogonTasksOverride {
 public:
  explicit ScopedLogonTasksOverride(ILogonTasks& tasks);
  ~ScopedLogonTasksOverride();
  ScopedLogonTasksOverride(const ScopedLogonTasksOverride&) = delete;
  ScopedLogonTasksOverride& operator=(const ScopedLogonTasksOverride&) = delete;

 private:
  ILogonTasks* previous_;
};

}  // namespace pavix::platform
