// The option table of the open scanner: 37 descriptors in eight groups and their values,
// built from the option rows (option_rows.h).
#pragma once

#include <sane/sane.h>

#include "backend/backend_records.h"

// Builds the descriptors and initial values from the device record's lists and the
// abilities and NVM block read at open. SANE_STATUS_NO_MEM when a string value cannot
// be copied (what was copied is freed by FreeSANEOptions).
SANE_Status InitSANEOptions(Qorvane_Scanner* s);

// Frees the string values; safe on a table that was never built.
void FreeSANEOptions(Qorvane_Scanner* s);

// Available physical memory in MiB: the upper end of the memory-size cache setting.
SANE_Word AvailableMemoryMiB();
