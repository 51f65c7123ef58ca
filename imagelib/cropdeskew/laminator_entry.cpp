// The fixed-size and identity-card cut-out of a whole image.
#include "imagelib/cropdeskew/laminator_entry.h"

#include <algorithm>
#include <climits>

#include "imagelib/cropdeskew/cdc_log.h"
#include "imagelib/cropdeskew/id_card.h"
#include "imagelib/cropdeskew/image_call_checks.h"
#include "imagelib/cropdeskew/laminator_size.h"
#include "imagelib/cropdeskew/sequence_copy.h"

namespace {

constexpr uint32_t kLogEntry = 0x80000002;
constexpr uint32_t kLogLayer = 0x80000003;

// Guards the narrowing casts in KZLaminatorFixedSize, which would otherwise change large or
// negative values silently.
bool fitsInt32(int64_t v) { return v >= 0 && v <= INT32_MAX; }

// Picks the search by mode: 0 looks for a rectangle of the given size, and 1 and 3 look for an
// identity card. Mode 2 runs neither and returns success with r untouched, so the caller's preset
// of nothing found and the whole image stands.
int32_t search(double dLong, double dShort, double borderL, double borderS, const uint8_t* source, int32_t channels,
               int32_t seq, int32_t width, int32_t height, int32_t bpl, int32_t xRes, int32_t yRes, int32_t mode,
               int32_t r[5])
{
    if (mode == 0)
        return cdcBoundaryRemoveFixedSize(0, source, channels, seq, width, height, dLong, dShort, borderL, borderS,
                                          bpl, xRes, yRes, &r[0], &r[1], &r[2], &r[3], &r[4]);
    // The size and border arguments are not used on this path; mode 3 differs from 1 only in the
    // flag passed as 1.
    if (mode & 1)
        return cdcTaiwanIDCard(source, channels, seq, width, height, bpl, xRes, yRes, mode == 3 ? 1 : 0, &r[0], &r[1],
                               &r[2], &r[3], &r[4]);
    return kCdcOk;
}

struct FoundRect {
    int64_t found = 0, x = 0, y = 0, sizeX = 0, sizeY = 0;
};

// The search for lType's mode and the mapping of its result: nothing found gives the
// whole image with status -1024. clipToImage cuts the rectangle at the image's right
// and bottom. False, with the message that ends the call in *result, on a failure.
bool locateDocument(const uint8_t* pSrc, int64_t bits, int64_t seq, int64_t width, int64_t height, int64_t bpl,
                    double dDocLong, double dDocShort, double dBorderL, double dBorderS, int64_t xRes, int64_t yRes,
                    int32_t clip, int64_t lType, bool clipToImage, FoundRect* out, CdcMessage* result)
{
    // Only the two low bits of lType count: 1 and 5 give mode 1, 3 and 7 give mode 3, and 2 gives
    // mode 0 because its lowest bit is clear.
    const int32_t mode = (lType & 3) == 3 ? 3 : int32_t(lType & 1);
    FoundRect& r = *out;
    // The depth passed is bits per channel, so it is 8 for every format; bits / 8 gives the
    // channel count, 3 for 24 bits.
    const int32_t rc = KZLaminatorFixedSize(dDocLong, dDocShort, dBorderL, dBorderS, pSrc, 8, bits / 8, seq, width,
                                            height, bpl, xRes, yRes, &r.found, &r.x, &r.y, &r.sizeX, &r.sizeY, clip,
                                            mode);
    // Besides three result codes, an empty rectangle from a non-negative result counts as
    // unprocessed. This has to be settled before the failure test below, since -102 is negative
    // and yet must not end the call.
    const bool unprocessed = rc == 2 || rc == 102 || rc == -102 ||
                             (rc >= 0 && rc != kCdcRectangleOutOfImage && (r.sizeX <= 0 || r.sizeY <= 0));
    if (rc < 0 && !unprocessed) {
        *result = cdcFailureMessage(rc);
        return false;
    }
    if (unprocessed) CDC_LOG(kCdcLogError, "[%s:%d] %s Warning!! Unprocessed\n");
    // Both cases fall back to the whole image, but only the unprocessed one is reported, through
    // status -1024. The message stays 0, so the call still succeeds.
    if (unprocessed || rc == kCdcRectangleOutOfImage) {
        r.x = r.y = 0;
        r.sizeX = width;
        r.sizeY = height;
        result->status = unprocessed ? -1024 : 0;
    }
    // A negative start moves to 0 and the size is kept, so the far edge moves along with it.
    r.x = std::max<int64_t>(0, r.x);
    r.y = std::max<int64_t>(0, r.y);
    if (clipToImage) {
        // Cuts at the far edge: in a width of 1000, x = 900 with size 200 becomes min(1000, 1100)
        // - 900 = 100.
        r.sizeX = std::min(width, r.x + r.sizeX) - r.x;
        r.sizeY = std::min(height, r.y + r.sizeY) - r.y;
    }
    return true;
}

}  // namespace

