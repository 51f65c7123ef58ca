// The fetch entries after m2sCarrierSheet: one side's cropped image, or the merged page.
#include "imagelib/cropdeskew/carrier_entries.h"

#include "imagelib/cropdeskew/carrier_entry_requests.h"
#include "imagelib/cropdeskew/carrier_merge_layout.h"
#include "imagelib/cropdeskew/carrier_sheet_state.h"
#include "imagelib/cropdeskew/cdc_log.h"

namespace {

// A fetch hands out the page prepared by an earlier carrier-sheet call, whose stored size must
// exist before the output buffer can be sized. Both entries run the same course: a Fetch starts
// with the stored size, one reader fills it through a layer call or a refusal, and finishFetch
// turns it into outputs, status and return code. The message decides what the caller gets: 0 keeps
// buffer and size, anything else drops both. The layer result is carried beside it, because a
// value of 0 or less also resets the carrier-sheet state.
constexpr uint32_t kLogEntry = 0x80000002;
constexpr uint32_t kLogLayer = 0x80000003;

// What one fetch did: the layer result, the message, the size handed out and whether
// this call allocated *pDst.
struct Fetch {
    // Starts as success, so a fetch that never reaches the layer and is not refused ends with
    // message 0 and without a reset.
    int32_t layer = 1;
    CdcMessage message{0, 0};
    int64_t width = 0, height = 0;
    bool allocated = false;

