#pragma once

#include <memory>
#include <string>

#include "PrintData.h"

// One copy of a job as one raw spooler document named "pavix".
namespace pavix {

namespace platform {
class ISpooledDocument;
class ISpooler;
}  // namespace platform

// Sends `data` to `printer`, held in the queue until released when `hold` is
// set and the spooler can hold it. A failure raises PrintError, which names
// the printer, the step that failed and the spooler's own words. The document
// as the spooler holds it, or nullptr where the spooler cannot follow documents.
std::unique_ptr<platform::ISpooledDocument> SendRawToPrinter(platform::ISpooler& spooler, const TPrintData& data,
                                                             const std::string& printer, bool hold);

}  // namespace pavix
