// The real Task Scheduler and firewall back-ends. Where the system does not
// implement the firewall's rule list (Wine), the test says so and skips; the
// recording stand-ins carry the logic's tests.
#include <windows.h>
#include <gtest/gtest.h>
#include <taskschd.h>

#include "CodePage.h"
#include "ComObjects.h"
#include "Firewall.h"
#include "LogonTask.h"

namespace pavix::platform {
namespace {

// The registered task's XML as the scheduler keeps it; "" when there is none.
std::string RegisteredXml(const std::string& name) {
  const ComApartment com;
  ComPtr<ITaskService> service;
  ComPtr<ITaskFolder> root;
  ComPtr<IRegisteredTask> task;
  VARIANT empty;
  ::VariantInit(&empty);
  const Bstr rootPath(L"\\");
  const Bstr taskName = Bstr::FromSystem(name);
  Bstr xml;
  if (FAILED(::CoCreateInstance(__uuidof(TaskScheduler), nullptr, CLSCTX_INPROC_SERVER, __uuidof(ITaskService),
                                service.PutVoid())) ||
      FAILED(service->Connect(empty, empty, empty, empty)) || FAILED(service->GetFolder(rootPath.Get(), root.Put())) ||
      FAILED(root->GetTask(taskName.Get(), task.Put())) || FAILED(task->get_Xml(xml.Put()))) {
    return "";
  }
  return SystemToUtf8(xml.ToSystem());
}

bool RunningUnderWine() {
  const HMODULE ntdll = ::GetModuleHandleA("ntdll.dll");
  return ntdll != nullptr && ::GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

TEST(Win32LogonTasks, RegistersReplacesAndRemovesTheTask) {
  const std::string name = Utf16ToSystem(u"Pavix 测试任务");
  const std::string exe = Utf16ToSystem(u"C:\\收银台\\pavix-print-server.exe");
  ILogonTasks& tasks = OperatingSystemLogonTasks();
  std::string errorText;
  ASSERT_TRUE(tasks.Remove(name, errorText)) << errorText;

  ASSERT_TRUE(tasks.Register({name, "C:\\old\\pavix-print-server.exe", "--autostart", 30}, errorText)) << errorText;
  ASSERT_TRUE(tasks.Register({name, exe, "--autostart", 30}, errorText)) << errorText;
  const std::string xml = RegisteredXml(name);
  EXPECT_NE(xml, "") << "the task is registered";
  ASSERT_TRUE(tasks.Remove(name, errorText)) << errorText;
  EXPECT_EQ(RegisteredXml(name), "");
  EXPECT_TRUE(tasks.Remove(name, errorText)) << "a task that is gone is no failure";

  // Wine's scheduler accepts the definition but keeps neither triggers, nor
  // principal, nor the program (it stores <Triggers/>, an empty <Principal>
  // and <Exec/>); there the content is the recording stand-in's to show.
  if (xml.find("<LogonTrigger") == std::string::npos && RunningUnderWine()) {
    GTEST_SKIP() << "Wine's Task Scheduler keeps no trigger, principal or program:\n" << xml;
  }
  for (const std::string& part :
       {std::string("<LogonTrigger>"), std::string("<RunLevel>HighestAvailable</RunLevel>"),
        "<Command>" + SystemToUtf8(exe) + "</Command>", std::string("<Arguments>--autostart</Arguments>")}) {
    EXPECT_NE(xml.find(part), std::string::npos) << part << "\nin\n" << xml;
  }
}

TEST(Win32Firewall, AddsReadsAndRemovesTheRule) {
  const std::string name = Utf16ToSystem(u"Pavix 测试规则");
  const FirewallRule rule{name, Utf16ToSystem(u"C:\\收银台\\pavix-print-server.exe"), "LocalSubnet", true, true};
  IFirewall& firewall = OperatingSystemFirewall();
  std::string errorText;
  std::vector<FirewallRule> found;
  if (!firewall.RulesNamed(name, found, errorText)) {
    GTEST_SKIP() << "this system's firewall cannot list its rules: " << errorText;
  }
  ASSERT_TRUE(firewall.RemoveAll(name, errorText)) << errorText;
  ASSERT_TRUE(firewall.Add(rule, errorText)) << errorText;
  ASSERT_TRUE(firewall.Add(rule, errorText)) << errorText;
  ASSERT_TRUE(firewall.RulesNamed(name, found, errorText)) << errorText;
  EXPECT_EQ(found, (std::vector<FirewallRule>{rule, rule}));
  ASSERT_TRUE(firewall.RemoveAll(name, errorText)) << errorText;
  ASSERT_TRUE(firewall.RulesNamed(name, found, errorText)) << errorText;
  EXPECT_TRUE(found.empty());
}

}  // namespace
}  // namespace pavix::platform
