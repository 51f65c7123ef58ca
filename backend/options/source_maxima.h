// The largest scan area and the highest resolution of a source, from the ability record
// of the bound interface (QV API sizes are pixels at BaseRes; the older interface's are
// 1/300 inch).
#pragma once

#include <sane/sane.h>

#include <cstdint>

#include "backend/backend_records.h"

struct SourceMaxima {
    uint32_t width;   // in the ability record's unit
    uint32_t length;
    uint32_t unitRes;  // dots per inch of that unit; 0 when the record gives none
};

// What a sheet-fed scanner can take, whatever its device says: a sheet no wider than a
// ledger sheet fed sideways, and no longer than the longest page the reference build
// offers (at 150 dpi). Sizes beyond these are a device's error, not paper.
constexpr uint32_t kWidestSheetInches = 17;
constexpr uint32_t kLongestSheetInches = 240;

// A device's size in units of unitRes dpi, cut to `inches` with a log line naming `what`
// when the device claims more; unchanged when the unit is unknown (0).
uint32_t SheetUnits(uint32_t value, uint32_t unitRes, uint32_t inches, const char* what);

// Flatbed for QV_NORMAL, the larger of flatbed and feeder for QV_AUTOMATIC, the feeder
// for every other source; each size cut to a sheet (SheetUnits).
SourceMaxima MaximaOfSource(const Qorvane_Scanner& s, int mode);

// The resolution range's ends over every source.
constexpr SANE_Int kLowestResolution = 75;
constexpr SANE_Int kHighestResolution = 600;

// The highest resolution a scan from the source may ask for: kHighestResolution, or less
// where the QV API's record names less for the source (the scanner's optical resolution,
// and its highest vertical resolution on the flatbed or in the feeder, which the driver
// refuses to exceed). A value below kLowestResolution claims nothing. QV_AUTOMATIC takes
// the larger of flatbed and feeder, as its area does.
SANE_Int HighestResolutionOfSource(const Qorvane_Scanner& s, int mode);

// Step of the scan-area ranges: none. Millimetres typed as decimals (215.9, 279.4)
// lie on no coarser grid of fixed-point values, and every maximum is a range end;
// with a step those would be "rounded" (and a maximum off the step cut below it). The
// scan request takes the area to the micrometre.
constexpr SANE_Word kAreaQuant = 0;

// A length in the ability record's unit as SANE fixed-point millimetres (cut to an
// integer, as SANE_FIX cuts a typed length); 0 when the unit is unknown.
SANE_Fixed UnitsToFixedMm(uint32_t value, uint32_t unitRes);
