#pragma once

#include <string>

#include "uPrinter.h"

namespace pavix {

// The service's state in one line of the log's language, UTF-8, as a service
// manager shows it (systemd's STATUS=): serving with the mode, port and
// printer; waiting for the printer or after a failed start, retrying by
// itself; or stopped.
std::string ServiceStatusText(const TPrinterAdpater& controller);

}  // namespace pavix
