// The closing log lines of the backing measurements, and their rounding.
#pragma once

#include <cstdint>

#include "imagelib/cropdeskew/cdc_log.h"

// Truncation of a + 0.5 towards zero, in single precision as the measurements take it.
inline int32_t cdcRoundF(float a) { return int32_t(a + 0.5f); }

// Logs the failure text of rc (if any) and "MSGOut" under the caller's name; returns rc.
inline int cdcBackingResult(int rc, uint32_t level, const char* func)
{
    const char* file = VeltroSourceName(__FILE__);
    if (rc == kCdcNotSupported) MDBG(kCdcLogError, "", "", "[%s:%d] %s Error!! Unsopported mode.\n", file, __LINE__, func);
    if (rc == kCdcWrongParameters) MDBG(kCdcLogError, "", "", "[%s:%d] %s Error!! Wrong parameters.\n", file, __LINE__, func);
    if (rc == kCdcNoBackground) MDBG(kCdcLogError, "", "", "[%s:%d] %s Warning!! No background.\n", file, __LINE__, func);
    MDBG(level, "", "", "[%s:%d] %s MSGOut: %d\n", file, __LINE__, func, rc);
    return rc;
}
