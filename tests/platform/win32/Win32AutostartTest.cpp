#include <windows.h>
#include <gtest/gtest.h>

#include <optional>

#include "Autostart.h"
#include "CodePage.h"
#include "SystemWide.h"
#include "UniqueRegistryKey.h"

namespace pavix::platform {
namespace {

constexpr const wchar_t* kRunKey = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run";

// The REG_SZ text of a Run value in one registry view, as Windows holds it
// (UTF-16, whatever the code page); nullopt when absent.
std::optional<std::string> RunValue(REGSAM view, const std::string& name) {
  HKEY raw = nullptr;
  if (::RegOpenKeyExW(HKEY_LOCAL_MACHINE, kRunKey, 0, KEY_QUERY_VALUE | view, &raw) != ERROR_SUCCESS) {
    return std::nullopt;
  }
  const UniqueRegistryKey key(raw);
  DWORD type = 0;
  wchar_t data[512] = {};
  DWORD size = sizeof data - sizeof(wchar_t);
  if (::RegQueryValueExW(key.get(), WideFromSystem(name).c_str(), nullptr, &type, reinterpret_cast<BYTE*>(data),
                         &size) != ERROR_SUCCESS) {
    return std::nullopt;
  }
  EXPECT_EQ(type, static_cast<DWORD>(REG_SZ));
  return SystemFromWide(data);
}

// The test's entry must not outlive it: on a real machine it would start a
// program that does not exist at every log-on.
class RunValueRemover {
 public:
  explicit RunValueRemover(std::string name) : name_(std::move(name)) { Remove(); }
  ~RunValueRemover() { Remove(); }

 private:
  void Remove() const {
    for (REGSAM view : {KEY_WOW64_64KEY, KEY_WOW64_32KEY}) {
      HKEY raw = nullptr;
      if (::RegOpenKeyExW(HKEY_LOCAL_MACHINE, kRunKey, 0, KEY_SET_VALUE | view, &raw) != ERROR_SUCCESS) continue;
      const UniqueRegistryKey key(raw);
      ::RegDeleteValueW(key.get(), WideFromSystem(name_).c_str());
    }
  }
  std::string name_;
};

// 64-bit Windows keeps a 32-bit mirror of the Run key; 32-bit Windows has
// the one key, which both views name.
bool SystemHasA32BitMirror() {
  if (sizeof(void*) == 8) return true;
  BOOL wow64 = FALSE;
  return ::IsWow64Process(::GetCurrentProcess(), &wow64) && wow64;
}

TEST(Win32Autostart, WritesTheQuotedPathIntoThe64BitRunKey) {
  const std::string entry = Utf16ToSystem(u"Pavix 测试自启动");
  const std::string exePath = Utf16ToSystem(u"C:\\Program Files (x86)\\收银台\\pavix-print-server.exe");
  const RunValueRemover remover(entry);

  ASSERT_TRUE(WriteAutostartEntry(entry, exePath));
  EXPECT_EQ(RunValue(KEY_WOW64_64KEY, entry), "\"" + exePath + "\"");
  // Never in the 32-bit mirror, whichever build wrote it.
  if (SystemHasA32BitMirror()) {
    EXPECT_EQ(RunValue(KEY_WOW64_32KEY, entry), std::nullopt);
  }

  ASSERT_TRUE(WriteAutostartEntry(entry, "D:\\moved\\pavix.exe"));
  EXPECT_EQ(RunValue(KEY_WOW64_64KEY, entry), "\"D:\\moved\\pavix.exe\"");
}

}  // namespace
}  // namespace pavix::platform