// Validates, runs the search and returns a rectangle in 64-bit values. The checks run in a fixed
// order and the first failure sets the code; every path then goes through the common end, which
// writes the outputs. For any code but kCdcOk the rectangle is the whole width and height as
// given.
int32_t KZLaminatorFixedSize(double dDocLong, double dDocShort, double dDetectBorderL, double dDetectBorderS,
                             const uint8_t* source, int64_t depth, int64_t channels, int64_t channelSeq,
                             int64_t width, int64_t height, int64_t bytesPerLine, int64_t xResolution,
                             int64_t yResolution, int64_t* foundOut, int64_t* xOut, int64_t* yOut, int64_t* sizeXOut,
                             int64_t* sizeYOut, int32_t clip, int32_t mode)
{
    CDC_LOG(kLogLayer, "[%s:%d] %s In\n");
    // found, x, y, sizeX, sizeY
    int32_t r[5] = {0, 0, 0, int32_t(std::clamp<int64_t>(width, 0, INT32_MAX)),
                    int32_t(std::clamp<int64_t>(height, 0, INT32_MAX))};
    int32_t rc = kCdcOk;
    // Unsupported formats are rejected before pointers are looked at, so a call with both faults
    // gets the format code.
    if (depth != 8 || channelSeq < 0 || channelSeq > 5) {
        CDC_LOG(kCdcLogError, "[%s:%d] %s Error!! Wrong parameters.\n");
        rc = kCdcNotSupported;
    } else if (channels != 3 && channels != 1 && channels != 4) {
        CDC_LOG(kCdcLogError, "[%s:%d] %s Error!! Not support.\n");
        rc = kCdcNotSupported;
    } else if (width <= 0 || !source || bytesPerLine <= 0 || height <= 0 || !foundOut || !xOut || !yOut ||
               !sizeXOut || !sizeYOut || !fitsInt32(width) || !fitsInt32(height) || !fitsInt32(bytesPerLine)) {
        CDC_LOG(kCdcLogError, "[%s:%d] %s Error!! Wrong parameters.\n");
        rc = kCdcWrongParameters;
    } else if (xResolution < 50 || yResolution < 50 || !fitsInt32(xResolution) || !fitsInt32(yResolution)) {
        CDC_LOG(kCdcLogError, "[%s:%d] %s Error!! Not support.\n");
        rc = kCdcNotSupported;
    } else if (mode < 0 || mode > 3) {
        CDC_LOG(kCdcLogError, "[%s:%d] %s Error!! Wrong parameters.\n");
        rc = kCdcWrongParameters;
    } else {
        // The casts lose nothing here, because the branches above have limited each value to the
        // int32 range.
        rc = search(dDocLong, dDocShort, dDetectBorderL, dDetectBorderS, source, int32_t(channels),
                    int32_t(channelSeq), int32_t(width), int32_t(height), int32_t(bytesPerLine),
                    int32_t(xResolution), int32_t(yResolution), mode, r);
    }
    int64_t x = r[1], y = r[2], sizeX = r[3], sizeY = r[4];
    // Mode 0 is cut to the image whatever clip says; for identity cards the caller chooses.
    if (rc >= kCdcOk && (clip || mode == 0)) {
        // Both corners are clamped and the size is taken from them. In a width of 1000, x = -20
        // with size 300 gives x2 = 279, x = 0 and size 280. The far corner must be computed before
        // x is clamped, or the part outside would be added at the other side.
        const int64_t x2 = std::clamp<int64_t>(x + sizeX - 1, 0, width - 1);
        const int64_t y2 = std::clamp<int64_t>(y + sizeY - 1, 0, height - 1);
        x = std::clamp<int64_t>(x, 0, width - 1);
        y = std::clamp<int64_t>(y, 0, height - 1);
        sizeX = x2 - x + 1;
        sizeY = y2 - y + 1;
        // Clamped corners give at least 1 for any positive size, so this catches empty or negative
        // ones: x = 10 with size 0 gives x2 = 9 and size 0.
        if (sizeX < 1 || sizeY < 1) {
            rc = kCdcRectangleOutOfImage;
            CDC_LOG(kCdcLogError, "[%s:%d] %s Warning!!Wrong image size, msg=%d\n", rc);
        }
    }
    // Tests for anything but success, so warnings with positive codes also yield the whole image.
    if (rc != kCdcOk) {
        x = y = 0;
        sizeX = width;
        sizeY = height;
    }
    // The failure paths arrive here too, including the one for a null output, so each pointer is
    // tested again. The found flag comes straight from the search and is not reset with the
    // rectangle.
    if (foundOut) *foundOut = r[0];
    if (xOut) *xOut = x;
    if (yOut) *yOut = y;
    if (sizeXOut) *sizeXOut = sizeX;
    if (sizeYOut) *sizeYOut = sizeY;
    CDC_LOG(kLogLayer, "[%s:%d] %s Out: DoGetDoc=%d\n", r[0]);
    CDC_LOG(kLogLayer, "[%s:%d] %s Out: X=%d, Y=%d, SizeX=%d, SizeY=%d\n", int(x), int(y), int(sizeX), int(sizeY));
    CDC_LOG(kLogLayer, "[%s:%d] %s MSGOut: %d\n", rc);
    return rc;
}

