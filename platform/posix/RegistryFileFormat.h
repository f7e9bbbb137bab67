#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

// The registry export text format, so an administrator can read and edit the
// settings file with any editor, or bring an export of the registry editor:
//
//   Windows Registry Editor Version 5.00
//
//   [HKEY_LOCAL_MACHINE\SoftWare\PavixRuzadOridova]
//   "PrinterName"="Receipt \"front\""
//
// String data escapes only "\\" and "\""; other data ("dword:", "hex:") is
// kept verbatim. We write UTF-8; we read UTF-8 (with or without a byte-order
// mark) and UTF-16LE with its byte-order mark, as the registry editor exports.
namespace pavix::platform {

struct RegistryFileValue {
  std::string name;  // empty: the key's default value ("@")
  bool isString = false;
  std::string data;  // the string when isString, else the raw text after "="
  // A string read from hex(1)/hex(2) data: that text, written back as it came
  // so that the value keeps its type until it is set.
  std::string raw;
};

struct RegistryFileKey {
  std::string path;  // e.g. HKEY_LOCAL_MACHINE\SoftWare\PavixRuzadOridova
  std::vector<RegistryFileValue> values;
};

struct RegistryFile {
  std::vector<RegistryFileKey> keys;

  RegistryFileKey* FindKey(std::string_view path);
  const RegistryFileKey* FindKey(std::string_view path) const;
  static RegistryFileValue* FindValue(RegistryFileKey& key, std::string_view name);
  static const RegistryFileValue* FindValue(const RegistryFileKey& key, std::string_view name);
  // Replaces the value of that name (keeping its stored spelling) or appends it.
  static void SetString(RegistryFileKey& key, std::string_view name, std::string_view data);
};

// Why a text is not a registry file we can use.
enum class RegistryFileFault {
  None,
  NoHeader,      // the first line is not the format's header
  BadEncoding,   // neither UTF-8 nor complete UTF-16LE
  UnknownLine,   // a line that is no key, value or comment
  UnclosedKey,   // "[" without "]"
  UnclosedText,  // a quoted name or string that never ends
  BadData,       // the data after "=" is of no known form, or cut
  Stopped,       // a stop was requested before the end
};

struct RegistryFileParse {
  RegistryFile file;  // what was read; empty unless fault is None
  RegistryFileFault fault = RegistryFileFault::None;
  std::size_t line = 0;  // where the fault is, counted from 1
};

// Strict, so that a damaged file is reported rather than half read and then
// written back without what it lost. Linear in the text's size; `stop`, when
// given, is asked now and then on long texts and ends the parse when true.
// Later values of the same name and the deletions of an import ("[-key]",
// "name"=-) apply as the registry editor applies them.
RegistryFileParse ParseRegistryFile(std::string_view text, const std::function<bool()>& stop = {});
std::string FormatRegistryFile(const RegistryFile& file);

}  // namespace pavix::platform
