// The log-on task as Task Scheduler receives it.
#include "LogonTaskXml.h"

#include <gtest/gtest.h>

#include "CodePage.h"

namespace pavix::platform {
namespace {

bool Holds(const std::string& xml, const std::string& part) { return xml.find(part) != std::string::npos; }

TEST(LogonTaskXml, AnAdministratorsLogonStartsOneCopyWithTheHighestRightsAtNormalPriority) {
  const std::string exe = Utf16ToSystem(u"C:\\收银台\\R&D <1>\\pavix-print-server.exe");
  const std::string xml = LogonTaskXml({Utf16ToSystem(u"任务"), exe, "--autostart", 30});
  for (const char* part : {
           "<LogonTrigger>\n      <Enabled>true</Enabled>\n      <Delay>PT30S</Delay>\n    </LogonTrigger>",
           "<GroupId>S-1-5-32-544</GroupId>",
           "<RunLevel>HighestAvailable</RunLevel>",
           // A relay runs for months; the default limit would end it after three days.
           "<ExecutionTimeLimit>PT0S</ExecutionTimeLimit>",
           "<DisallowStartIfOnBatteries>false</DisallowStartIfOnBatteries>",
           "<StopIfGoingOnBatteries>false</StopIfGoingOnBatteries>",
           // A second user's log-on finds the relay serving: no second copy.
           "<MultipleInstancesPolicy>IgnoreNew</MultipleInstancesPolicy>",
           // The default, 7, is below normal for CPU and disk.
           "<Priority>4</Priority>",
           // UTF-8 whatever the code page, markup characters escaped.
           "<Command>C:\\收银台\\R&amp;D &lt;1&gt;\\pavix-print-server.exe</Command>",
           "<Arguments>--autostart</Arguments>",
       }) {
    EXPECT_TRUE(Holds(xml, part)) << part << "\nin\n" << xml;
  }
  EXPECT_FALSE(Holds(xml, "<UserId>")) << "no single user: the trigger fires for everyone";
}

}  // namespace
}  // namespace pavix::platform
