#pragma once

#include <string>

#include "LogonTask.h"

namespace pavix::platform {

// The task as Task Scheduler's XML (UTF-8): a log-on trigger for any user
// after the task's delay, the group of all users at the highest run level, no
// time limit, no battery rules, one copy per logged-on user.
std::string LogonTaskXml(const LogonTask& task);

// BUILTIN\Users by its SID: the group's name is translated on Chinese Windows.
inline constexpr const char* kAllUsersGroupSid = "S-1-5-32-545";

}  // namespace pavix::platform
