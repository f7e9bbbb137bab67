// Fuzz target of the settings file reader: any bytes. A damaged text yields
// nothing but its fault and line; what is read must write, and what is
// written must read back to the same text.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "RegistryFileFormat.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace pavix::platform;
  const RegistryFileParse parse = ParseRegistryFile(std::string_view(reinterpret_cast<const char*>(data), size));
  if (parse.fault != RegistryFileFault::None) {
    if (!parse.file.keys.empty() || parse.line == 0) std::abort();
    return 0;
  }
  const std::string written = FormatRegistryFile(parse.file);
  const RegistryFileParse again = ParseRegistryFile(written);
  if (again.fault != RegistryFileFault::None || FormatRegistryFile(again.file) != written) std::abort();
  return 0;
}
