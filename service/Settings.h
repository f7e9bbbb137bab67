#pragma once

#include <string>
#include <vector>

#include "Exception.h"
#include "NameValueList.h"

// The persistent settings: string values under one machine-wide key, read
// afresh on every call so that a value the settings dialog writes is seen by
// the next reader at once.
namespace pavix {

inline constexpr const char* kSettingsKeyPath = "SoftWare\\PavixRuzadOridova";

// A stored value that is not a string.
class RegistryReadError : public Exception {
 public:
  using Exception::Exception;
};

// The settings cannot be read as they are stored (on POSIX: the settings
// file is damaged or unreadable). The message names the file and the line
// that is wrong; nothing was written. Raised by every function below.
class SettingsFileError : public RegistryReadError {
 public:
  using RegistryReadError::RegistryReadError;
};

// The stored value of `name`, or `defaultValue` when it is absent or the key
// cannot be opened. A stored empty string is returned as such.
std::string ReadSetting(const std::string& name, const std::string& defaultValue);

// "name=value" for each requested name that has a stored value, in the order
// asked; empty when the key cannot be opened.
NameValueList ReadSettings(const std::vector<std::string>& names);

// Stores each line as a string value, in list order; names not in the list
// keep their values. False, with nothing shown, when the key cannot be opened
// or a value could not be stored (writing stops there).
bool WriteSettings(const NameValueList& list);

}  // namespace pavix
