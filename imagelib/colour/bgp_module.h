// Background processing: the parameter record and results of the background module,
// its busy mark, allocation wrappers and log lines.
#pragma once

#include <cstdint>

#include "imagelib/services/logger.h"
#include "imagelib/services/result_codes.h"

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

#define BGP_ARG(name) BGP_LOG(0x80000002, "In: " #name "=%d\n", int(name))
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

// The wrappers' message and status for an engine result (2: message 0, status -1024).
ImageResult bgpMapResult(int32_t rc);

// The dynamic-threshold level of a foreground sensitivity 0..20 (84 .. 2).
int32_t bgpForegroundLevel(int32_t sensitivity);

struct BGPColorInfo;

// The colours of interest of a page, largest first into pColor[0 .. *plColorCount - 1]
// (1..16 records). With `foregroundGiven` the caller's mask (255 = candidate) is used;
// with `foregroundOnly` the candidates are the page's dark pixels, and pMaskROI (when
// given) receives them with each found colour's number. 2 for a page under an inch.
int32_t KZBGPColorDetection(const BGPParameter* pParam, int32_t* plColorCount, int32_t MaxColorCount,
                            BGPColorInfo* pColor, const uint8_t* pSrc, int32_t bits, int32_t channels,
                            int32_t sequence, int32_t width, int32_t height, int32_t bytesPerLine, int32_t xRes,
                            int32_t yRes, int32_t detectRes, int32_t foregroundGiven, const uint8_t* foreground,
                            int32_t foregroundBytesPerLine, int32_t foregroundOnly, uint8_t* pMaskROI,
                            int32_t roiBytesPerLine);

#pragma pack(push, 1)
// The public record of one detected colour.
struct BGPColor {
    int64_t lIndex, lColorIndex, lFeatureType, lRegionSizeRatio, lC1C2Ratio;
    uint8_t R, G, B;
    uint8_t reserved[5];
    int64_t LCC[3], lLCCRangeL[3], lLCCRangeH[3];
};
#pragma pack(pop)
static_assert(sizeof(BGPColor) == 120, "BGPColor is 120 bytes");

// The checked entry of the colour detection; lMode 0..5 asks for kinds 3..8.
int64_t bgpColorDetection(int64_t* plColorCount, int64_t MaxColorCount, BGPColor* pColor, const uint8_t* pSrc,
                          int64_t lBitsPerPixel, int64_t lChannelSeq, int64_t lWidth, int64_t lHeight,
                          int64_t lBytesPerLine, int64_t lXResolution, int64_t lYResolution,
                          int64_t DetectResolution, int64_t lMode, int64_t lDetectForegroundOnly,
                          int64_t lPerformanceMode, uint8_t byThreshold, uint8_t byForegroundSensitivity,
                          int64_t lColorDetectRange, int64_t lErosionIterations, uint8_t* pMaskROI,
                          int64_t lROIBytesPerLine, int64_t* pStatus);
