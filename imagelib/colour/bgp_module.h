// Background processing: the parameter record and results of the background module,
// its busy mark, allocation wrappers and log lines.
#pragma once

#include <cstdint>

#include "imagelib/interface/services/logger.h"

// Results of the module's engines and steps: 1 success (0 or more other than 2 counts
// as success for the wrappers).
enum BGPResult : int32_t {
    kBgpSuccess = 1,
    kBgpTooSmall = 2,
    kBgpWrongParameters = -2,
    kBgpFailedStep = -3,
    kBgpNotSupported = -4,
    kBgpDynamicThresholdFailed = -7,
    kBgpNoMemory = -9,
    kBgpMissingBuffer = -10,
};

struct BGPParameter {
    int32_t lMode;
    int32_t lDoRemoveAll;
    int32_t lDisableHatchRemoval;
    int32_t lPerformanceMode;  // 0 dynamic, 1 fixed, 2 detected threshold
    uint8_t byThreshold;
    int32_t lPadWithBG;
    int32_t lFillR, lFillG, lFillB;
    int32_t lRegionSize100In2;
    uint8_t byForegroundSensitivity;
    uint8_t byBackgroundSensitivity;
    int32_t lColorDetectRange;
    int32_t lErosionIterations;
};

// An 8-bit page as the steps take it: channels 1, 3 or 4 in a channel sequence 0..5.
struct BgpImage {
    const uint8_t* data;
    int32_t channels, sequence, width, height, bytesPerLine, xRes, yRes;
};

// A byte plane (mask or reduced plane): pointer to pixel (0, 0) and its row stride.
struct BgpPlane {
    uint8_t* data;
    int32_t width, height, bytesPerLine, res;
};

void bgpAcquire();
void bgpRelease();
int32_t bgpBusyMark();

// The wrapper's output image (library allocator, released by the caller) and the
// module's scratch (system allocator). Neither clears the block.
void* bgpAllocateRetryExt(void* p, uint64_t size);
void* bgpAllocateRetry(void* p, uint64_t size);
void bgpFreeScratch(void* p);

#define BGP_LOG(level, format, ...) MDBG(level, "", "", "[%s:%d] %s " format, VELTRO_HERE, ##__VA_ARGS__)
#define BGP_WRONG_PARAMETERS() BGP_LOG(0x80000001, "Error!! Wrong parameters.\n")
#define BGP_NO_MEMORY(size) BGP_LOG(0x80000001, "Error!! - Memory allocated. AllocatedSize=%u\n", unsigned(size))

// The engine behind bgpBackgroundProcess.
int32_t KZBGPBackgroundProcessing(const BGPParameter* pParam, const uint8_t* pSrc, uint8_t* pDst, int32_t bits,
                                  int32_t channels, int32_t sequence, int32_t width, int32_t height,
                                  int32_t srcBytesPerLine, int32_t dstBytesPerLine, int32_t xRes, int32_t yRes);

// Checks its arguments, allocates *pDst when it is NULL (released again on failure),
// runs the engine and maps its result: 2 gives message 0 with status -1024.
int64_t bgpBackgroundProcess(const uint8_t* pSrc, uint8_t** pDst, int64_t lBitsPerPixel, int64_t lChannelSeq,
                             int64_t lWidth, int64_t lHeight, int64_t lBytesPerLine, int64_t lXResolution,
                             int64_t lYResolution, int64_t lMode, int64_t lDoRemoveAll, int64_t lPadWithBG,
                             int64_t lDisableHatchRemoval, int64_t lPerformanceMode, uint8_t byThreshold,
                             int64_t lRegionSize100In2, uint8_t byForegroundSensitivity,
                             uint8_t byBackgroundSensitivity, uint8_t byFillR, uint8_t byFillG, uint8_t byFillB,
                             int64_t* pStatus);

// The document threshold of a page (1 with *pFound and *pThreshold, 2 for a page under
// an inch, which leaves both untouched).
int32_t KZBGPAutoThreshold(const uint8_t* pSrc, int32_t bits, int32_t channels, int32_t sequence, int32_t width,
                           int32_t height, int32_t bytesPerLine, int32_t xRes, int32_t yRes, int32_t floorFlag,
                           int32_t floorValue, int32_t* pFound, int32_t* pThreshold);