// Checks the call, locates the document, optionally recentres the cut to a set size, then provides
// the output and copies into it. The return value is the message, 0 on success, and *plStatus
// carries the detail. A successful call may still have status -1024, which means the whole image
// was copied.
int64_t cdcLaminatorFixedSize(const uint8_t* pSrc, uint8_t** pDst, int64_t lSrcBitsPerPixel, int64_t lSrcChannelSeq,
                              int64_t lSrcWidth, int64_t lSrcHeight, double dDocLong, double dDocShort,
                              double dDetectBorderL, double dDetectBorderS, int64_t lSrcBytesPerLine,
                              int64_t lDstChannelSeq, int64_t lDoSetDstBytesPerLine, int64_t lSetDstBytesPerLine,
                              int64_t* plDstWidth, int64_t* plDstHeight, int64_t lResolutionX, int64_t lResolutionY,
                              int64_t lType, int64_t lDoSetSize, int64_t lSetWidth, int64_t lSetHeight,
                              int64_t* plStatus)
{
    CDC_LOG(kLogEntry, "[%s:%d] %s In\n");
    CDC_LOG(kLogEntry, "[%s:%d] %s In: pSrc=%p, lType=%ld\n", static_cast<const void*>(pSrc), long(lType));
    // Has to come first, since every later exit writes through plStatus.
    if (!plStatus) return -4003;
    const CdcImageCall call{lSrcBitsPerPixel, lSrcChannelSeq, lDstChannelSeq, lSrcWidth,    lSrcHeight,
                            lSrcBytesPerLine, lResolutionX,   lResolutionY,   lDoSetDstBytesPerLine,
                            lSetDstBytesPerLine};
    int64_t dstBits = 0;
    CdcMessage result{0, 0};
    if (!pDst || !pSrc || !plDstHeight || !plDstWidth) {
        CDC_LOG(kCdcLogError, "[%s:%d] %s Error!! Wrong parameters.\n");
        result = kCdcNullArgument;
    } else {
        result = cdcCheckImageCall(call, &dstBits);
    }
    if (result.message != 0) {
        *plStatus = result.status;
        return result.message;
    }
    // A set size that is empty or larger than the source is not an error: the request is dropped
    // and the found size is used.
    if (lDoSetSize && (lSetWidth < 1 || lSetHeight < 1 || lSetWidth > lSrcWidth || lSetHeight > lSrcHeight)) {
        CDC_LOG(kCdcLogError, "[%s:%d] %s Warning!! Wrong size. Disable the mode to set size.\n");
        lDoSetSize = 0;
    }
    FoundRect r;
    // The layer below gets clip 0, but clipToImage is true, so the far edges are cut here and the
    // copy does not read past the right or bottom of the source.
    if (!locateDocument(pSrc, lSrcBitsPerPixel, lSrcChannelSeq, lSrcWidth, lSrcHeight, lSrcBytesPerLine, dDocLong,
                        dDocShort, dDetectBorderL, dDetectBorderS, lResolutionX, lResolutionY, 0, lType, true, &r,
                        &result)) {
        *plStatus = result.status;
        return result.message;
    }
    int64_t x = r.x, y = r.y, sizeX = r.sizeX, sizeY = r.sizeY;
    const int32_t srcChannels = int32_t(lSrcBitsPerPixel / 8);
    if (lDoSetSize) {
        // Keeps the centre of the found rectangle: x = 100 and size 200 with a set width of 300
        // give 100 - 50 = 50. A smaller set width of 100 gives 100 + 50 = 150. The start stops at
        // 0.
        const int64_t sx = std::max<int64_t>(0, x - (lSetWidth - sizeX) / 2);
        // The same centring in another form: taking at most y away keeps the result from going
        // below 0, so y = 20 with a half difference of 50 gives 0.
        const int64_t sy = y - std::min(y, (lSetHeight - sizeY) / 2);
        // Only the start was limited, so the far edges are tested here. If either one overruns,
        // both axes keep the found rectangle.
        if (sx + lSetWidth <= lSrcWidth && sy + lSetHeight <= lSrcHeight) {
            x = sx, y = sy, sizeX = lSetWidth, sizeY = lSetHeight;
        } else {
            CDC_LOG(kCdcLogError, "[%s:%d] %s Warning!! Wrong size. Disable the mode to set size.\n");
        }
    }
    // Without a length from the caller, rows are as long as the source width requires, not the
    // cut: a 400-pixel cut from 1000 pixels at 24 output bits still has rows of 3000 bytes.
    const int64_t dstBytesPerLine = cdcOutputBytesPerLine(call, dstBits);
    bool owned = false;
    // The height is final by now, which the size needs: rows of the cut times bytes per output
    // row. A caller's buffer must hold the same amount.
    const CdcMessage given = cdcProvideOutput(pDst, uint64_t(sizeY) * uint64_t(dstBytesPerLine), &owned);
    if (given.message != 0) {
        *plStatus = given.status;
        return given.message;
    }
    const CdcRaster from{pSrc, srcChannels, int32_t(lSrcChannelSeq), lSrcBytesPerLine};
    if (cdcCopyBetweenSequences(from, *pDst, int32_t(dstBits / 8), int32_t(lDstChannelSeq), dstBytesPerLine, x, y,
                                sizeX, sizeY) != kCdcOk) {
        // Frees the output only if this call allocated it, and nulls *pDst then, so the caller is
        // not left with a dangling pointer.
        cdcReleaseOwnedOutput(pDst, owned);
        *plStatus = kCdcBadArgument.status;
        return kCdcBadArgument.message;
    }
    *plDstWidth = sizeX;
    *plDstHeight = sizeY;
    *plStatus = result.status;
    CDC_LOG(kLogEntry, "[%s:%d] %s Out: *plDstWidth=%ld, *plDstHeight=%ld\n", long(sizeX), long(sizeY));
    CDC_LOG(kLogEntry, "[%s:%d] %s Out: *plStatus=%d\n", int(result.status));
    CDC_LOG(kLogEntry, "[%s:%d] %s MSGOut: %d\n", 0);
    return 0;
}

