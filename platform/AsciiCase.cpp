/*
 * Compares and converts text by folding only 'A' to 'Z', so the locale and bytes above 0x7F never
 * change a result. The prefix, suffix and equality checks test the lengths first, so they never
 * read past either view.
 */
#include "AsciiCase.h"

#include <algorithm>

namespace pavix {

namespace {

bool SameLetter(char x, char y) { return LowerAscii(x) == LowerAscii(y); }

}  // namespace

char LowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

std::string LowerCase(std::string_view text) {
  std::string result(text);
  for (char& c : result) c = LowerAscii(c);
  return result;
}

std::string UpperCase(std::string_view text) {
  std::string result(text);
  for (char& c : result) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return result;
}

bool SameTextIgnoringCase(std::string_view a, std::string_view b) {
  // The size check comes first, which keeps std::equal from reading past the end of b.
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), SameLetter);
}

bool StartsWithIgnoringCase(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && SameTextIgnoringCase(text.substr(0, prefix.size()), prefix);
}

bool EndsWithIgnoringCase(std::string_view text, std::string_view suffix) {
  // For "Upgrade: websocket" and the suffix " websocket", only the last 10 characters are
  // compared.
  return text.size() >= suffix.size() && SameTextIgnoringCase(text.substr(text.size() - suffix.size()), suffix);
}

bool ContainsIgnoringCase(std::string_view text, std::string_view part) {
  // An empty part matches any non-empty text, but with an empty text std::search returns end, so
  // the result is false.
  return std::search(text.begin(), text.end(), part.begin(), part.end(), SameLetter) != text.end();
}

}  // namespace pavix
