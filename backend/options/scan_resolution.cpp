// The resolutions of a scan (see scan_resolution.h).
#include "backend/options/scan_resolution.h"

#include "backend/backend_globals.h"
#include "backend/options/source_maxima.h"

// Turns an asked resolution into the one requested from the driver, then looks up what the sheet
// is really read at.
static_assert(kScannedResolutionEntries == kHighestResolution + 1,
              "the driver's answer covers every resolution the options offer");

long RequestedResolution(const Qorvane_Scanner& s, long asked)
{
    const long lowest = g_bNewQvApi ? static_cast<long>(s.newAbility.MinimumRes) : 0;
    return asked > lowest ? asked : lowest;
}

long ScannedResolution(const Qorvane_Scanner& s, long asked)
{
    const long requested = RequestedResolution(s, asked);
    if (requested < 0 || requested >= kScannedResolutionEntries)
        return requested;
    // The dpi value is itself the index, so the table needs entries 0 to 600; a 0 entry falls back
    // to the request.
    const uint16_t scanned = s.wScannedYRes[requested];
    return scanned != 0 ? scanned : requested;
}
