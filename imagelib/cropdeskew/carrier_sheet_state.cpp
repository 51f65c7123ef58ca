// The carrier-sheet layer's process-global state and its small operations.
#include "imagelib/cropdeskew/engine_state.h"
#include "imagelib/cropdeskew/carrier_sheet_state.h"

#include <cstring>

#include "imagelib/cropdeskew/cdc_log.h"
#include "imagelib/cropdeskew/cdc_memory.h"
#include "imagelib/cropdeskew/cdc_records.h"
#include "imagelib/cropdeskew/scan_info.h"
#include "imagelib/cropdeskew/strip_rows.h"
#include "imagelib/services/allocator.h"

namespace {
// Keeps the one copy of this state that the whole process shares and hands it out by reference, so
// a caller changes it in place. The image slots own heap buffers, while the settings and the page
// layout own nothing: a slot has to go through cdcsResetCSImage, the others can simply be
// overwritten. The resets build on each other, with m2sReset calling cdcsReset first and then
// clearing what that leaves alone.
CDCSSettings gSettings;
CDCSImage gSlots[2];
CDCSImageOut gImageOut;
int32_t gCarrierSheetType = 0;
long gDstWidth = 0;
long gDstHeight = 0;
}  // namespace

CDCSSettings& cdcsSettings() { return gSettings; }
// Any non-zero index means slot 1, so a caller may pass its rear flag directly.
CDCSImage& cdcsImageSlot(int slot) { return gSlots[slot ? 1 : 0]; }
CDCSImageOut& cdcsImageOut() { return gImageOut; }
long& cdcsDstWidth() { return gDstWidth; }
long& cdcsDstHeight() { return gDstHeight; }

void cdcsResetCSImage(CDCSImage* slot)
{
    if (!slot) return;
    slot->nIsReady = slot->nBytesPerLine = slot->nHeight = slot->nWidth = 0;
    slot->nMarginX = slot->nMarginY = 0;
    slot->pData = nullptr;
    cdcFree(slot->pBuffer, "pInImage->pBuffer");
}

namespace {
int fillSlot(CDCSImage* slot, const uint8_t* source, int channels, int width, int height, int bytesPerLine)
{
    if (width <= 0 || height <= 0) {
        CDC_LOG(kCdcLogError, "[%s:%d] %s Error!! No output image.\n");
        return -102;
    }
    // Negative values count as 0 because the conversion to unsigned would turn them into huge
    // sizes. With 3 channels and width 1000 a line needs 3000 bytes: a pitch of 3072 passes the
    // check below, one of 2999 does not.
    const uint64_t lineBytes = uint64_t(channels > 0 ? channels : 0) * uint64_t(width);
    const uint64_t size = uint64_t(height) * uint64_t(bytesPerLine > 0 ? bytesPerLine : 0);
    // The slot's sizes are 32-bit; a line past its pitch would read beyond each line.
    if (bytesPerLine <= 0 || !source || channels <= 0 || lineBytes > uint64_t(bytesPerLine) || size >> 32) {
        CDC_LOG(kCdcLogError, "[%s:%d] %s Error!! Wrong parameters.\n");
        return kCdcWrongParameters;
    }
    slot->nWidth = width;
    slot->nHeight = height;
    slot->nBytesPerLine = bytesPerLine;
    slot->pBuffer = static_cast<uint8_t*>(cdcAllocateRetry(nullptr, size));
    if (!slot->pBuffer) {
        CDC_LOG(kCdcLogError, "[%s:%d] %s Error!! - Memory allocated. AllocatedSize=%u\n", unsigned(size));
        return kCdcNoMemory;
    }
    slot->pData = slot->pBuffer;
    // Only the pixel bytes of each line are copied, so the source may end right after its last
    // pixel. The slot's padding bytes are not written here.
    for (int y = 0; y < height; ++y)
        std::memcpy(slot->pBuffer + size_t(y) * bytesPerLine, source + size_t(y) * bytesPerLine, lineBytes);
    slot->nIsReady = 1;
    return kCdcOk;
}
}  // namespace

int cdcsSetCSImage(CDCSImage* slot, const uint8_t* source, int channels, int width, int height, int bytesPerLine)
{
    CDC_LOG(kCdcLogInner, "[%s:%d] %s In\n");
    if (!slot) return kCdcWrongParameters;
    // Releases the old buffer before fillSlot stores a new pointer over it. The second reset is
    // needed because fillSlot has already stored the sizes when the allocation fails.
    cdcsResetCSImage(slot);
    const int rc = fillSlot(slot, source, channels, width, height, bytesPerLine);
    if (rc != kCdcOk) cdcsResetCSImage(slot);
    CDC_LOG(kCdcLogCall, "[%s:%d] %s Out: pInImage->nIsReady=%d\n", slot->nIsReady);
    CDC_LOG(kCdcLogInner, "[%s:%d] %s MSGOut: %d\n", rc);
    return rc;
}

void cdcsGetCSParameters(int isRear, CDCSSettings* settings)
{
    if (!settings) return;
    CDCBackground& bg = cdcRecordSet(1).bg;
    const CdcSide side = cdcSideOf(isRear);
    const int i = isRear ? 1 : 0;
    settings->DoGetBackground[i] = cdcHalf(side, bg.IsBgValidA, bg.IsBgValidB);
    settings->backgroundVal[i] = cdcHalf(side, bg.backgroundValA, bg.backgroundValB);
}

// Leaves 0 selected whatever the engine reset returns, so a caller that goes on with a sheet must
// select 1 again.
int cdcsReset()
{
    cdcSetCSCurrentSide(1);
    const int rc = KZResetCDC();  // resets the carrier-sheet set and selects the plain one
    gSettings = CDCSSettings{};
    cdcsResetCSImage(&gSlots[0]);
    cdcsResetCSImage(&gSlots[1]);
    gImageOut = CDCSImageOut{};
    cdcSetCSCurrentSide(0);
    return rc;
}

int32_t cdcsIsCarrierSheet() { return gSettings.CSRecognition.IsCarrierSheet; }

int32_t m2sSetCarrierSheetType(int doSet, uint32_t type)
{
    // A negative number passed as type arrives as a large unsigned value and so stores 0 as well;
    // 31 is the highest type kept.
    if (doSet > 0) gCarrierSheetType = type >= 32 ? 0 : int32_t(type);
    CDC_LOG(kLogStep, "[%s:%d] %s : CarrierSheetType=%d\n", gCarrierSheetType);
    return gCarrierSheetType;
}

int32_t m2sIsCarrierSheet()
{
    const int32_t isSheet = cdcsIsCarrierSheet();
    CDC_LOG(kLogStep, "[%s:%d] %s : IsSheet=%d\n", isSheet);
    return isSheet;
}

bool m2sHasPendingSide() { return gDstWidth > 0 && gDstHeight > 0; }

void m2sReset()
{
    cdcsReset();
    cdcDropBothSidesStripRows(cdcRecordSet(1).in);
    // Makes m2sHasPendingSide answer false; cdcsReset does not touch these two.
    gDstWidth = gDstHeight = 0;
    cdcResetLFSSize();
    cdcSetBgSwitchMode(0);
    cdcSetPageMode(0);
}