    void refuse(int32_t r, CdcMessage m) { layer = r, message = m; }
};

bool storedSize() { return cdcsDstWidth() > 0 && cdcsDstHeight() > 0; }

void nullPointers(Fetch& f, CdcMessage m)
{
    CDC_LOG(kCdcLogError, "[%s:%d] %s Error!! Wrong parameters - Null pointers.\n");
    f.refuse(kCdcWrongParameters, m);
}

// The caller picks the message, since a bad depth and a bad size share this layer result but
// report different codes.
void wrongParameters(Fetch& f, CdcMessage m)
{
    CDC_LOG(kCdcLogError, "[%s:%d] %s Error!! Wrong parameters.\n");
    f.refuse(kCdcNotSupported, m);
}

void noOutputImage(Fetch& f)
{
    CDC_LOG(kCdcLogError, "[%s:%d] %s Error!! No output image.\n");
    f.refuse(kCdcsNoOutputSize, {-4000, -1015});
}

// The written image at its tightest pitch; a reported size that does not fit the buffer
// is refused, the lines would lie outside it.
void takeWritten(Fetch& f, uint8_t* image, int64_t width, int64_t height, int64_t bitsPerPixel,
                 int64_t bytesPerLine)
{
    // Rounded up to whole bytes: 101 pixels at 24 bits give (2424 + 7) / 8 = 303.
    const int64_t tight = (width * bitsPerPixel + 7) / 8;
    if (tight > bytesPerLine || height > cdcsDstHeight()) {
        CDC_LOG(kCdcLogError, "[%s:%d] %s Error!! Wrong parameters.\n");
        f.layer = kCdcWrongParameters;
        // Replaces the message 0 under which this function was entered; with that left in place
        // finishFetch would hand the buffer out.
        f.message = m2sReadMessage(f.layer, false);
        return;
    }
    // The buffer was pitched for the stored width, and the written page may be narrower: 150 of
    // 200 pixels at 24 bits move from a pitch of 600 to 450.
    m2sCompactLines(image, height, bytesPerLine, tight);
    f.width = width, f.height = height;
}

// Common end: release a buffer on failure, reset the layer after a failed read, write
// the outputs and switch the modes off.
int64_t finishFetch(Fetch& f, uint8_t** pDst, int64_t* plDstWidth, int64_t* plDstHeight, int64_t* plStatus)
{
    if (f.message.message != 0) {
        // Also reached by refusals made before a buffer existed, with allocated still false and
        // pDst possibly null.
        m2sDropOutput(pDst, f.allocated);
        f.width = f.height = 0;
    }
    if (f.layer <= 0) {
        CDC_LOG(kLogEntry, "[%s:%d] %s Reset CDCS function.\n");
        // The outputs below come from the copy of the size in f, not from cdcsDstWidth(), so the
        // reset does not alter them.
        cdcsReset();
    }
    if (plDstWidth) *plDstWidth = f.width;
    if (plDstHeight) *plDstHeight = f.height;
    CDC_LOG(kLogEntry, "[%s:%d] %s Out: plDstWidth[0]=%d\n", int(f.width));
    CDC_LOG(kLogEntry, "[%s:%d] %s Out: plDstHeight[0]=%d\n", int(f.height));
    if (plStatus) *plStatus = f.message.status;
    // Runs on success and refusal alike, so the modes last for one fetch at most.
    m2sModesOff();
    CDC_LOG(kLogEntry, "[%s:%d] %s MSGOut: %d\n", int(f.message.message));
    return f.message.message;
}

// The buffer is sized from the stored page, not from the source. All checks come before the
// allocation, so a refused call leaves *pDst as it was.
void readSide(Fetch& f, const uint8_t* pSrc, const uint8_t* pSrcReq, uint8_t** pDst, const CarrierImage& src,
              int64_t lDstChannelSeq, int64_t lSrcHeightReq)
{
    if (!pDst || !pSrc) return nullPointers(f, {-4003, -1013});
    // The request image and its height count only as a pair. This must precede the range test, or
    // a huge height given without an image would be refused instead of ignored.
    if (lSrcHeightReq <= 0 || !pSrcReq) pSrcReq = nullptr, lSrcHeightReq = 0;
    if (src.bitsPerPixel != 8 && src.bitsPerPixel != 24 && src.bitsPerPixel != 32)
        return wrongParameters(f, {-4002, -1006});
    // The layer call narrows these values to int32_t, so they have to fit first.
    if (!m2sImageFits(src) || lSrcHeightReq > INT32_MAX) return wrongParameters(f, {-4003, -1007});
    const int32_t depth = m2sDestinationDepth(src.bitsPerPixel, lDstChannelSeq);
    if (depth == 0) return wrongParameters(f, {-4002, -1006});
    const int64_t bytesPerLine = cdcsDstWidth() * depth / 8;
    if (bytesPerLine > INT32_MAX) return f.refuse(kCdcNoMemory, kCdcNoOutputMemory);
    // A stored page of 1000 x 1400 at 24 bits asks for 3000 * 1400 = 4200000 bytes; the product is
    // formed in 64 bits.
    const CdcMessage given = m2sOutputBuffer(pDst, uint64_t(bytesPerLine) * uint64_t(cdcsDstHeight()), &f.allocated);
    if (given.message != 0) return f.refuse(kCdcNoMemory, given);
    int64_t width = 0, height = 0;
    CDC_LOG(kLogLayer, "[%s:%d] %s KZReadCDCSImage\n");
    f.layer = KZReadCDCSImage(pSrc, pSrcReq, *pDst, 8, int32_t(src.bitsPerPixel / 8), int32_t(src.channelSeq),
                              int32_t(lDstChannelSeq), int32_t(src.width), int32_t(src.height),
                              int32_t(lSrcHeightReq), int32_t(src.bytesPerLine), int32_t(bytesPerLine), &width,
                              &height, nullptr);
    // The pass-through branch of KZReadCDCSImage reports no size, so both stay 0. With message 0,
    // takeWritten is then skipped and f keeps the stored size.
    const bool written = width > 0 && height > 0;
    f.message = m2sReadMessage(f.layer, written);
    if (f.message.message == 0 && written) takeWritten(f, *pDst, width, height, depth, bytesPerLine);
}

// Needs no source image, as the layer composes from the two stored sides; the caller names the
// destination depth directly.
void readMerged(Fetch& f, uint8_t** pDst, int64_t lDstBitsPerPixel, int64_t lDstChannelSeq)
{
    if (!pDst) return nullPointers(f, {-4003, -1013});
    if (lDstBitsPerPixel != 8 && lDstBitsPerPixel != 24 && lDstBitsPerPixel != 32)
        return wrongParameters(f, {-4002, -1006});
    const int64_t bytesPerLine = (cdcsDstWidth() * lDstBitsPerPixel + 7) / 8;
    if (bytesPerLine > INT32_MAX) return f.refuse(kCdcNoMemory, kCdcNoOutputMemory);
    const CdcMessage given = m2sOutputBuffer(pDst, uint64_t(bytesPerLine) * uint64_t(cdcsDstHeight()), &f.allocated);
    if (given.message != 0) return f.refuse(kCdcNoMemory, given);
    int64_t width = 0, height = 0;
    CDC_LOG(kLogLayer, "[%s:%d] %s KZReadCDCSMergeImage\n");
    f.layer = KZReadCDCSMergeImage(*pDst, lDstChannelSeq, bytesPerLine, &width, &height);
    // Clearing the flag keeps finishFetch, which calls m2sDropOutput again on an error message,
    // from treating the buffer as still owned by this call.
    if (f.layer <= 0) m2sDropOutput(pDst, f.allocated), f.allocated = false;
    // The layer result has to be tested as well, because KZReadCDCSMergeImage fills in the size
    // even when it fails.
    const bool written = f.layer > 0 && width > 0 && height > 0;
    f.message = m2sReadMessage(f.layer, written);
    if (f.message.message == 0 && written) takeWritten(f, *pDst, width, height, lDstBitsPerPixel, bytesPerLine);
}

}  // namespace

