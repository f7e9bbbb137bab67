/*
 * Trims spaces, tabs, CR and LF from both ends of a view without copying, e.g. " a b\r\n" gives "a
 * b".
 */
#include "HttpText.h"

namespace pavix::net {

std::string_view Trim(std::string_view text) {
  const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  return text;
}

}  // namespace pavix::net
