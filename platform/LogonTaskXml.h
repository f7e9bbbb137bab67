#pragma once

#include <string>

#include "LogonTask.h"

namespace pavix::platform {

// The task as Task Scheduler's XML (UTF-8): a log-on trigger for any user
// after the task's delay, run for the administrators' group at the highest
// run level (the program asks for administrator rights: a standard user's
// token could not start it, and the task would fail silently), at normal
// priority, no time limit, no battery rules, and no second copy while one
// runs (another user's log-on finds the relay already serving).
std::string LogonTaskXml(const LogonTask& task);

// BUILTIN\Administrators by its SID: the group's name is translated on
// Chinese Windows.
inline constexpr const char* kAdministratorsGroupSid = "S-1-5-32-544";

}  // namespace pavix::platform
