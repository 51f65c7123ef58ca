// The resolutions a scan at the "resolution" option's value runs at: the one the driver
// is asked for, and the one the scanner reads the sheet at, which the driver may resize
// from. Lengths the scanner holds a scan to (its long-page table) are lengths at the
// latter; the option ranges and the scan request both take them from here.
#pragma once

#include "backend/backend_records.h"

// The resolution the driver is asked for: with the QV API the scanner's minimum when
// `asked` is below it (the page is brought down to `asked` after it arrives), else asked.
long RequestedResolution(const Qorvane_Scanner& s, long asked);

// The vertical resolution the scanner reads the sheet at: the driver's answer for the
// requested resolution (read at open, TAG_SCANNED_RESOLUTIONS), the requested one where
// the driver gave none.
long ScannedResolution(const Qorvane_Scanner& s, long asked);
