// Windows Firewall rules through INetFwPolicy2. The caller needs
// administrator rights to change them; reading works for everyone.
#include <windows.h>
#include <netfw.h>

#include <cctype>
#include <functional>
#include <optional>

#include "ComObjects.h"
#include "Firewall.h"

namespace pavix::platform {

namespace {

// Several rules may share a name, and the firewall removes one per call.
constexpr int kMostRulesOfOneName = 256;

// Creates a new policy object on each call and hands back its rule collection, which holds its own
// reference and so stays usable after policy is released on return. On failure errorText names the
// step that failed.
bool Rules(ComPtr<INetFwRules>& rules, std::string& errorText) {
  ComPtr<INetFwPolicy2> policy;
  HRESULT result = ::CoCreateInstance(__uuidof(NetFwPolicy2), nullptr, CLSCTX_INPROC_SERVER, __uuidof(INetFwPolicy2),
                                      policy.PutVoid());
  if (FAILED(result)) {
    errorText = ComErrorText("firewall policy", result);
    return false;
  }
  result = policy->get_Rules(rules.Put());
  if (FAILED(result)) errorText = ComErrorText("firewall rules", result);
  return SUCCEEDED(result);
}

// Compares byte by byte with each byte folded by std::tolower, so "Pavix" and "PAVIX" match;
// strings of different length fail before any byte is read. The cast to unsigned char keeps
// negative bytes out of tolower.
bool SameText(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  }
  return true;
}

// The rule as the program describes its own; false when a property cannot be read.
bool Read(INetFwRule& rule, FirewallRule& out) {
  // Every property has to be read for the rule to count; one failed getter drops the whole rule
  // instead of returning it half filled.
  Bstr name, application, remote;
  VARIANT_BOOL enabled = VARIANT_FALSE;
  NET_FW_RULE_DIRECTION direction = NET_FW_RULE_DIR_OUT;
  NET_FW_ACTION action = NET_FW_ACTION_BLOCK;
  LONG protocol = 0, profiles = 0;
  if (FAILED(rule.get_Name(name.Put())) || FAILED(rule.get_ApplicationName(application.Put())) ||
      FAILED(rule.get_RemoteAddresses(remote.Put())) || FAILED(rule.get_Enabled(&enabled)) ||
      FAILED(rule.get_Direction(&direction)) || FAILED(rule.get_Action(&action)) ||
      FAILED(rule.get_Protocol(&protocol)) || FAILED(rule.get_Profiles(&profiles))) {
    return false;
  }
  out.name = name.ToSystem();
  out.programPath = application.ToSystem();
  out.remoteAddresses = remote.ToSystem();
  out.enabled = enabled != VARIANT_FALSE;
  // True only for the shape that Add writes: inbound, allow, TCP and all profiles; any other rule
  // of the same name reads as false here.
  out.inboundTcpAllowAllProfiles = direction == NET_FW_RULE_DIR_IN && action == NET_FW_ACTION_ALLOW &&
                                   protocol == NET_FW_IP_PROTOCOL_TCP && profiles == NET_FW_PROFILE2_ALL;
  return true;
}

// The rule when it is an enabled inbound block rule for TCP (alone or with
// every protocol); nothing otherwise or when a property cannot be read.
std::optional<FirewallBlockRule> ReadBlockRule(INetFwRule& rule) {
  constexpr LONG kAnyProtocol = 256;  // NET_FW_IP_PROTOCOL_ANY
  VARIANT_BOOL enabled = VARIANT_FALSE;
  NET_FW_RULE_DIRECTION direction = NET_FW_RULE_DIR_OUT;
  NET_FW_ACTION action = NET_FW_ACTION_ALLOW;
  LONG protocol = 0;
  // The four flags are read and tested before the three strings, so the strings are fetched only
  // for rules that pass.
  if (FAILED(rule.get_Enabled(&enabled)) || FAILED(rule.get_Direction(&direction)) ||
      FAILED(rule.get_Action(&action)) || FAILED(rule.get_Protocol(&protocol))) {
    return std::nullopt;
  }
  // A rule that blocks every protocol blocks TCP too, so it counts as well as a TCP-only one.
  if (enabled == VARIANT_FALSE || direction != NET_FW_RULE_DIR_IN || action != NET_FW_ACTION_BLOCK ||
      (protocol != NET_FW_IP_PROTOCOL_TCP && protocol != kAnyProtocol)) {
    return std::nullopt;
  }
  Bstr name, application, ports;
  if (FAILED(rule.get_Name(name.Put())) || FAILED(rule.get_ApplicationName(application.Put())) ||
      FAILED(rule.get_LocalPorts(ports.Put()))) {
    return std::nullopt;
  }
  return FirewallBlockRule{name.ToSystem(), application.ToSystem(), ports.ToSystem()};
}

// Calls `visit` with each rule the firewall holds; false with the reason
// when they cannot be listed.
bool ForEachRule(const std::function<void(INetFwRule&)>& visit, std::string& errorText) {
  ComPtr<INetFwRules> rules;
  if (!Rules(rules, errorText)) return false;
  ComPtr<IUnknown> enumerator;
  ComPtr<IEnumVARIANT> items;
  HRESULT result = rules->get__NewEnum(enumerator.Put());
  // get__NewEnum gives an IUnknown, which has to be queried for IEnumVARIANT before items can be
  // fetched.
  if (SUCCEEDED(result)) result = enumerator->QueryInterface(__uuidof(IEnumVARIANT), items.PutVoid());
  if (FAILED(result)) {
    errorText = ComErrorText("firewall rule list", result);
    return false;
  }
  VARIANT item;
  ::VariantInit(&item);
  ULONG fetched = 0;
  // Next returns S_FALSE past the last rule, which ends the loop; a failing enumerator also ends
  // it, and the function still returns true.
  while (items->Next(1, &item, &fetched) == S_OK && fetched == 1) {
    ComPtr<INetFwRule> rule;
    // Items that are not dispatch objects, or do not answer for INetFwRule, are skipped without an
    // error.
    if (item.vt == VT_DISPATCH && item.pdispVal != nullptr &&
        SUCCEEDED(item.pdispVal->QueryInterface(__uuidof(INetFwRule), rule.PutVoid()))) {
      visit(*rule.Get());
    }
    ::VariantClear(&item);
  }
  return true;
}

class NetFwFirewall final : public IFirewall {
 public:
  // Each call opens COM for its own thread and empties found first, so found stays empty when the
  // rules cannot be listed; names match with SameText, ignoring case.
  bool RulesNamed(const std::string& name, std::vector<FirewallRule>& found, std::string& errorText) override {
    const ComApartment com;
    found.clear();
    return ForEachRule(
        [&](INetFwRule& rule) {
          FirewallRule read;
          if (Read(rule, read) && SameText(read.name, name)) found.push_back(std::move(read));
        },
        errorText);
  }

