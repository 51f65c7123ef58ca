// Source maxima (see source_maxima.h).
#include "backend/options/source_maxima.h"

#include <algorithm>

#include "backend/backend_globals.h"
#include "backend/sanei/sanei_debug.h"

namespace {

constexpr uint32_t kOlderUnitRes = 300;

}  // namespace

uint32_t SheetUnits(uint32_t value, uint32_t unitRes, uint32_t inches, const char* what)
{
    // The product is taken in 64 bits so that a huge unitRes cannot wrap it. At 300 dpi, 17 inches
    // are 5100 units, so a claimed 6000 comes back as 5100. A unit of 0 must skip the cut, as the
    // limit would then be 0 too.
    const uint64_t most = uint64_t{inches} * unitRes;
    if (unitRes == 0 || value <= most)
        return value;
    DBG(1, "The scanner claims a %s of %u units at %u dpi; a sheet-fed scanner takes at most %u in: cut to %llu\n",
        what, value, unitRes, inches, static_cast<unsigned long long>(most));
    return static_cast<uint32_t>(most);
}

SourceMaxima MaximaOfSource(const Qorvane_Scanner& s, int mode)
{
    uint32_t fbW, fbL, adfW, adfL, unit;
    if (g_bNewQvApi) {
        fbW = s.newAbility.FlatbedMaxWidth;
        fbL = s.newAbility.FlatbedMaxLength;
        adfW = s.newAbility.ADFMaxWidth;
        adfL = s.newAbility.ADFMaxLength;
        unit = s.newAbility.BaseRes;
    } else {
        fbW = s.ability_ex.FlatbedMaxWidth;
        fbL = s.ability_ex.FlatbedMaxLength;
        adfW = s.ability_ex.ADFMaxWidth;
        adfL = s.ability_ex.ADFMaxLength;
        unit = kOlderUnitRes;
    }
    fbW = SheetUnits(fbW, unit, kWidestSheetInches, "flatbed width");
    fbL = SheetUnits(fbL, unit, kLongestSheetInches, "flatbed length");
    adfW = SheetUnits(adfW, unit, kWidestSheetInches, "feeder width");
    adfL = SheetUnits(adfL, unit, kLongestSheetInches, "feeder length");
    if (mode == QV_NORMAL)
        return {fbW, fbL, unit};
    // Width and length are compared separately and may come from different sources: a 2550 by 4200
    // flatbed and a 2600 by 3300 feeder give 2600 by 4200.
    if (mode == QV_AUTOMATIC)
        return {std::max(fbW, adfW), std::max(fbL, adfL), unit};
    return {adfW, adfL, unit};
}

namespace {

// The lower of the highest resolution and a limit the scanner gives.
SANE_Int Within(SANE_Int highest, uint32_t limit)
{
    // Comparing unsigned keeps a very large limit from turning negative; the cast is reached only
    // by values from 75 up to just below highest.
    return limit >= static_cast<uint32_t>(kLowestResolution) && limit < static_cast<uint32_t>(highest)
               ? static_cast<SANE_Int>(limit)
               : highest;
}

}  // namespace

SANE_Int HighestResolutionOfSource(const Qorvane_Scanner& s, int mode)
{
    if (!g_bNewQvApi)
        return kHighestResolution;
    const DEVICEABILITY_VER200& a = s.newAbility;
    // The optical limit is applied first and caps both motor limits. With optical 400, flatbed
    // motor 600 and feeder motor 300, the flatbed gets 400, the feeder 300 and Automatic 400.
    const SANE_Int optical = Within(kHighestResolution, a.OpticalRes);
    const SANE_Int flatbed = Within(optical, a.FlatbedMotorRes);
    const SANE_Int feeder = Within(optical, a.ADFMotorRes);
    if (mode == QV_NORMAL)
        return flatbed;
    if (mode == QV_AUTOMATIC)
        return std::max(flatbed, feeder);
    return feeder;
}

SANE_Fixed UnitsToFixedMm(uint32_t value, uint32_t unitRes)
{
    if (unitRes == 0)
        return 0;
    // A SANE_Fixed counts 1/65536 mm. 2550 units at 300 dpi are 215.9 mm, or 14149222 after the
    // fraction is dropped. The cap must come before the cast, because converting a double too
    // large for the integer type is undefined.
    const double fixed = static_cast<double>(value) * 25.4 / unitRes * 65536.0;
    return static_cast<SANE_Fixed>(std::min(fixed, 2147483647.0));
}
