// The engine's process-global records and the option-word helpers.
#include "imagelib/cropdeskew/cdc_records.h"

namespace {
// Holds the engine's one process-wide state, handed out by reference so that a write is seen by
// each later caller.
CDCRecordSet gRecordSets[2];
CDCModule gModule;
}  // namespace

CDCRecordSet& cdcRecordSet(int set) { return gRecordSets[set ? 1 : 0]; }

CDCModule& cdcModule() { return gModule; }

int32_t cdcOutAngleFromOrientation(int64_t orientationAngle)
{
    int64_t a = orientationAngle % 360;
    // The remainder keeps its sign: -90 stays -90 and becomes 270 here.
    if (a < 0) a += 360;
    if (a < 45) return 0;
    if (a < 135) return 90;
    if (a < 225) return 180;
    if (a < 315) return 270;
    return 0;
}