  // Same pattern as RulesNamed, keeping only the rules that ReadBlockRule accepts.
  bool InboundBlockRules(std::vector<FirewallBlockRule>& found, std::string& errorText) override {
    const ComApartment com;
    found.clear();
    return ForEachRule(
        [&](INetFwRule& rule) {
          if (auto read = ReadBlockRule(rule)) found.push_back(std::move(*read));
        },
        errorText);
  }

  bool Add(const FirewallRule& wanted, std::string& errorText) override {
    const ComApartment com;
    ComPtr<INetFwRules> rules;
    if (!Rules(rules, errorText)) return false;
    ComPtr<INetFwRule> rule;
    HRESULT result =
        ::CoCreateInstance(__uuidof(NetFwRule), nullptr, CLSCTX_INPROC_SERVER, __uuidof(INetFwRule), rule.PutVoid());
    if (FAILED(result)) {
      errorText = ComErrorText("firewall rule", result);
      return false;
    }
    const Bstr name = Bstr::FromSystem(wanted.name);
    const Bstr application = Bstr::FromSystem(wanted.programPath);
    const Bstr remote = Bstr::FromSystem(wanted.remoteAddresses);
    // step names the last setter tried, so the error points at the one that failed; each setter
    // runs only while all before it succeeded, and the rule joins the collection only after all of
    // them.
    const char* step = "firewall rule name";
    result = rule->put_Name(name.Get());
    if (SUCCEEDED(result)) step = "firewall rule program", result = rule->put_ApplicationName(application.Get());
    // The protocol comes before anything that depends on it, as the firewall requires.
    if (SUCCEEDED(result)) step = "firewall rule protocol", result = rule->put_Protocol(NET_FW_IP_PROTOCOL_TCP);
    if (SUCCEEDED(result)) step = "firewall rule direction", result = rule->put_Direction(NET_FW_RULE_DIR_IN);
    if (SUCCEEDED(result)) step = "firewall rule action", result = rule->put_Action(NET_FW_ACTION_ALLOW);
    if (SUCCEEDED(result)) step = "firewall rule profiles", result = rule->put_Profiles(NET_FW_PROFILE2_ALL);
    if (SUCCEEDED(result)) step = "firewall rule addresses", result = rule->put_RemoteAddresses(remote.Get());
    if (SUCCEEDED(result)) {
      step = "firewall rule state", result = rule->put_Enabled(wanted.enabled ? VARIANT_TRUE : VARIANT_FALSE);
    }
    if (SUCCEEDED(result)) step = "firewall rule addition", result = rules->Add(rule.Get());
    if (FAILED(result)) errorText = ComErrorText(step, result);
    return SUCCEEDED(result);
  }

  bool RemoveAll(const std::string& name, std::string& errorText) override {
    const ComApartment com;
    ComPtr<INetFwRules> rules;
    if (!Rules(rules, errorText)) return false;
    const Bstr ruleName = Bstr::FromSystem(name);
    // Each pass looks the name up and removes one rule of it; the not-found result ends with
    // success, so a name that has no rules at all succeeds too.
    for (int i = 0; i < kMostRulesOfOneName; ++i) {
      ComPtr<INetFwRule> existing;
      HRESULT result = rules->Item(ruleName.Get(), existing.Put());
      if (result == HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND)) return true;
      if (SUCCEEDED(result)) result = rules->Remove(ruleName.Get());
      if (FAILED(result)) {
        errorText = ComErrorText("firewall rule removal", result);
        return false;
      }
    }
    // Reached after the capped number of removals without a not-found answer.
    errorText = "firewall rule removal: more than " + std::to_string(kMostRulesOfOneName) + " rules of that name";
    return false;
  }
};

}  // namespace

// One function-local instance shared by all callers; it keeps no state of its own, as each method
// opens COM and fetches the rules itself.
IFirewall& OperatingSystemFirewall() {
  static NetFwFirewall firewall;
  return firewall;
}

}  // namespace pavix::platform
