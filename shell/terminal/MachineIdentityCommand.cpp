#include <exception>
#include <ostream>

#include "Commands.h"
#include "ShellTexts.h"
#include "uCommon.h"
#include "uTexts.h"

namespace pavix {

int RunMachineIdentityCommand(std::ostream& out, std::ostream& err) {
  std::string esn;
  try {
    esn = GetMachineEsn();
  } catch (const std::exception& error) {
    // A settings file that cannot be read: say which and why, as the other commands' errors do.
    err << error.what() << "\n";
    return 1;
  }
  if (esn.empty()) {
    err << texts::ToSystemCodePage(texts::kIdentityNotStored) << "\n";
    return 1;
  }
  out << esn << "\n";
  return 0;
}

}  // namespace pavix
