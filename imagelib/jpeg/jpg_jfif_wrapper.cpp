// The codec's entry to the JFIF chunk collector: its result codes and log lines, its
// sampling codes, strips of 16-line multiples and its own identification comment.
#include "imagelib/jpeg/jpg_jfif_wrapper.h"

#include "imagelib/jpeg/jpg_log.h"

namespace {

// 56 bytes: the COM segment's length 58 counts them and its two length bytes.
constexpr char kWrapperText[] = "Veltro JPEG codec, JFIF wrapper of delivered chunks 1.00";
// sizeof counts the terminating zero, hence the minus 1. The 56 is repeated as commentLength in
// kCodecJfif, so a changed text needs both numbers changed.
static_assert(sizeof(kWrapperText) - 1 == 56, "the identification text is 56 bytes");

// The values follow JfifDialect's member order. A negative restart interval does not count as set
// here, so the nDRI of -1 that Acceptable lets through does not put restart markers between
// chunks.
const JfifDialect kCodecJfif = {
    {0, 16, 32, 48}, kWrapperText, 56, 258, true, 0, false, false, false,
};

// lAsked only feeds the low-memory log line; it is the chunk length, not the buffer size the
// collector needed.
int32_t ResultOf(JfifStatus s, int32_t lAsked)
{
    int32_t lMsg = 1;
    switch (s) {
    case JfifStatus::kOk: return 1;
    case JfifStatus::kNotSupported: return JPGJFIF_NOT_SUPPORTED;
    case JfifStatus::kWrongParameter:
    case JfifStatus::kBadMcuCount:
    case JfifStatus::kOtherCoding:
        JPG_LOG_INNER("Error!!Wrong parameters.");
        return JPGJFIF_WRONG_PARAMETER;
    case JfifStatus::kWrongSequence:
        JPG_LOG_INNER("Error!!Wrong calling sequence.");
        return JPGJFIF_WRONG_SEQUENCE;
    case JfifStatus::kLowMemory:
        lMsg = JPGJFIF_NO_MEMORY;
        JPG_LOG_INNER("Error!!MSGOut: %d, Allocate size: %d", lMsg, lAsked);
        return lMsg;
    }
    // Reached only for a value outside the enumerators, since every named status returns inside
    // the switch.
    return JPGJFIF_WRONG_PARAMETER;
}

// A null chunk passes only with length 0. Height may be 0, while width must be at least 1.
bool Acceptable(const _JFIF* pState, const uint8_t* pChunk, int32_t lLength, int32_t lFinish)
{
    return pState && lFinish >= 0 && lLength >= 0 && (lLength == 0 || pChunk) && pState->nWidth >= 1 &&
           pState->nWidth <= 65535 && pState->nHeight >= 0 && pState->nHeight <= 65535 && pState->nDRI >= -1 &&
           pState->nDRI <= 65535;
}

int32_t WriteSteps(_JFIF* pState, const uint8_t* pChunk, int32_t lLength, int32_t lFinish)
{
    if (!Acceptable(pState, pChunk, lLength, lFinish)) return ResultOf(JfifStatus::kWrongParameter, 0);
    // An empty chunk still goes to the collector while no buffer exists, so the buffer is there
    // before finishing. Later empty calls go straight to the finish test.
    if (lLength > 0 || !pState->in.pJFIFMem) {
        if (pState->nJFIFSize == 0 && lLength > 0) JPG_LOG_INNER("Reset pJFIF->pJFIF buffer...");
        JPG_LOG_INNER("Copy Jpeg data into output JFIF buffer...");
        const int32_t lResult = ResultOf(JfifAddChunk(pState, kCodecJfif, pChunk, lLength), lLength);
        if (lResult != 1) return lResult;
    }
    if (lFinish == 0) return 1;
    JPG_LOG_INNER("Write JFIF header...");
    return ResultOf(JfifFinish(pState, kCodecJfif), 0);
}

}  // namespace

// Wraps WriteSteps so that every return path, early refusals included, passes the one closing log
// line.
int32_t jpgJFIFWrite(_JFIF* pState, const uint8_t* pChunk, int32_t lLength, int32_t lFinish)
{
    const int32_t lResult = WriteSteps(pState, pChunk, lLength, lFinish);
    JPG_LOG_INNER("Out: Msg=%d", lResult);
    return lResult;
}

int32_t jpgJFIFGetDRI(int32_t lSampling, int32_t lBitsPerPixel, int32_t lWidth, int32_t lStripHeight, int32_t* plCount)
{
    return ResultOf(JfifStripMcuCount(kCodecJfif, lSampling, lBitsPerPixel, lWidth, lStripHeight, plCount), 0);
}

void jpgJFIFFree(_JFIF* pState) { JfifRelease(pState); }