int64_t m2sCSReadImage(const uint8_t* pSrc, const uint8_t* pSrcReq, uint8_t** pDst, int64_t lSrcBitsPerPixel,
                       int64_t lSrcChannelSeq, int64_t lDstChannelSeq, int64_t lSrcWidth, int64_t lSrcHeight,
                       int64_t lSrcHeightReq, int64_t lSrcBytesPerLine, int64_t lXResolution, int64_t lYResolution,
                       int64_t* plDstWidth, int64_t* plDstHeight, int64_t* plStatus)
{
    CDC_LOG(kLogEntry, "[%s:%d] %s In\n");
    CDC_LOG(kLogEntry, "[%s:%d] %s In: pDst=%p\n", static_cast<void*>(pDst));
    CDC_LOG(kLogEntry, "[%s:%d] %s In: lSrcHeight=%d\n", int(lSrcHeight));
    Fetch f;
    // Taken before anything is read, so a call with lSrcHeight of 0 or less, which reads nothing,
    // still returns message 0 and the stored page size, leaving *pDst alone.
    f.width = cdcsDstWidth(), f.height = cdcsDstHeight();
    if (!plStatus) {
        nullPointers(f, {-4003, -1013});
    } else if (!storedSize()) {
        noOutputImage(f);
    } else if (lSrcHeight > 0) {
        const CarrierImage src{pSrc, lSrcBitsPerPixel, lSrcChannelSeq, lSrcWidth, lSrcHeight, lSrcBytesPerLine,
                               lXResolution, lYResolution};
        readSide(f, pSrc, pSrcReq, pDst, src, lDstChannelSeq, lSrcHeightReq);
    }
    return finishFetch(f, pDst, plDstWidth, plDstHeight, plStatus);
}

int64_t m2sCSReadMergedImage(uint8_t** pDst, int64_t lDstBitsPerPixel, int64_t lDstChannelSeq, int64_t* plDstWidth,
                             int64_t* plDstHeight, int64_t* plStatus)
{
    CDC_LOG(kLogEntry, "[%s:%d] %s In\n");
    CDC_LOG(kLogEntry, "[%s:%d] %s In: pDst=%p\n", static_cast<void*>(pDst));
    CDC_LOG(kLogEntry, "[%s:%d] %s In: lDstBitsPerPixel=%d\n", int(lDstBitsPerPixel));
    Fetch f;
    f.width = cdcsDstWidth(), f.height = cdcsDstHeight();
    if (!plStatus)
        nullPointers(f, {-4003, -1013});
    else if (!storedSize())
        noOutputImage(f);
    else
        readMerged(f, pDst, lDstBitsPerPixel, lDstChannelSeq);
    return finishFetch(f, pDst, plDstWidth, plDstHeight, plStatus);
}
