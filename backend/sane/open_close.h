// Opening a scanner from the device list, and closing it.
#pragma once

#include <sane/sane.h>

#include "backend/backend_records.h"
#include "backend/sane/sane_entry_points.h"

// Reads the scanner's NVM block into newNvmdata200 (or nvmdata with the older
// interface). 1 read (or nothing to read), 0 failed; *status is the SANE status.
int ReadScannerNVRAM(Qorvane_Scanner* s, SANE_Status* status);

// Frees the device record of the last open with its strings and lists.
void FreeCurrentDevice();
