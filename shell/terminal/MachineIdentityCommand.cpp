#include <ostream>

#include "Commands.h"
#include "ShellTexts.h"
#include "uCommon.h"
#include "uTexts.h"

namespace pavix {

int RunMachineIdentityCommand(std::ostream& out, std::ostream& err) {
  const std::string esn = GetMachineEsn();
  if (esn.empty()) {
    err << texts::System(texts::kIdentityNotStored) << "\n";
    return 1;
  }
  out << esn << "\n";
  return 0;
}

}  // namespace pavix
