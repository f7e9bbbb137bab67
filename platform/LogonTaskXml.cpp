/*
 * Builds the Task Scheduler XML for a log-on task from one fixed template. Only the delay, the
 * program path and its arguments come from the task. The path and arguments go through Escaped,
 * which turns system code page text into escaped UTF-8 element content.
 */
#include "LogonTaskXml.h"

#include "CodePage.h"

namespace pavix::platform {

namespace {

std::string Escaped(std::string_view systemText) {
  std::string out;
  // Escaping after the conversion works byte by byte, since no byte of a multi-byte UTF-8 sequence
  // equals one of the five ASCII characters replaced here.
  for (const char c : SystemToUtf8(systemText)) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&apos;"; break;
      default: out += c;
    }
  }
  return out;
}

}  // namespace

std::string LogonTaskXml(const LogonTask& task) {
  // The delay is written as whole seconds in ISO 8601 duration form, e.g. a delaySeconds of 30
  // gives PT30S. The task's name does not appear in the XML.
  return "<Task version=\"1.2\" xmlns=\"http://schemas.microsoft.com/windows/2004/02/mit/task\">\n"
         "  <Triggers>\n"
         "    <LogonTrigger>\n"
         "      <Enabled>true</Enabled>\n"
         "      <Delay>PT" +
         std::to_string(task.delaySeconds) +
         "S</Delay>\n"
         "    </LogonTrigger>\n"
         "  </Triggers>\n"
         "  <Principals>\n"
         "    <Principal id=\"Author\">\n"
         "      <GroupId>" +
         std::string(kAdministratorsGroupSid) +
         "</GroupId>\n"
         "      <RunLevel>HighestAvailable</RunLevel>\n"
         "    </Principal>\n"
         "  </Principals>\n"
         "  <Settings>\n"
         "    <MultipleInstancesPolicy>IgnoreNew</MultipleInstancesPolicy>\n"
         "    <DisallowStartIfOnBatteries>false</DisallowStartIfOnBatteries>\n"
         "    <StopIfGoingOnBatteries>false</StopIfGoingOnBatteries>\n"
         "    <ExecutionTimeLimit>PT0S</ExecutionTimeLimit>\n"
         "    <Enabled>true</Enabled>\n"
         // Without it the task runs below normal, CPU and disk alike (7).
         "    <Priority>4</Priority>\n"
         "  </Settings>\n"
         "  <Actions Context=\"Author\">\n"
         "    <Exec>\n"
         "      <Command>" +
         Escaped(task.programPath) +
         "</Command>\n"
         "      <Arguments>" +
         Escaped(task.arguments) +
         "</Arguments>\n"
         "    </Exec>\n"
         "  </Actions>\n"
         "</Task>\n";
}

}  // namespace pavix::platform
