/*
 * Exercises the Windows back-ends for machine identity, the single-instance claim, quit requests,
 * the host address list and the no-replace rename against the real system. Names carry the current
 * process id, so concurrent runs do not share kernel objects. Where a system feature is absent,
 * the test skips and gives the reason.
 */
#include <windows.h>
#include <gtest/gtest.h>
#include <sddl.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <regex>
#include <set>

#include "FileOps.h"
#include "HostAddresses.h"
#include "MachineIdentity.h"
#include "QuitRequests.h"
#include "SingleInstance.h"
#include "TestSupport.h"

namespace pavix::platform {
namespace {

namespace fs = std::filesystem;

// Each of the fifty draws must match the braced, upper-case hexadecimal 8-4-4-4-12 form. The set
// keeps distinct values only, so any repeat leaves its size below 50.
TEST(Win32MachineIdentity, IsAFreshGuidInRegistryForm) {
  const std::regex form("\\{[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}\\}");
  std::set<std::string> seen;
  for (int i = 0; i < 50; ++i) {
    const std::string guid = NewRegistryGuidText();
    EXPECT_TRUE(std::regex_match(guid, form)) << guid;
    seen.insert(guid);
  }
  EXPECT_EQ(seen.size(), 50u);
}

TEST(Win32SingleInstance, TheClaimIsMachineWide) {
  const std::string name = "PavixSingleInstanceTest" + std::to_string(::GetCurrentProcessId());
  {
    // The first claim holds the name until it is destroyed at the end of this block, and a second
    // claim in the same process returns null.
    const auto first = ClaimSingleInstance(name);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(ClaimSingleInstance(name), nullptr);
    // A copy in another session sees the same object: the name is global.
    const std::wstring global = L"Global\\" + std::wstring(name.begin(), name.end());
    HANDLE seen = ::OpenMutexW(SYNCHRONIZE, FALSE, global.c_str());
    EXPECT_NE(seen, nullptr) << "not in the global namespace";
    if (seen != nullptr) ::CloseHandle(seen);
  }
  EXPECT_NE(ClaimSingleInstance(name), nullptr) << "the released claim can be had again";
}

TEST(Win32SingleInstance, AClaimThisAccountMayNotOpenIsACopyRunningInAnotherSession) {
  // Another user's copy, elevated in its own session, made the object with
  // security that keeps this account out: modelled by a deny-all DACL.
  const std::string name = "PavixOtherSessionTest" + std::to_string(::GetCurrentProcessId());
  const std::wstring global = L"Global\\" + std::wstring(name.begin(), name.end());
  PSECURITY_DESCRIPTOR denyAll = nullptr;
  ASSERT_TRUE(
      ::ConvertStringSecurityDescriptorToSecurityDescriptorW(L"D:(D;;GA;;;WD)", SDDL_REVISION_1, &denyAll, nullptr));
  SECURITY_ATTRIBUTES security{sizeof security, denyAll, FALSE};
  // The deny-all object stands for the running copy. The plain create below fails with
  // ERROR_ACCESS_DENIED instead of returning the object, and ClaimSingleInstance must read that
  // failure as a running copy.
  HANDLE other = ::CreateMutexW(&security, FALSE, global.c_str());
  ::LocalFree(denyAll);
  ASSERT_NE(other, nullptr);
  HANDLE tried = ::CreateMutexW(nullptr, FALSE, global.c_str());
  const DWORD error = ::GetLastError();
  if (tried != nullptr) {
    ::CloseHandle(tried);
    ::CloseHandle(other);
    GTEST_SKIP() << "this system lets the account open the object all the same (Wine checks no DACL)";
  }
  ASSERT_EQ(error, static_cast<DWORD>(ERROR_ACCESS_DENIED));
  EXPECT_EQ(ClaimSingleInstance(name), nullptr) << "a copy runs; this one must not start";
  ::CloseHandle(other);
}

TEST(Win32QuitRequests, ReachTheWatchingCopyAndNameItsProcess) {
  const std::string name = "PavixQuitTest" + std::to_string(::GetCurrentProcessId());
  // RequestQuit answers with the process id of the copy watching the name, and 0 when none does.
  EXPECT_EQ(RequestQuit(name), 0u) << "nobody watches yet";
  std::mutex mutex;
  std::condition_variable asked;
  int requests = 0;
  {
    // The callback may come after RequestQuit returns or on another thread, so it counts under the
    // mutex and signals, and the wait below allows ten seconds.
    const auto watch = WatchQuitRequests(name, [&] {
      std::lock_guard lock(mutex);
      ++requests;
      asked.notify_all();
    });
    EXPECT_EQ(RequestQuit(name), ::GetCurrentProcessId()) << "the installer waits for this process";
    std::unique_lock lock(mutex);
    EXPECT_TRUE(asked.wait_for(lock, std::chrono::seconds(10), [&] { return requests == 1; }));
  }
  EXPECT_EQ(RequestQuit(name), 0u) << "the watch ended with its copy";
}

TEST(Win32HostAddresses, AreDottedDecimalIPv4) {
  std::vector<std::string> addresses{"previous"};
  // On failure the vector keeps its previous contents. On success it is replaced, since every
  // entry, "previous" included, must then look like an address.
  if (!ListHostIPv4Addresses(addresses)) {
    EXPECT_EQ(addresses, std::vector<std::string>{"previous"});
    GTEST_SKIP() << "this host's name does not resolve";
  }
  ASSERT_FALSE(addresses.empty());
  // The pattern checks shape only: four dot-separated groups of one to three digits.
  const std::regex dotted("(\\d{1,3}\\.){3}\\d{1,3}");
  for (const auto& address : addresses) EXPECT_TRUE(std::regex_match(address, dotted)) << address;
}

TEST(Win32FileOps, RenamesOnlyOntoAFreeName) {
  test::TempDir dir;
  const fs::path from = dir / "draft.tmp";
  const fs::path taken = dir.Path() / u"000001-收银.prn";  // wide names reach the file system intact
  const fs::path free = dir.Path() / u"000002-收银.prn";
  test::WriteFileText(from, "new");
  test::WriteFileText(taken, "old");

  // A taken destination makes the rename fail and leaves both files untouched, so the target keeps
  // "old" and the source still exists.
  EXPECT_FALSE(RenameWithoutReplacing(from, taken));
  EXPECT_EQ(test::ReadFileText(taken), "old");
  EXPECT_TRUE(fs::exists(from));

  EXPECT_TRUE(RenameWithoutReplacing(from, free));
  EXPECT_EQ(test::ReadFileText(free), "new");
  EXPECT_FALSE(fs::exists(from));
}

}  // namespace
}  // namespace pavix::platform
