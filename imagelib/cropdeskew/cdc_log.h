// Log lines of the crop and deskew engine, each headed "[file:line] function".
#pragma once
#include "imagelib/services/logger.h"

constexpr uint32_t kCdcLogError = 0x80000001;
constexpr uint32_t kCdcLogInner = 0x80000004;
constexpr uint32_t kCdcLogCall = 0x80000005;
constexpr uint32_t kCdcLogDetail = 0x80000006;
constexpr uint32_t kCdcLogFree = 0x80000009;

#define CDC_LOG(level, format, ...) MDBG(level, "", "", format, VELTRO_HERE, ##__VA_ARGS__)

// Runs an operation between its "In" and "MSGOut" lines at the call level.
template <typename Body>
int cdcLoggedCall(Body body)
{
    CDC_LOG(0x80000005, "[%s:%d] %s In\n");
    const int rc = body();
    CDC_LOG(0x80000005, "[%s:%d] %s MSGOut: %d\n", rc);
    return rc;
}

// Result codes of the engine's inner operations.
constexpr int kCdcOk = 1;
constexpr int kCdcWrongParameters = -2;
constexpr int kCdcNotSupported = -4;
constexpr int kCdcNoMemory = -9;
constexpr int kCdcNoBackground = 103;
