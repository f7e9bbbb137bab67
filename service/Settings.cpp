/*
 * Reads and writes settings as string values under kSettingsKeyPath, opening the key anew on every
 * call. Opening the key and querying a value both go through helpers that turn a
 * RegistryUnreadableError into a SettingsFileError, a one-line message naming the file, so callers
 * catch one type for a damaged store. A value that is not a string raises RegistryReadError
 * instead of reading as empty.
 */
#include "Settings.h"

#include <memory>
#include <optional>

#include "Registry.h"
#include "uTexts.h"

namespace pavix {

namespace {

// CannotRead and Stopped never reach here from ThrowSettingsFileError; they and BadData fall to
// the generic bad-data sentence.
std::string_view ReasonText(platform::RegistryUnreadableError::Reason reason) {
  using Reason = platform::RegistryUnreadableError::Reason;
  switch (reason) {
    case Reason::NoHeader: return texts::kSettingsFileNoHeader;
    case Reason::BadEncoding: return texts::kSettingsFileBadEncoding;
    case Reason::UnknownLine: return texts::kSettingsFileUnknownLine;
    case Reason::UnclosedKey: return texts::kSettingsFileUnclosedKey;
    case Reason::UnclosedText: return texts::kSettingsFileUnclosedText;
    case Reason::CannotRead:
    case Reason::Stopped:
    case Reason::BadData: break;
  }
  return texts::kSettingsFileBadData;
}

// One line that says which file, where and what, for the log or the terminal.
[[noreturn]] void ThrowSettingsFileError(const platform::RegistryUnreadableError& error) {
  using Reason = platform::RegistryUnreadableError::Reason;
  // An unreadable file reports the error's detail and no line number, and a stopped read names
  // only the file. Every other reason gives the file, the line and the reason sentence.
  if (error.reason == Reason::CannotRead) {
    throw SettingsFileError(texts::FillIn(texts::kSettingsFileUnreadable, {error.file, error.detail}));
  }
  if (error.reason == Reason::Stopped)
    throw SettingsFileError(texts::FillIn(texts::kSettingsFileReadStopped, {error.file}));
  throw SettingsFileError(
      texts::FillIn(texts::kSettingsFileDamaged,
                    {error.file, std::to_string(error.line), texts::ToSystemCodePage(ReasonText(error.reason))}));
}

std::unique_ptr<platform::IRegistryKey> OpenSettingsKey() {
  try {
    // A null result is what the three public functions treat as a key that cannot be opened.
    return platform::SystemRegistry().CreateKey(kSettingsKeyPath, platform::kKeyAllAccess);
  } catch (const platform::RegistryUnreadableError& error) {
    // ThrowSettingsFileError never returns, so this path needs no return value.
    ThrowSettingsFileError(error);
  }
}

// The stored string, nullopt when absent; a value of another type cannot be
// used as a setting and is reported rather than read as empty.
std::optional<std::string> QueryString(platform::IRegistryKey& key, const std::string& name) {
  std::optional<platform::RegistryValue> value;
  try {
    value = key.Query(name);
  } catch (const platform::RegistryUnreadableError& error) {
    ThrowSettingsFileError(error);
  }
  if (!value) return std::nullopt;
  if (!value->isString) throw RegistryReadError("The setting '" + name + "' is not stored as text");
  return std::move(value->text);
}

}  // namespace

std::string ReadSetting(const std::string& name, const std::string& defaultValue) {
  auto key = OpenSettingsKey();
  // With no key, ReadSetting gives the default, ReadSettings an empty list and WriteSettings
  // false.
  if (!key) return defaultValue;
  return QueryString(*key, name).value_or(defaultValue);
}

NameValueList ReadSettings(const std::vector<std::string>& names) {
  NameValueList list;
  auto key = OpenSettingsKey();
  if (!key) return list;
  for (const auto& name : names) {
    // Absent names are left out, not listed as empty, so the list may be shorter than `names`.
    if (auto value = QueryString(*key, name)) list.Add(name, *value);
  }
  return list;
}

bool WriteSettings(const NameValueList& list) {
  auto key = OpenSettingsKey();
  if (!key) return false;
  for (std::size_t i = 0; i < list.Count(); ++i) {
    // Stops at the first value that fails: earlier values stay written and later ones are never
    // tried.
    if (!key->SetString(list.NameAt(i), list.ValueAt(i))) return false;
  }
  return true;
}

}  // namespace pavix
