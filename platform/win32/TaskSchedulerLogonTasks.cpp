// Log-on tasks through Task Scheduler 2.0, registered from their XML form. The
// task belongs to the group of all users, so it starts for whoever logs on,
// in that user's session, with the highest rights the user has (an
// administrator's without a UAC prompt).
#include <windows.h>
#include <taskschd.h>

#include "ComObjects.h"
#include "LogonTask.h"
#include "LogonTaskXml.h"

namespace pavix::platform {

namespace {

// An initialised VT_EMPTY VARIANT, passed wherever Connect and RegisterTask take an argument that
// is not given.
VARIANT EmptyVariant() {
  VARIANT value;
  ::VariantInit(&value);
  return value;
}

bool Connect(ComPtr<ITaskFolder>& root, std::string& errorText) {
  ComPtr<ITaskService> service;
  HRESULT result = ::CoCreateInstance(__uuidof(TaskScheduler), nullptr, CLSCTX_INPROC_SERVER, __uuidof(ITaskService),
                                      service.PutVoid());
  if (FAILED(result)) {
    errorText = ComErrorText("Task Scheduler", result);
    return false;
  }
  // With every argument empty, the service connects to the local computer as the calling user.
  result = service->Connect(EmptyVariant(), EmptyVariant(), EmptyVariant(), EmptyVariant());
  if (FAILED(result)) {
    errorText = ComErrorText("Task Scheduler connection", result);
    return false;
  }
  // The backslash path is the root task folder, where tasks are registered and removed by name.
  const Bstr rootPath(L"\\");
  result = service->GetFolder(rootPath.Get(), root.Put());
  if (FAILED(result)) errorText = ComErrorText("Task Scheduler folder", result);
  return SUCCEEDED(result);
}

class TaskSchedulerLogonTasks final : public ILogonTasks {
 public:
  bool Register(const LogonTask& task, std::string& errorText) override {
    const ComApartment com;
    ComPtr<ITaskFolder> root;
    if (!Connect(root, errorText)) return false;
    const Bstr name = Bstr::FromSystem(task.name);
    // The XML comes out as UTF-8 and is converted to UTF-16, while the task name comes from the
    // system code page.
    const std::u16string xml = Utf8ToUtf16(LogonTaskXml(task));
    const Bstr xmlText(std::wstring(xml.begin(), xml.end()));
    VARIANT group;
    ::VariantInit(&group);
    const Bstr groupSid = Bstr::FromSystem(kAdministratorsGroupSid);
    group.vt = VT_BSTR;
    // group is never passed to VariantClear, so the string is freed once, by groupSid.
    group.bstrVal = groupSid.Get();  // still owned by groupSid
    ComPtr<IRegisteredTask> registered;
    // TASK_CREATE_OR_UPDATE replaces a task of the same name, so registering again updates it;
    // TASK_LOGON_GROUP makes the task run for the group given by the SID text in group.
    const HRESULT result = root->RegisterTask(name.Get(), xmlText.Get(), TASK_CREATE_OR_UPDATE, group, EmptyVariant(),
                                              TASK_LOGON_GROUP, EmptyVariant(), registered.Put());
    if (FAILED(result)) errorText = ComErrorText("task registration", result);
    return SUCCEEDED(result);
  }

  bool Remove(const std::string& name, std::string& errorText) override {
    const ComApartment com;
    ComPtr<ITaskFolder> root;
    if (!Connect(root, errorText)) return false;
    const Bstr taskName = Bstr::FromSystem(name);
    const HRESULT result = root->DeleteTask(taskName.Get(), 0);
    // A task that is not there counts as removed, so Remove can be called twice, or before any
    // Register.
    if (SUCCEEDED(result) || result == HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND)) return true;
    errorText = ComErrorText("task removal", result);
    return false;
  }
};

}  // namespace

// One function-local instance shared by all callers; each method opens COM and connects on its
// own.
ILogonTasks& OperatingSystemLogonTasks() {
  static TaskSchedulerLogonTasks tasks;
  return tasks;
}

}  // namespace pavix::platform
