/*
 * Tests the settings store against a store that starts empty for each test. Reads look names up
 * without regard to letter case, return a stored empty string rather than the default, and create
 * the key on first use. Writes change only the names they carry. The machine identity is generated
 * once and then read back from the store. A stored value of another type makes every reader throw
 * RegistryReadError.
 */
#include <gtest/gtest.h>

#include <regex>

#include "TestSupport.h"
#include "uCommon.h"

namespace pavix {
namespace {

// The service's setting names; ReadSettings returns stored ones in this order, whatever order they
// were written in.
const std::vector<std::string> kServiceNames{"PrinterType", "PrinterModelType", "LocalPort", "LocalAddr",
                                             "PrinterName"};

NameValueList Lines(std::vector<std::string> lines) { return NameValueList(std::move(lines)); }

class SettingsStoreTest : public ::testing::Test {
 protected:
  // An empty store for each test, so the first read in TheFirstReadCreatesTheKey can find no key
  // yet.
  test::FreshSettingsStore store_;
};

TEST_F(SettingsStoreTest, TheFirstReadCreatesTheKey) {
  EXPECT_FALSE(test::SettingsKeyExists());
  EXPECT_EQ(ReadSetting("PrinterType", "none"), "none");
  EXPECT_TRUE(test::SettingsKeyExists());
}

TEST_F(SettingsStoreTest, AStoredEmptyStringIsNotTheDefault) {
  ASSERT_TRUE(WriteSettings(Lines({"LocalPort=", "PrinterName=Receipt"})));
  // "LocalPort=" stores an empty value, and that empty value comes back instead of the default.
  EXPECT_EQ(ReadSetting("LocalPort", "8212"), "");
  // Lookups ignore letter case: "localport" and "PRINTERNAME" find the stored values.
  EXPECT_EQ(ReadSetting("localport", "8212"), "");
  // LocalAddr was never written, so only here does the default come back.
  EXPECT_EQ(ReadSetting("LocalAddr", "8212"), "8212");
  EXPECT_EQ(ReadSetting("PRINTERNAME", ""), "Receipt");
}

TEST_F(SettingsStoreTest, ReadSettingsGivesStoredNamesInTheOrderAsked) {
  ASSERT_TRUE(WriteSettings(Lines({"PrinterName=HP", "PrinterType=1"})));
  // Only the two stored names come back, with PrinterType first because it is first in
  // kServiceNames, though it was written last.
  EXPECT_EQ(ReadSettings(kServiceNames).Lines(), (std::vector<std::string>{"PrinterType=1", "PrinterName=HP"}));
}

TEST_F(SettingsStoreTest, WriteSettingsLeavesUnnamedValuesAlone) {
  ASSERT_TRUE(WriteSettings(Lines({"PrinterType=2", "LocalAddr=192.168.1.5", "LocalPort=8212"})));
  // "Note=a=b" splits at the first '=', so its value is "a=b". LocalAddr is not in this write and
  // keeps its earlier value.
  ASSERT_TRUE(WriteSettings(Lines({"PrinterType=1", "LocalPort=9100", "Note=a=b"})));
  EXPECT_EQ(ReadSettings({"PrinterType", "LocalAddr", "LocalPort", "Note"}).Lines(),
            (std::vector<std::string>{"PrinterType=1", "LocalAddr=192.168.1.5", "LocalPort=9100", "Note=a=b"}));
}

TEST_F(SettingsStoreTest, TheMachineIdentityIsCreatedOnceAndKept) {
  const std::string esn = GetMachineEsn();
  // Upper-case hex digits in groups of 8, 4, 4, 4 and 12.
  EXPECT_TRUE(std::regex_match(esn, std::regex("[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}"))) << esn;
  EXPECT_EQ(GetMachineEsn(), esn);
  EXPECT_EQ(ReadSetting("ESN", ""), esn);  // stored, so the next run finds it
}

TEST_F(SettingsStoreTest, AStoredIdentityIsReturnedAsItIs) {
  ASSERT_TRUE(WriteSettings(Lines({"ESN=not-a-guid"})));
  // A stored identity is not checked against the generated form.
  EXPECT_EQ(GetMachineEsn(), "not-a-guid");
}

TEST_F(SettingsStoreTest, AValueOfAnotherTypeIsAReadError) {
  // A number stored where a string is read throws instead of falling back to the default.
  test::StoreNumberSetting("LocalPort", 8212);
  EXPECT_THROW(ReadSetting("LocalPort", "8212"), RegistryReadError);
  // The list read throws as well, because LocalPort is one of kServiceNames.
  EXPECT_THROW(ReadSettings(kServiceNames), RegistryReadError);
  test::StoreNumberSetting("ESN", 1);
  EXPECT_THROW(GetMachineEsn(), RegistryReadError);
}

TEST(LocalAddresses, ReplaceTheListOrLeaveItAlone) {
  std::vector<std::string> list{"previous"};
  const int count = GetLocalAddresses(list);
  // When no address is found, the list may be cleared or left as it was, so both are accepted.
  // Otherwise the count equals the list size and the old entry is gone.
  if (count == 0) {
    EXPECT_TRUE(list.empty() || list == std::vector<std::string>{"previous"});
  } else {
    EXPECT_EQ(static_cast<std::size_t>(count), list.size());
    EXPECT_NE(list[0], "previous");
  }
}

}  // namespace
}  // namespace pavix
