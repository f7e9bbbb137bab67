#include "PairingAddress.h"

#include <algorithm>
#include <utility>

#include "HostAddresses.h"
#include "ShellTexts.h"

namespace pavix {

namespace {

// Only the UI thread lists and only tests replace it, between runs.
HostAddressLister& Lister() {
  static HostAddressLister lister = platform::ListHostIPv4Addresses;
  return lister;
}

// Four numbers of 0-255 with dots between; a host name is not compared.
bool IsDottedIPv4(const std::string& text) {
  int parts = 0;
  std::size_t at = 0;
  while (parts < 4) {
    std::size_t digits = 0;
    int value = 0;
    while (at < text.size() && text[at] >= '0' && text[at] <= '9' && digits < 3) {
      value = value * 10 + (text[at] - '0');
      ++at;
      ++digits;
    }
    if (digits == 0 || value > 255) return false;
    ++parts;
    if (parts < 4) {
      if (at >= text.size() || text[at] != '.') return false;
      ++at;
    }
  }
  return at == text.size();
}

}  // namespace

std::optional<std::vector<std::string>> AddressesWithout(const std::string& saved) {
  if (!IsDottedIPv4(saved)) return std::nullopt;
  // The PC never loses its loopback addresses, though the lists leave them out.
  if (saved.starts_with("127.")) return std::nullopt;
  std::vector<std::string> current;
  if (!Lister()(current)) return std::nullopt;
  if (std::find(current.begin(), current.end(), saved) != current.end()) return std::nullopt;
  return current;
}

std::string AddressGoneText(const std::string& saved, const std::vector<std::string>& current) {
  std::string list;
  for (const auto& address : current) {
    if (!list.empty()) list += texts::kAddressGoneSeparator;
    list += address;
  }
  if (list.empty()) list = texts::kAddressGoneNoAddress;
  return texts::FillInUtf8(texts::kAddressGone, {saved, list});
}

std::string AddressGoneLabel(const std::string& saved) { return texts::FillInUtf8(texts::kAddressGoneLabel, {saved}); }

ScopedHostAddressesOverride::ScopedHostAddressesOverride(HostAddressLister lister)
    : previous_(std::exchange(Lister(), std::move(lister))) {}

ScopedHostAddressesOverride::~ScopedHostAddressesOverride() { Lister() = std::move(previous_); }

}  // namespace pavix
