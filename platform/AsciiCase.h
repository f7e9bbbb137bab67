#pragma once

#include <string>
#include <string_view>

// Letter case of ASCII only, whatever the locale: header names, methods,
// media types, settings and spooler names compare this way.
namespace pavix {

char LowerAscii(char c);
std::string LowerCase(std::string_view text);
std::string UpperCase(std::string_view text);

bool SameTextIgnoringCase(std::string_view a, std::string_view b);
bool StartsWithIgnoringCase(std::string_view text, std::string_view prefix);
bool EndsWithIgnoringCase(std::string_view text, std::string_view suffix);
bool ContainsIgnoringCase(std::string_view text, std::string_view part);

}  // namespace pavix
