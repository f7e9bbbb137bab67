#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "Exception.h"

// The machine-wide settings hive: HKEY_LOCAL_MACHINE on Windows, a registry
// export file on POSIX (see posix/FileRegistry.cpp). Names of keys and values
// are case-insensitive; texts are in the system code page.
namespace pavix::platform {

inline constexpr std::uint32_t kKeyAllAccess = 0xF003F;
inline constexpr std::uint32_t kKeyRead = 0x20019;
inline constexpr std::uint32_t kKey64BitView = 0x0100;

struct RegistryValue {
  bool isString = false;  // REG_SZ or REG_EXPAND_SZ; anything else cannot be read as a setting
  std::string text;       // the string, cut at its first NUL; empty for other types
};

// An open key; destroying it closes it.
class IRegistryKey {
 public:
  virtual ~IRegistryKey() = default;
  // Raises RegistryUnreadableError when the hive became unreadable since the key was opened.
  virtual std::optional<RegistryValue> Query(std::string_view valueName) = 0;
  // Stores a REG_SZ value (cut at its first NUL); false when the store failed.
  virtual bool SetString(std::string_view valueName, std::string_view value) = 0;
};

// The hive is there but cannot be read as it stands: on POSIX a settings file
// that cannot be read or parsed. Nothing is written to it meanwhile. The
// message is for diagnostics; callers tell the user from the fields.
class RegistryUnreadableError : public Exception {
 public:
  enum class Reason {
    CannotRead,    // `detail` says why (the system's error text)
    NoHeader,      // the first line is not a registry export's
    BadEncoding,   // neither UTF-8 nor UTF-16LE with a byte-order mark
    UnknownLine,   // no key, value or comment
    UnclosedKey,   // "[" without "]"
    UnclosedText,  // a quote that never ends
    BadData,       // data of no known form, or cut
    Stopped,       // the program was asked to end while reading
  };

  RegistryUnreadableError(std::string file, Reason reason, std::size_t line, std::string detail = {})
      : Exception("The settings file " + file + " cannot be read (line " + std::to_string(line) + ")"),
        file(std::move(file)),
        reason(reason),
        line(line),
        detail(std::move(detail)) {}

  std::string file;  // in the system code page
  Reason reason;
  std::size_t line;    // counted from 1; 0 when the fault has no line
  std::string detail;  // in the system code page
};

class IRegistry {
 public:
  virtual ~IRegistry() = default;
  // Opens HKEY_LOCAL_MACHINE\subKey, creating it when missing; nullptr when it
  // cannot be opened with `access` (typically: no administrator rights).
  // Raises RegistryUnreadableError when the hive cannot be read.
  virtual std::unique_ptr<IRegistryKey> CreateKey(std::string_view subKey, std::uint32_t access) = 0;
};

IRegistry& SystemRegistry();

}  // namespace pavix::platform
