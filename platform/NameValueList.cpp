/*
 * Stores each entry as one line of text and splits it at its first "=" on every read. As a result
 * a name cannot hold "=", while a value can.
 */
#include "NameValueList.h"

#include <algorithm>

namespace pavix {

void NameValueList::Add(std::string_view name, std::string_view value) {
  std::string line;
  line.reserve(name.size() + 1 + value.size());
  line.append(name).append("=").append(value);
  lines_.push_back(std::move(line));
}

// at throws std::out_of_range for an index past the end. A line without "=" has an empty name and
// an empty value.
std::string NameValueList::NameAt(std::size_t index) const {
  const std::string& line = lines_.at(index);
  const auto equals = line.find('=');
  return equals == std::string::npos ? std::string() : line.substr(0, equals);
}

std::string NameValueList::ValueAt(std::size_t index) const {
  const std::string& line = lines_.at(index);
  const auto equals = line.find('=');
  return equals == std::string::npos ? std::string() : line.substr(equals + 1);
}

// Scans from the front, so with duplicate names the earliest line wins, and lines without "="
// never match.
int NameValueList::IndexOfName(std::string_view name) const {
  for (std::size_t i = 0; i < lines_.size(); ++i) {
    const std::string_view line = lines_[i];
    const auto equals = line.find('=');
    if (equals != std::string_view::npos && SameTextIgnoringCase(line.substr(0, equals), name)) {
      return static_cast<int>(i);
    }
  }
  return -1;
}

// An empty value and a missing name both give "", and IndexOfName tells the two apart.
std::string NameValueList::Value(std::string_view name) const {
  const int index = IndexOfName(name);
  return index < 0 ? std::string() : ValueAt(static_cast<std::size_t>(index));
}

}  // namespace pavix
