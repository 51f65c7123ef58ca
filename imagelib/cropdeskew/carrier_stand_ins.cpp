// Stand-ins for the carrier-sheet side detection and output.
#include "imagelib/cropdeskew/carrier_stand_ins.h"

#include "imagelib/cropdeskew/cdc_log.h"

// Both calls log an error and return kCdcNotSupported without touching an argument, so the outputs
// keep whatever the caller left in them and mean nothing until the result has been checked.
int32_t KZCarrierSheet(CDCSSettings*, const CDCRequest*, const CDCSideRequest*, const uint8_t*, int64_t, int64_t,
                       int64_t, int64_t, int64_t, int64_t, int64_t, int64_t, void*, CDCBadPixels*, float*, int64_t*,
                       int64_t*, int64_t*, int64_t*, int64_t*)
{
    CDC_LOG(kCdcLogError, "[%s:%d] %s Error!! Not support.\n");
    return kCdcNotSupported;
}

int32_t KZReadCDCSImage(const uint8_t*, const uint8_t*, uint8_t*, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t,
                        int32_t, int32_t, int32_t, int64_t*, int64_t*, int32_t*)
{
    CDC_LOG(kCdcLogError, "[%s:%d] %s Error!! Not support.\n");
    return kCdcNotSupported;
}
