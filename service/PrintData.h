#pragma once

#include <cstdint>
#include <vector>

#include "Exception.h"

// A print job as the printer gets it, and how sending it fails: shared by
// whoever decodes jobs, sends them and follows them to the printer.
namespace pavix {

using TPrintItem = std::vector<std::uint8_t>;  // one block, written with one spooler write
using TPrintData = std::vector<TPrintItem>;    // a whole job, blocks in order

// The printer did not take a document; the message names the printer and the
// step that failed.
class PrintError : public Exception {
 public:
  using Exception::Exception;
};

// The printer did not take the job; the message (system code page) says why
// and what became of its copies. No copy of it is left in the queue, unless
// the message says so.
class NotDeliveredError : public PrintError {
 public:
  using PrintError::PrintError;
};

}  // namespace pavix
