// The option table of the open scanner.
#pragma once

#include <sane/sane.h>

#include "backend/backend_records.h"

// Builds the descriptors and initial values from the device record and the abilities
// read at open. For now only the option count is offered: the full table with its
// handlers comes with option access.
SANE_Status InitSANEOptions(Qorvane_Scanner* s);

// Frees what InitSANEOptions allocated (string values).
void FreeSANEOptions(Qorvane_Scanner* s);
