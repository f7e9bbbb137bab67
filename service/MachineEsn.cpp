#include "MachineEsn.h"

#include "MachineIdentity.h"
#include "Settings.h"
#include "SettingsVocabulary.h"

namespace pavix {

std::string GetMachineEsn() {
  const NameValueList stored = ReadSettings({settings::kEsn});
  if (stored.Count() == 1) return stored.ValueAt(0);
  const std::string braced = platform::NewRegistryGuidText();
  std::string esn = braced.substr(1, braced.size() - 2);
  NameValueList identity;
  identity.Add(settings::kEsn, esn);
  // An identity that was not stored would change with every run and break
  // the pairing; better none than a passing one.
  return WriteSettings(identity) ? esn : "";
}

}  // namespace pavix
