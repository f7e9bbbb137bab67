#pragma once

#include <memory>
#include <string>

#include "PrintData.h"

// One copy of a job as one raw spooler document named "pavix".
namespace pavix {

namespace platform {
class ISpooledDocument;
}

// Sends `data` to `printer`, held in the queue until released when `hold` is
// set and the spooler can hold it; every spooler step is checked and a
// failure raises PrintError. The document as the spooler holds it, or
// nullptr where the spooler cannot follow documents.
std::unique_ptr<platform::ISpooledDocument> SendRawToPrinter(const TPrintData& data, const std::string& printer,
                                                             bool hold);

}  // namespace pavix
