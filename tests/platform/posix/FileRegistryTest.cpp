/*
 * Exercises the settings store, which keeps registry-style keys in a text file in the registry
 * editor's export format, at the path PAVIX_SETTINGS_FILE names inside a temporary folder. Each
 * test opens keys through SystemRegistry().CreateKey and checks both what the key reports and the
 * exact text on disk. A damaged or unreadable file raises RegistryUnreadableError and is left byte
 * for byte as it was, while an unusable location gives a null key. Cached parses and write rights
 * must still notice changes made from outside.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <random>
#include <set>
#include <thread>

#include "Registry.h"
#include "TestSupport.h"

namespace pavix::platform {
namespace {

namespace fs = std::filesystem;
// Mixed-case relative path: new sections are written under HKEY_LOCAL_MACHINE in this spelling,
// and existing sections match it regardless of case.
constexpr const char* kSettingsKey = "SoftWare\\PavixRuzadOridova";

class FileRegistryTest : public ::testing::Test {
 protected:
  // A fresh key on each call, so every call goes through the file, or its cached parse, again.
  std::unique_ptr<IRegistryKey> Open() { return SystemRegistry().CreateKey(kSettingsKey, kKeyAllAccess); }

  test::TempDir dir_;
  fs::path file_ = dir_ / "etc" / "settings.reg";
  // Declared after file_, which is built from dir_; members initialize in declaration order, so
  // the variable names the final path before any test opens a key.
  test::ScopedEnv env_{"PAVIX_SETTINGS_FILE", file_.string()};
};

TEST_F(FileRegistryTest, OpeningCreatesTheFolderTheFileAndTheKey) {
  // On a missing path, the first open creates the etc folder and writes the header and the empty
  // key section.
  ASSERT_NE(Open(), nullptr);
  EXPECT_EQ(test::ReadFileText(file_),
            "Windows Registry Editor Version 5.00\n\n[HKEY_LOCAL_MACHINE\\SoftWare\\PavixRuzadOridova]\n");
}

TEST_F(FileRegistryTest, StoresStringsAndReadsThemBackIgnoringCase) {
  auto key = Open();
  ASSERT_NE(key, nullptr);
  EXPECT_FALSE(key->Query("PrinterName").has_value());
  ASSERT_TRUE(key->SetString("PrinterName", "Front \"desk\" \\ 1"));
  ASSERT_TRUE(key->SetString("Empty", ""));
  // An embedded NUL ends the stored string: twelve bytes are given, and only "before" is read
  // back.
  ASSERT_TRUE(key->SetString("Cut", std::string_view("before\0after", 12)));
  // Names match without regard to case, so this overwrites PrinterName, and the file keeps the
  // first spelling, as checked below.
  ASSERT_TRUE(key->SetString("printername", "Kitchen"));  // the same value, another spelling
  EXPECT_EQ(key->Query("PrinterName")->text, "Kitchen");  // a key reads its own writes

  auto reopened = Open();
  EXPECT_EQ(reopened->Query("PRINTERNAME")->text, "Kitchen");
  EXPECT_TRUE(reopened->Query("PRINTERNAME")->isString);
  EXPECT_EQ(reopened->Query("Empty")->text, "");
  EXPECT_EQ(reopened->Query("Cut")->text, "before");
  EXPECT_NE(test::ReadFileText(file_).find("\"PrinterName\"=\"Kitchen\""), std::string::npos);
}

TEST_F(FileRegistryTest, ValuesOfOtherTypesAreNotStrings) {
  fs::create_directories(file_.parent_path());
  // Both values are found, but as values that are not strings.
  test::WriteFileText(file_,
                      "Windows Registry Editor Version 5.00\n\n[HKEY_LOCAL_MACHINE\\SoftWare\\PavixRuzadOridova]\n"
                      "\"LocalPort\"=dword:00002014\n\"ESN\"=hex:41,42\n");
  auto key = Open();
  for (const char* name : {"LocalPort", "ESN"}) {
    const auto value = key->Query(name);
    ASSERT_TRUE(value.has_value()) << name;
    EXPECT_FALSE(value->isString) << name;
  }
}

TEST_F(FileRegistryTest, WritingKeepsOtherKeysAndValues) {
  fs::create_directories(file_.parent_path());
  test::WriteFileText(file_,
                      "Windows Registry Editor Version 5.00\n\n[HKEY_LOCAL_MACHINE\\Software\\Other]\n\"A\"=\"1\"\n"
                      "[HKEY_LOCAL_MACHINE\\SoftWare\\PavixRuzadOridova]\n\"Count\"=dword:00000001\n");
  // The new value goes after Count inside its own section, and the other key's section is left as
  // it was.
  ASSERT_TRUE(Open()->SetString("PrinterType", "2"));
  const std::string text = test::ReadFileText(file_);
  EXPECT_NE(text.find("[HKEY_LOCAL_MACHINE\\Software\\Other]\n\"A\"=\"1\"\n"), std::string::npos);
  EXPECT_NE(text.find("\"Count\"=dword:00000001\n\"PrinterType\"=\"2\"\n"), std::string::npos);
}

// Sorted file names of a folder, used to show that nothing was created or removed beside the file.
std::set<std::string> FolderListing(const fs::path& folder) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename().string());
  return names;
}

// Five lines: the header, a blank line, the key and two string values.
constexpr const char* kStored =
    "Windows Registry Editor Version 5.00\n\n[HKEY_LOCAL_MACHINE\\SoftWare\\PavixRuzadOridova]\n"
    "\"PrinterType\"=\"2\"\n\"ESN\"=\"0F3C2A44-8B1D-4E5F-9A6B-7C8D9E0F1A2B\"\n";

// A file that cannot be used is reported with where it is wrong and left
// exactly as it was: opening, reading and writing all refuse it.
TEST_F(FileRegistryTest, ADamagedFileIsReportedAndNeverWritten) {
  std::mt19937 random(17);
  std::string noise(4096, '\0');
  for (char& c : noise) c = static_cast<char>(random());
  struct Case {
    const char* what;
    std::string content;
    RegistryUnreadableError::Reason reason;
    std::size_t line;
  };
  const std::string stored = kStored;
  const Case cases[] = {
      {"random bytes", noise, RegistryUnreadableError::Reason::NoHeader, 1},
      {"cut in the identity", stored.substr(0, stored.size() - 12), RegistryUnreadableError::Reason::UnclosedText, 5},
      {"a value without quotes", stored + "\"LocalPort\"=8213\n", RegistryUnreadableError::Reason::BadData, 6},
  };
  fs::create_directories(file_.parent_path());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    test::WriteFileText(file_, c.content);
    // Taken before the open, so any lock or temporary file the refused open left would show.
    const auto listing = FolderListing(file_.parent_path());
    try {
      Open();
      ADD_FAILURE() << "opened";
    } catch (const RegistryUnreadableError& error) {
      EXPECT_EQ(error.reason, c.reason);
      EXPECT_EQ(error.line, c.line);
      EXPECT_EQ(error.file, file_.string());
    }
    EXPECT_EQ(test::ReadFileText(file_), c.content);
    EXPECT_EQ(FolderListing(file_.parent_path()), listing) << "nothing written beside it either";
  }

  // Damaged after a key was opened: the key's reads and writes refuse it too.
  test::WriteFileText(file_, stored);
  auto key = Open();
  ASSERT_NE(key, nullptr);
  // Damaged behind an open key: the write reports failure instead of replacing the file, and the
  // read throws.
  test::WriteFileText(file_, stored + "\"Cut\"=\"");
  EXPECT_FALSE(key->SetString("PrinterType", "1"));
  EXPECT_THROW(key->Query("PrinterType"), RegistryUnreadableError);
  EXPECT_EQ(test::ReadFileText(file_), stored + "\"Cut\"=\"");

  // Repaired, it is read again.
  test::WriteFileText(file_, stored);
  EXPECT_EQ(Open()->Query("PrinterType")->text, "2");
}

TEST_F(FileRegistryTest, AFolderWhereTheFileBelongsIsReportedWithTheSystemsReason) {
  // A folder at the file's own path: the read fails with the system's message for EISDIR, and
  // nothing is created inside the folder.
  fs::create_directories(file_);
  try {
    Open();
    ADD_FAILURE() << "opened";
  } catch (const RegistryUnreadableError& error) {
    EXPECT_EQ(error.reason, RegistryUnreadableError::Reason::CannotRead);
    EXPECT_EQ(error.detail, std::strerror(EISDIR));
  }
  EXPECT_TRUE(fs::is_empty(file_));
}

// Opening a key that an existing file lacks does not write the file; the
// key's first value does.
TEST_F(FileRegistryTest, OpeningLeavesAnExistingFileAsItIs) {
  fs::create_directories(file_.parent_path());
  const std::string other =
      "Windows Registry Editor Version 5.00\n\n[HKEY_LOCAL_MACHINE\\Software\\Other]\n\"A\"=\"1\"\n";
  test::WriteFileText(file_, other);
  // Until a value is set, the key exists only in memory; the file text is compared before and
  // after.
  auto key = Open();
  ASSERT_NE(key, nullptr);
  EXPECT_FALSE(key->Query("PrinterType").has_value());
  EXPECT_EQ(test::ReadFileText(file_), other);
  ASSERT_TRUE(key->SetString("PrinterType", "1"));
  // The first value appends a blank line, the new section and the value after the existing
  // content.
  EXPECT_EQ(test::ReadFileText(file_),
            other + "\n[HKEY_LOCAL_MACHINE\\SoftWare\\PavixRuzadOridova]\n\"PrinterType\"=\"1\"\n");
}

// A save that was killed leaves its temporary file; the next save clears
// them, and only them.
TEST_F(FileRegistryTest, ASaveRemovesWhatInterruptedSavesLeft) {
  ASSERT_NE(Open(), nullptr);
  const fs::path folder = file_.parent_path();
  // Of these, only the names of this file followed by .tmp- and six characters are removed; a
  // longer suffix and another file's leftover stay.
  for (const char* name :
       {"settings.reg.tmp-a1B2c3", "settings.reg.tmp-ZZZZZZ", "settings.reg.tmp-kept-long", "other.reg.tmp-a1B2c3"}) {
    test::WriteFileText(folder / name, "half a file");
  }
  ASSERT_TRUE(Open()->SetString("PrinterType", "2"));
  EXPECT_EQ(FolderListing(folder), (std::set<std::string>{"other.reg.tmp-a1B2c3", "settings.reg", "settings.reg.lock",
                                                          "settings.reg.tmp-kept-long"}));
}

// Exported on 64-bit Windows, the 32-bit program's key is under WOW6432Node:
// it is the same key, read and written where it is.
TEST_F(FileRegistryTest, AKeyExportedFromA64BitSystemIsTheSameKey) {
  fs::create_directories(file_.parent_path());
  // The key path has SOFTWARE in capitals and a WOW6432Node level: the key is found there, read in
  // place and appended to without a second section.
  const std::string exported =
      "Windows Registry Editor Version 5.00\n\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\WOW6432Node\\PavixRuzadOridova]\n"
      "\"ESN\"=\"0F3C2A44-8B1D-4E5F-9A6B-7C8D9E0F1A2B\"\n";
  test::WriteFileText(file_, exported);
  auto key = Open();
  ASSERT_NE(key, nullptr);
  EXPECT_EQ(key->Query("ESN")->text, "0F3C2A44-8B1D-4E5F-9A6B-7C8D9E0F1A2B");
  EXPECT_EQ(test::ReadFileText(file_), exported);
  ASSERT_TRUE(key->SetString("PrinterType", "1"));
  EXPECT_EQ(test::ReadFileText(file_), exported + "\"PrinterType\"=\"1\"\n");
}

TEST_F(FileRegistryTest, AnUnwritableLocationCannotBeOpened) {
  fs::create_directories(dir_.Path() / "blocker");
  test::WriteFileText(dir_ / "blocker" / "file", "");
  // The path runs through a regular file, so the folder can never be created, and Open returns
  // null instead of throwing.
  test::ScopedEnv env("PAVIX_SETTINGS_FILE", (dir_ / "blocker" / "file" / "settings.reg").string());
  EXPECT_EQ(Open(), nullptr);
}

// Reads are served from the last parse while the file is unchanged; every
// way another program may change it must still be seen by the next read.
class FileRegistryChangeTest : public FileRegistryTest {
 protected:
  void SetUp() override {
    fs::create_directories(file_.parent_path());
    Write("A");
  }
  void Write(const char* printer) {
    test::WriteFileText(file_, std::string("Windows Registry Editor Version 5.00\n\n"
                                           "[HKEY_LOCAL_MACHINE\\SoftWare\\PavixRuzadOridova]\n"
                                           "\"PrinterName\"=\"") +
                                   printer + "\"\n");
  }
  // Opens a new key for every read, so each answer comes from the store's cache or a fresh parse.
  std::string Printer() { return Open()->Query("PrinterName")->text; }
};

TEST_F(FileRegistryChangeTest, AnOldFileEditedInPlaceWithItsTimeSetBackOrReplaced) {
  // Old enough that its parse is reused.
  std::this_thread::sleep_for(std::chrono::milliseconds(2100));
  EXPECT_EQ(Printer(), "A");
  EXPECT_EQ(Printer(), "A");
  // Rewritten in place with a value of the same length and the old modification time: size and
  // time are unchanged, yet B must be read.
  const auto written = fs::last_write_time(file_);
  Write("B");
  fs::last_write_time(file_, written);
  EXPECT_EQ(Printer(), "B");
  // A replacement with equal size and time, renamed over the file, must also be seen.
  const fs::path replacement = file_.string() + ".new";
  fs::copy_file(file_, replacement);
  fs::last_write_time(replacement, written);
  std::string text = test::ReadFileText(replacement);
  text.replace(text.find("\"B\""), 3, "\"C\"");
  test::WriteFileText(replacement, text);
  fs::last_write_time(replacement, written);
  fs::rename(replacement, file_);
  EXPECT_EQ(Printer(), "C");
}

// The answer to whether the settings may be written is kept too; a folder
// that is replaced must be asked about again.
TEST_F(FileRegistryTest, WriteRightsFollowTheFolder) {
  const fs::path folder = file_.parent_path();
  test::WriteFileText(folder, "");                               // a plain file where the folder belongs
  std::this_thread::sleep_for(std::chrono::milliseconds(2100));  // old enough for its answer to be kept
  EXPECT_EQ(Open(), nullptr);
  EXPECT_EQ(Open(), nullptr);
  // Replacing the plain file with a real folder must be noticed despite the kept answer.
  fs::remove(folder);
  fs::create_directory(folder);
  EXPECT_NE(Open(), nullptr);
  std::this_thread::sleep_for(std::chrono::milliseconds(2100));
  EXPECT_NE(Open(), nullptr);
  EXPECT_NE(Open(), nullptr);
  // The reverse change, made after the folder's answer was kept, must also be noticed.
  fs::remove_all(folder);
  test::WriteFileText(folder, "");
  EXPECT_EQ(Open(), nullptr);
}

TEST_F(FileRegistryTest, ConcurrentWritersLoseNothing) {
  constexpr int kWriters = 6;
  constexpr int kRounds = 15;
  {
    // A jthread joins when destroyed, so every writer has finished when this block ends.
    std::vector<std::jthread> writers;
    for (int w = 0; w < kWriters; ++w) {
      writers.emplace_back([this, w] {
        for (int round = 0; round < kRounds; ++round) {
          auto key = Open();
          ASSERT_NE(key, nullptr);
          // An ASSERT here ends only this writer's lambda, not the test.
          ASSERT_TRUE(key->SetString("Writer" + std::to_string(w), std::to_string(round)));
        }
      });
    }
  }
  auto key = Open();
  for (int w = 0; w < kWriters; ++w)
    EXPECT_EQ(key->Query("Writer" + std::to_string(w))->text, std::to_string(kRounds - 1));
  for (const auto& entry : fs::directory_iterator(file_.parent_path())) {
    EXPECT_EQ(entry.path().filename().string().find(".tmp"), std::string::npos) << "left behind: " << entry.path();
  }
}

}  // namespace
}  // namespace pavix::platform
