#pragma once

#include <string>
#include <string_view>

#include "AsciiCase.h"

// Small text helpers of the HTTP code; letter case is AsciiCase.h's.
namespace pavix::net {

std::string_view Trim(std::string_view text);

}  // namespace pavix::net
