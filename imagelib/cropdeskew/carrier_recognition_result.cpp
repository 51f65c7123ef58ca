// End of a recogniser pass: the outputs in their fixed order, then the top update.
#include "imagelib/cropdeskew/carrier_recognition_result.h"

#include "imagelib/cropdeskew/cdc_log.h"

namespace {
// Hands one recogniser pass back to its caller, logging each value that is actually written.
// Absent targets are skipped, so a caller may ask for any subset. The IsCarrierSheet pointer is
// also a switch: without it the top border stays where it is, even when a sheet was found.
void put(int32_t* target, int32_t value, const char* format)
{
    if (!target) return;
    *target = value;
    MDBG(kCdcLogCall, "", "", format, VeltroSourceName(__FILE__), __LINE__, "csWriteOutputs", value);
}
}  // namespace

void csWriteOutputs(const CSOutputs& out, const CSFound& found, int result, double ptnHeight,
                    const CarrierSkewFrame& frame, CDCInfo& info)
{
    put(out.IsCarrierSheet, found.isCarrierSheet, "[%s:%d] %s CS Recognition - IsCarrierSheet: %d\n");
    put(out.IsCSInvert, found.isInvert, "[%s:%d] %s CS Recognition - IsCSInvert: %d\n");
    put(out.CSLeftX, found.leftX, "[%s:%d] %s CS Recognition - CSLeftX: %d\n");
    put(out.CSLeftY, found.leftY, "[%s:%d] %s CS Recognition - CSLeftY: %d\n");
    put(out.CSRightX, found.rightX, "[%s:%d] %s CS Recognition - CSRightX: %d\n");
    put(out.CSRightY, found.rightY, "[%s:%d] %s CS Recognition - CSRightY: %d\n");
    // On any other result the caller's height keeps its earlier value.
    if (result == kCdcOk && out.CSPtnHeight) {
        *out.CSPtnHeight = ptnHeight;
        CDC_LOG(kCdcLogCall, "[%s:%d] %s CS Recognition - CSPtnHeight: %lf\n", ptnHeight);
    }
    // The finding is tested rather than the result, since result 1 also covers a pass that
    // recognised nothing.
    if (out.IsCarrierSheet && found.isCarrierSheet != 0) {
        csMoveTopBorder(frame, info);
        CDC_LOG(kCdcLogCall, "[%s:%d] %s CS Recognition - New PosY of Top: %d\n", frame.yT);
    }
}
