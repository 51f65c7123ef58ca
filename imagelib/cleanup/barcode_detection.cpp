// DoBarcodeDetection: packs the page, hands it to whichever recogniser is installed and
// releases the bitmap and the answer on every path.
#include "imagelib/cleanup/barcode_detection.h"

#include "imagelib/cleanup/barcode_bitmap.h"
#include "imagelib/cleanup/barcode_results.h"
#include "imagelib/services/allocator.h"
#include "imagelib/services/logger.h"

// Packs the page into a bitmap and hands it to one of two replaceable recognisers held in globals
// that start out null. The first hook takes precedence: its packed answer is turned into the
// caller's list here through BarcodeFillResults. The second hook receives the caller's own
// pointers and its result is returned as it stands. The bitmap belongs to DoBarcodeDetection,
// which frees it after the hook returns.
BarcodeRecognizer BarcodeRecognizerHook = nullptr;
BarcodeRecognizer2 BarcodeRecognizerHook2 = nullptr;

namespace {

int32_t edgeOf(int32_t start, int32_t extent)
{
    // The sum is formed in 64 bits and clamped, so a start of 2147483647 with extent 10 gives
    // INT32_MAX instead of overflowing. An extent of -1 is not special here: start 100 yields edge
    // 99.
    const int64_t edge = int64_t(start) + extent;
    return edge > INT32_MAX ? INT32_MAX : edge < INT32_MIN ? INT32_MIN : int32_t(edge);
}

int64_t leave(int64_t msg)
{
    MDBG(kLogPlain, "", "", "[%s:%d] out \n\n", "Barcode", __LINE__);
    return msg;
}

}  // namespace

int64_t DoBarcodeDetection(const uint8_t* pSrc, void** pDes, NIDATA* pNi, BarcodeParam* pParam,
                           int64_t* pStatus)
{
    MDBG(kLogPlain, "", "", "[%s:%d] In\n", "Barcode", __LINE__);
    MDBG(kLogPlain, "", "", "[line:%d] Recognize Barcode : Type=%d, X=%d, Y=%d, Pixel=%d, Line=%d, Param=%d\n",
         __LINE__, pParam->Type, pParam->X, pParam->Y, pParam->Pixel, pParam->Line, pParam->Param);
    const NIInImage& in = pNi->InImage;
    MDBG_IMG(0, pSrc, int32_t(in.Pixel), int32_t(in.Line), int32_t(in.BytesPerLine), ColorModeOf(in.ScanMode),
             in.XRes, in.YRes, "barcode_in.tif");
    PackedBitmap bitmap{};
    if (!BarcodePackBitmap(pSrc, in, &bitmap)) {
        *pStatus = ERR_LOWMEMORY;
        return SS_LOWMEMORY;
    }
    if (BarcodeRecognizerHook) {
        uint8_t* answer = BarcodeRecognizerHook(bitmap.data, bitmap.size, pParam->X, pParam->Y,
                                                edgeOf(pParam->X, pParam->Pixel), edgeOf(pParam->Y, pParam->Line),
                                                pParam->Type);
        ImageResult r{SS_SUCCESS, ERR_NONE};
        // With no answer this is skipped, so r keeps its success value and *pDes stays as the
        // caller passed it.
        if (answer) r = BarcodeFillResults(answer, pDes);
        // The answer can go now because BarcodeFillResults copied each text into a block of its
        // own.
        FreeMemory(answer);
        FreeMemory(bitmap.data);
        if (r.msg == SS_SUCCESS) return leave(SS_SUCCESS);
        *pStatus = r.status;
        return r.msg;
    }
    int64_t msg = SS_SUCCESS;
    if (BarcodeRecognizerHook2) msg = BarcodeRecognizerHook2(bitmap.data, pDes, pNi, pParam, pStatus);
    FreeMemory(bitmap.data);
    return leave(msg);
}
