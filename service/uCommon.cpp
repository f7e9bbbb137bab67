/*
 * Holds settings access, the machine ESN, registration to start at log-on, and the host's IPv4
 * addresses. The settings helpers here let registry errors pass through unchanged. The ESN is
 * generated once and stored under the settings key, so later runs read the same value.
 * RegisterAutoStart reports failure only through the hooks it is given. The default hooks write to
 * standard error, open a web address, and set a process-wide flag that TerminateRequested reads.
 */
#include "uCommon.h"

#include <atomic>
#include <iostream>

#include "Autostart.h"
#include "Browser.h"
#include "HostAddresses.h"
#include "MachineIdentity.h"
#include "Registry.h"
#include "uSystemEntries.h"
#include "uTexts.h"

namespace pavix {

namespace {

std::unique_ptr<platform::IRegistryKey> OpenSettingsKey() {
  return platform::SystemRegistry().CreateKey(kSettingsKeyPath, platform::kKeyAllAccess);
}

// The stored string, nullopt when absent; a value of another type cannot be
// used as a setting and is reported rather than read as empty.
std::optional<std::string> QueryString(platform::IRegistryKey& key, const std::string& name) {
  // An exception from Query reaches the caller as thrown.
  std::optional<platform::RegistryValue> value = key.Query(name);
  if (!value) return std::nullopt;
  if (!value->isString) throw RegistryReadError("The setting '" + name + "' is not stored as text");
  return std::move(value->text);
}

// Atomic so the termination hook and TerminateRequested may run on different threads.
std::atomic<bool> terminateRequested{false};

}  // namespace

std::string ReadSetting(const std::string& name, const std::string& defaultValue) {
  auto key = OpenSettingsKey();
  if (!key) return defaultValue;
  return QueryString(*key, name).value_or(defaultValue);
}

NameValueList ReadSettings(const std::vector<std::string>& names) {
  NameValueList list;
  auto key = OpenSettingsKey();
  if (!key) return list;
  for (const auto& name : names) {
    if (auto value = QueryString(*key, name)) list.Add(name, *value);
  }
  return list;
}

bool WriteSettings(const NameValueList& list) {
  auto key = OpenSettingsKey();
  if (!key) return false;
  for (std::size_t i = 0; i < list.Count(); ++i) {
    if (!key->SetString(list.NameAt(i), list.ValueAt(i))) return false;
  }
  return true;
}

std::string GetMachineEsn() {
  auto key = OpenSettingsKey();
  // With no key an empty ESN is returned and none is generated.
  if (!key) return "";
  // A stored value, even an empty one, is returned as it is, so the ESN is made only once.
  if (auto stored = QueryString(*key, "ESN")) return *stored;
  const std::string braced = platform::NewRegistryGuidText();
  // Keeps everything between the first and last characters: a text of n characters gives the n−2
  // from the second on.
  std::string esn = braced.substr(1, braced.size() - 2);
  // An identity that was not stored would change with every run and break
  // the pairing; better none than a passing one.
  return key->SetString("ESN", esn) ? esn : "";
}

AutoStartFailureHooks DefaultAutoStartFailureHooks() {
  // Both the message and the log line go to standard error. Requesting termination only sets the
  // flag; nothing stops until someone polls TerminateRequested.
  return {
      [](const std::string& message) { std::cerr << message << std::endl; },
      [](const std::string& url) { platform::OpenWebAddress(url); },
      [] { terminateRequested = true; },
      [](const std::string& line) { std::cerr << line << std::endl; },
  };
}

bool TerminateRequested() { return terminateRequested; }

void RegisterAutoStart(const std::string& exePath, const AutoStartFailureHooks& onFailure) {
  // Once the autostart entry is written, a failed logon task is only logged, and only when a log
  // hook is set.
  if (platform::WriteAutostartEntry(texts::System(texts::kAutoStartEntryName), exePath)) {
    std::string errorText;
    if (!RegisterLogonTask(exePath, errorText) && onFailure.log) {
      onFailure.log(texts::System(texts::kLogonTaskFailed) + errorText);
    }
    return;
  }
  // If the entry cannot be written, the message, the help page and the termination request follow
  // in that order, with no check that each hook is set.
  onFailure.showMessage(texts::System(texts::kRunAsAdministrator));
  onFailure.openWebAddress(kHelpPageUrl);
  onFailure.requestTerminate();
}

int GetLocalAddresses(std::vector<std::string>& list) {
  // 0 when listing fails; otherwise the size of `list` after the call.
  if (!platform::ListHostIPv4Addresses(list)) return 0;
  return static_cast<int>(list.size());
}

}  // namespace pavix