// Runs the same search as cdcLaminatorFixedSize but returns only the rectangle and copies no
// pixels. With clip 0, an identity-card rectangle may reach past the right or bottom of the image,
// so a caller that reads pixels from it has to allow for that.
int64_t cdcGetLaminatorFixedSize(const uint8_t* pSrc, int64_t lSrcBitsPerPixel, int64_t lSrcChannelSeq,
                                 int64_t lSrcWidth, int64_t lSrcHeight, int64_t lSrcBytesPerLine, double dDocLong,
                                 double dDocShort, double dDetectBorderL, double dDetectBorderS, int64_t* plDoGetDoc,
                                 int64_t* plDstX, int64_t* plDstY, int64_t* plDstSizeX, int64_t* plDstSizeY,
                                 int64_t lResolutionX, int64_t lResolutionY, int32_t clip, int64_t lType,
                                 int64_t* plStatus)
{
    CDC_LOG(kLogEntry, "[%s:%d] %s In\n");
    if (!plStatus) return -4003;
    // Zeroed before the checks, so a call that fails later leaves zeros rather than old values.
    for (int64_t* out : {plDoGetDoc, plDstX, plDstY, plDstSizeX, plDstSizeY})
        if (out) *out = 0;
    CdcMessage result{0, 0};
    // plDoGetDoc and plDstY are optional; the other outputs are required because they are written
    // without a test below.
    if (!plDstX || !pSrc || !plDstSizeX || !plDstSizeY) {
        CDC_LOG(kCdcLogError, "[%s:%d] %s Error!! Wrong parameters.\n");
        result = kCdcNullArgument;
    } else {
        // Only the source is checked: an output sequence that every source depth takes.
        const CdcImageCall call{lSrcBitsPerPixel, lSrcChannelSeq, lSrcBitsPerPixel == 8 ? 0 : 1, lSrcWidth,
                                lSrcHeight, lSrcBytesPerLine, lResolutionX, lResolutionY, 0, 0};
        int64_t dstBits = 0;
        result = cdcCheckImageCall(call, &dstBits);
    }
    FoundRect r;
    if (result.message == 0)  // a failure of the search is left in result
        locateDocument(pSrc, lSrcBitsPerPixel, lSrcChannelSeq, lSrcWidth, lSrcHeight, lSrcBytesPerLine, dDocLong,
                       dDocShort, dDetectBorderL, dDetectBorderS, lResolutionX, lResolutionY, clip, lType, clip != 0,
                       &r, &result);
    *plStatus = result.status;
    // Status is already stored by now, while the rectangle is written only after this test.
    if (result.message != 0)
        return result.message;
    // Reduces the search's found value to 0 or 1.
    if (plDoGetDoc) *plDoGetDoc = r.found ? 1 : 0;
    *plDstX = r.x;
    if (plDstY) *plDstY = r.y;
    *plDstSizeX = r.sizeX;
    *plDstSizeY = r.sizeY;
    CDC_LOG(kLogEntry, "[%s:%d] %s MSGOut: %d\n", 0);
    return 0;
}
