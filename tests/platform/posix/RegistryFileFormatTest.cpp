/*
 * Checks the pure text layer of the settings store. ParseRegistryFile turns export text into keys
 * and values, or into a fault with the line it was found at, and FormatRegistryFile writes a
 * RegistryFile back out; FindKey and FindValue look entries up without regard to case. The tests
 * cover edited exports, round trips, the line reported for each kind of damage, files cut at every
 * length, the UTF-16 export, linear time and the stop callback.
 */
#include "RegistryFileFormat.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <iostream>
#include <random>

#include "CodePage.h"

namespace pavix::platform {
namespace {

TEST(RegistryFileFormat, ReadsWhatAnAdministratorMayHaveEdited) {
  // Has a BOM, CRLF endings, a comment, key paths in other cases, escapes, hex continued by a
  // trailing backslash, a string over two lines, a duplicate name, a value deleted with =-, the @
  // default, and a key deleted with a leading minus whose later lines are ignored.
  const std::string text =
      "\xEF\xBB\xBFWindows Registry Editor Version 5.00\r\n\r\n"
      "; printers of the front desk\r\n"
      "[HKEY_LOCAL_MACHINE\\Software\\Other]\r\n"
      "\"Name\"=\"other\"\r\n"
      "[hkey_local_machine\\SOFTWARE\\PavixRuzadOridova]\r\n"
      "\"PrinterName\"=\"Front \\\"desk\\\" C:\\\\prn\"\r\n"
      "\"Count\"=dword:00000001\r\n"
      "\"Blob\"=hex:01,02,\\\r\n  03\r\n"
      "\"Multi\"=\"line one\nline two\"\r\n"
      "\"printername\"=\"Later\"\r\n"
      "\"Path\"=hex(2):25,00,41,00,00,00\r\n"
      "\"Gone\"=\"x\"\r\n"
      "\"Gone\"=-\r\n"
      "@=\"default\"\r\n"
      "[HKEY_LOCAL_MACHINE\\Software\\Removed]\r\n"
      "\"A\"=\"1\"\r\n"
      "[-HKEY_LOCAL_MACHINE\\Software\\Removed]\r\n"
      "\"Ignored\"=\"under a removed key\"\r\n";
  const RegistryFileParse parse = ParseRegistryFile(text);
  ASSERT_EQ(parse.fault, RegistryFileFault::None) << parse.line;
  const RegistryFile& file = parse.file;
  // Other and ours remain; the removed key is dropped whole.
  ASSERT_EQ(file.keys.size(), 2u);
  const RegistryFileKey* key = file.FindKey("HKEY_LOCAL_MACHINE\\SoftWare\\PavixRuzadOridova");
  ASSERT_NE(key, nullptr);
  struct Expected {
    const char* name;
    bool isString;
    const char* data;
  };
  // PRINTERNAME finds the later duplicate; non-string data keeps its text form with the
  // continuation joined; hex(2) reads as a string; the empty name is the @ value.
  for (const Expected& e : {Expected{"PRINTERNAME", true, "Later"}, Expected{"Count", false, "dword:00000001"},
                            Expected{"Blob", false, "hex:01,02,03"}, Expected{"Multi", true, "line one\nline two"},
                            Expected{"Path", true, "%A"}, Expected{"", true, "default"}}) {
    SCOPED_TRACE(e.name);
    const RegistryFileValue* value = RegistryFile::FindValue(*key, e.name);
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(value->isString, e.isString);
    EXPECT_EQ(std::string(value->data.c_str()), e.data);  // a hex string keeps its closing NUL
  }
  EXPECT_EQ(RegistryFile::FindValue(*key, "Gone"), nullptr);
  EXPECT_EQ(file.FindKey("HKEY_LOCAL_MACHINE\\Software\\Removed"), nullptr);
  // What came as hex keeps its type when written again.
  EXPECT_NE(FormatRegistryFile(file).find("\n\"Path\"=hex(2):25,00,41,00,00,00\n@=\"default\"\n"), std::string::npos);
}

TEST(RegistryFileFormat, WritesWhatItReadsBack) {
  // Built in memory: SetString adds a string value, while Count is pushed with its data in text
  // form.
  RegistryFile file;
  file.keys.push_back({"HKEY_LOCAL_MACHINE\\SoftWare\\PavixRuzadOridova", {}});
  RegistryFile::SetString(file.keys[0], "PrinterName", "Front \"desk\" C:\\prn\n2");
  file.keys[0].values.push_back({"Count", false, "dword:00000001", {}});
  const std::string text = FormatRegistryFile(file);
  // Output uses LF endings, escapes quotes and backslashes, and leaves the embedded newline raw
  // inside the quotes.
  EXPECT_EQ(text,
            "Windows Registry Editor Version 5.00\n\n"
            "[HKEY_LOCAL_MACHINE\\SoftWare\\PavixRuzadOridova]\n"
            "\"PrinterName\"=\"Front \\\"desk\\\" C:\\\\prn\n2\"\n"
            "\"Count\"=dword:00000001\n");
  // Parsing the output and formatting it again gives the same text, so repeated saves do not
  // drift.
  RegistryFile again = ParseRegistryFile(text).file;
  ASSERT_EQ(again.keys.size(), 1u);
  EXPECT_EQ(RegistryFile::FindValue(again.keys[0], "PrinterName")->data, "Front \"desk\" C:\\prn\n2");
  EXPECT_EQ(FormatRegistryFile(again), text);
}

constexpr const char* kSettings =
    "Windows Registry Editor Version 5.00\r\n"
    "\r\n"
    "[HKEY_LOCAL_MACHINE\\SoftWare\\PavixRuzadOridova]\r\n"
    "\"PrinterType\"=\"2\"\r\n"
    "\"PrinterName\"=\"Front \\\"desk\\\" C:\\\\prn\"\r\n"
    "\"LocalPort\"=\"8213\"\r\n"
    "\"Count\"=dword:0000000a\r\n"
    "\"ESN\"=\"0F3C2A44-8B1D-4E5F-9A6B-7C8D9E0F1A2B\"\r\n";

// whole means the text is parsed as given, without the three-line prefix.
struct Fault {
  const char* text;  // after a header and a key line, unless whole
  RegistryFileFault fault;
  std::size_t line;
  bool whole = false;
};

TEST(RegistryFileFormat, DamageIsAFaultAtItsLine) {
  const std::string header = "Windows Registry Editor Version 5.00\n\n[HKEY_LOCAL_MACHINE\\Key]\n";
  const Fault cases[] = {
      {"PK\x03\x04\xff\xfegarbage\n\"A\"=\"1\"", RegistryFileFault::NoHeader, 1, true},
      {"\n\nWindows Registry Editor", RegistryFileFault::NoHeader, 3, true},
      {"Windows Registry Editor Version 5.00\n\"A\"=\"1\"", RegistryFileFault::UnknownLine, 2, true},
      {"\"A\"=\"1\"\ngarbage", RegistryFileFault::UnknownLine, 5},
      {"[HKEY_LOCAL_MACHINE\\Other", RegistryFileFault::UnclosedKey, 4},
      {"\"A\"=\"1\"\n\"B\"=\"cut", RegistryFileFault::UnclosedText, 5},
      {"\"B\"=\"two\nlines, never closed\n\"C\"=\"3\"\n", RegistryFileFault::BadData, 4},
      {"\"Unclosed name", RegistryFileFault::UnclosedText, 4},
      {"\"A\"", RegistryFileFault::BadData, 4},
      {"\"A\"=", RegistryFileFault::BadData, 4},
      {"\"A\"=8213", RegistryFileFault::BadData, 4},
      {"\"A\"=\"1\"x", RegistryFileFault::BadData, 4},
      {"\"A\"=dword:0000", RegistryFileFault::BadData, 4},
      {"\"A\"=hex:01,02,", RegistryFileFault::BadData, 4},
      {"\"A\"=hex:01,0g", RegistryFileFault::BadData, 4},
      {"\"A\"=hex:01,\\", RegistryFileFault::BadData, 4},
      {"\"A\"=hex(2):41,00,42", RegistryFileFault::BadData, 4},
      {"\"A\"=\"1\"\n\"B\"=\"\xc3\x28\"", RegistryFileFault::BadEncoding, 5},
  };
  for (const Fault& c : cases) {
    SCOPED_TRACE(c.text);
    const RegistryFileParse parse = ParseRegistryFile(c.whole ? std::string(c.text) : header + c.text);
    EXPECT_EQ(parse.fault, c.fault);
    EXPECT_EQ(parse.line, c.line);
    // A fault discards everything, even keys read before the damaged line.
    EXPECT_TRUE(parse.file.keys.empty()) << "a damaged file yields nothing";
  }
  EXPECT_EQ(ParseRegistryFile("").fault, RegistryFileFault::None) << "an empty file holds nothing";
  EXPECT_EQ(ParseRegistryFile(" \r\n\n").fault, RegistryFileFault::None);
}

// A file cut anywhere, as a power cut or a full disk leaves it, is either
// read whole up to a line's end or refused at the line it is cut in: a cut
// value is never read.
TEST(RegistryFileFormat, ACutFileIsNeverReadAsACutValue) {
  const std::string full = kSettings;
  const RegistryFile whole = ParseRegistryFile(full).file;
  ASSERT_EQ(whole.keys.size(), 1u);
  for (std::size_t size = 0; size <= full.size(); ++size) {
    const std::string cut = full.substr(0, size);
    SCOPED_TRACE(cut);
    const RegistryFileParse parse = ParseRegistryFile(cut);
    // Counts the complete lines; a fault must name the line after them, the one the cut falls in.
    const std::size_t lines = static_cast<std::size_t>(std::count(cut.begin(), cut.end(), '\n'));
    if (size == 0 || cut.ends_with('\n')) {
      EXPECT_EQ(parse.fault, RegistryFileFault::None);
    }
    if (parse.fault != RegistryFileFault::None) {
      EXPECT_EQ(parse.line, lines + 1) << "the line it is cut in";
      continue;
    }
    // Whatever a cut file yields must exist in the whole file with equal data, so no shortened
    // string or dword is accepted.
    for (const auto& key : parse.file.keys) {
      ASSERT_NE(whole.FindKey(key.path), nullptr);
      for (const auto& value : key.values) {
        const RegistryFileValue* stored = RegistryFile::FindValue(*whole.FindKey(key.path), value.name);
        ASSERT_NE(stored, nullptr);
        EXPECT_EQ(value.data, stored->data) << value.name;
      }
    }
  }
}

// Writes the FF FE byte order mark, then each UTF-16 unit low byte first.
std::string Utf16LeWithBom(std::string_view utf8) {
  std::string out = "\xFF\xFE";
  for (const char16_t unit : Utf8ToUtf16(utf8)) {
    out += static_cast<char>(unit & 0xFF);
    out += static_cast<char>(unit >> 8);
  }
  return out;
}

TEST(RegistryFileFormat, ReadsTheRegistryEditorsUtf16Export) {
  const std::string exported = std::string(kSettings) + "\"LocalAddr\"=\"192.168.1.20\"\r\n\"Name\"=\"前台打印机\"\r\n";
  const RegistryFileParse fromUtf16 = ParseRegistryFile(Utf16LeWithBom(exported));
  ASSERT_EQ(fromUtf16.fault, RegistryFileFault::None) << fromUtf16.line;
  // Read from UTF-16, the file must give exactly what its UTF-8 text gives.
  EXPECT_EQ(FormatRegistryFile(fromUtf16.file), FormatRegistryFile(ParseRegistryFile(exported).file));
  EXPECT_EQ(RegistryFile::FindValue(fromUtf16.file.keys.at(0), "Name")->data, "前台打印机");

  std::string cut = Utf16LeWithBom(exported);
  // Dropping one byte leaves half a unit at the end, which is refused as bad encoding on the last
  // line, 10.
  cut.pop_back();
  EXPECT_EQ(ParseRegistryFile(cut).fault, RegistryFileFault::BadEncoding);
  EXPECT_EQ(ParseRegistryFile(cut).line, 10u);
  const std::string loneSurrogate =
      Utf16LeWithBom("Windows Registry Editor Version 5.00\n") + std::string("\x00\xD8", 2);
  EXPECT_EQ(ParseRegistryFile(loneSurrogate).fault, RegistryFileFault::BadEncoding);
}

// Many values, as a file filled by mistake or on purpose: linear time, and a
// stop request ends it.
std::string ManyValues(std::size_t bytes) {
  // Starts from the settings so ESN is present, then adds values with seeded random names and 24
  // to 63 x's until the size is reached.
  std::string text = kSettings;
  std::mt19937 random(7);
  while (text.size() < bytes) {
    text += "\"Value" + std::to_string(random()) + "\"=\"" + std::string(24 + random() % 40, 'x') + "\"\r\n";
  }
  return text;
}

TEST(RegistryFileFormat, ManyValuesAreReadInLinearTimeAndAStopEndsIt) {
  const std::string text = ManyValues(4 * 1024 * 1024);
  const auto start = std::chrono::steady_clock::now();
  const RegistryFileParse parse = ParseRegistryFile(text);
  const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
  std::cout << "parsed " << text.size() << " bytes in " << took.count() << " s\n";
  ASSERT_EQ(parse.fault, RegistryFileFault::None);
  EXPECT_EQ(RegistryFile::FindValue(parse.file.keys.at(0), "ESN")->data, "0F3C2A44-8B1D-4E5F-9A6B-7C8D9E0F1A2B");
  // Generous enough for sanitizer builds (2 s under ASan in Debug); the
  // quadratic parse it replaces took a minute even optimised.
  EXPECT_LT(took.count(), 20.0);

  // The callback returns true on its third call: the parse must stop then with Stopped and not
  // call it again.
  int asked = 0;
  const RegistryFileParse stopped = ParseRegistryFile(text, [&] { return ++asked == 3; });
  EXPECT_EQ(stopped.fault, RegistryFileFault::Stopped);
  EXPECT_EQ(asked, 3);
  asked = 0;
  EXPECT_EQ(ParseRegistryFile(kSettings, [&] { return ++asked > 0; }).fault, RegistryFileFault::None)
      << "a file of a normal size is read without asking";
  EXPECT_EQ(asked, 0);
}

}  // namespace
}  // namespace pavix::platform
