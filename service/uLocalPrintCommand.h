#pragma once

#include <cstdint>
#include <stop_token>

#include "PrintData.h"
#include "RawDocument.h"

// Print job output: a job is a JSON list of blocks, each a list of byte values
// the app has already rendered in the printer's language. It is decoded whole,
// then written unchanged to the configured printer as one raw spooler document
// per copy.
namespace pavix {

class TJSONlist;

namespace platform {
class ISpooler;
}

// Every value becomes the low 8 bits of a 32-bit integer: numbers round to
// the nearest, ties to even; a string holding a number is read as that
// number; true is 255 and false 0. Raises, before anything is printed, on a
// block that is not a list and on a value with no integer form.
TPrintData DecodePrintJob(const TJSONlist& job);

// Decodes `job`, sends it `copies` times (none for 0 or less) and returns
// once the printer has every copy (where the spooler can tell). Raises the
// decoding error, the PrintError of the first copy that could not be spooled,
// or the NotDeliveredError of copies the printer did not take; copies that
// did not print are withdrawn, so a job sent again never prints twice.
// `stop` ends the wait as not delivered.
void PrintJob(platform::ISpooler& spooler, std::int32_t copies, const TJSONlist& job, std::stop_token stop = {});

// One copy to the printer named by the PrinterName setting, not followed.
void SendRawToPrinter(platform::ISpooler& spooler, const TPrintData& data);

}  // namespace pavix
