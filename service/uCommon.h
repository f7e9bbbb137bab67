#pragma once

// The unit the rest of the program has always included for these: the
// settings, the machine identity, the start at log-on and the host's
// addresses, each in a file of its own.
#include "AutoStartRegistration.h"
#include "LocalAddresses.h"
#include "MachineEsn.h"
#include "Settings.h"
