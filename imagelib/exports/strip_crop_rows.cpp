#include "imagelib/exports/strip_crop_rows.h"

#include <algorithm>

#include "imagelib/cropdeskew/cdc_log.h"
#include "imagelib/cropdeskew/engine_state.h"
#include "imagelib/cropdeskew/scan_info.h"

namespace {

// False for a layout the held rows cannot take (their fields are int32_t).
bool LayoutOf(int64_t width, int64_t bitsPerPixel, int64_t yRes, CdcStripLayout* layout)
{
    const int64_t channels = bitsPerPixel / 8;
    if (width < 1 || width > INT32_MAX || channels < 1 || yRes < 1 || yRes > INT32_MAX ||
        width * channels > INT32_MAX)
        return false;
    *layout = {int32_t(width), int32_t(channels), int32_t(yRes)};
    return true;
}

// A job begins with a strip of CurPages 0 or 1 that does not go on with a page (the
// side's last strip was not read, or its read was not given the page's next rows): the
// rows the record set held for the last job, both sides', are dropped.
void StartJobRows(CDCIn& in, const CdcStripRows& side, uint16_t curPages)
{
    const bool goesOn = side.nGoesOn && (!side.nAnalysed || side.nRead);
    if (curPages > 1 || goesOn) return;
    cdcDropBothSidesStripRows(in);
}

}  // namespace

bool HoldsStrips(const StripCropRequest& request)
{
    return (request.doCropping || request.doDeskewing) && !request.isPageMode && !cdcGetPageMode();
}

int TakeStripRows(const CdcHeldSide& named, uint16_t curPages, const StripCropRequest& request,
                  StripCropRequest* engine, int32_t* requestLines, bool* pageBegins)
{
    CdcStripLayout layout;
    if (!LayoutOf(request.width, request.bitsPerPixel, request.yRes, &layout) || request.height < 0 ||
        request.height > INT32_MAX)
        return kCdcWrongParameters;
    CDCRecordSet& set = cdcRecordSet(named.set);
    const CdcSide side = cdcSideOf(named.isRear);
    CdcStripRows& held = cdcStripRowsOf(set.in, side);
    StartJobRows(set.in, held, curPages);
    cdcBeginStrip(held);
    *pageBegins = !cdcHoldsPageRows(held, layout);
    const int rc = cdcAppendStripRows(held, layout, request.source.pixels, request.source.bytesPerLine,
                                      int32_t(request.height));
    if (rc != kCdcOk) return rc;
    cdcSettleStrip(held, requestLines);
    *engine = request;
    // Every page is analysed as a job's first, its backing measured on its own rows:
    // nothing of the pages before it decides how it is cut.
    engine->side.isFirstDoc = 1;
    const CdcStripRowsView rows = cdcPendingStripRows(held);
    engine->source.pixels = rows.rows;
    engine->source.bytesPerLine = rows.step;
    engine->height = rows.lines;
    // What the engine analyses is the held rows alone.
    cdcForgetCarriedRows(set.in, set.info, side);
    return kCdcOk;
}

CdcStripRows* HeldStripRows(const CdcHeldSide& named)
{
    CdcStripRows& held = cdcStripRowsOf(cdcRecordSet(named.set).in, cdcSideOf(named.isRear));
    return held.nAnalysed ? &held : nullptr;
}

void DropSideStripRows(const CdcHeldSide& named)
{
    cdcDropStripRows(cdcStripRowsOf(cdcRecordSet(named.set).in, cdcSideOf(named.isRear)));
}

void EndHeldPage(CdcStripRows& held)
{
    held.nAnalysed = held.nWhole = held.nGoesOn = 0;
    held.nRead = 1;
    cdcEndStripPage(held);
}

ImageResult StripRowsFailure(int rc)
{
    if (rc == kCdcNoMemory) return {SS_LOWMEMORY, ERR_LOWMEMORY};
    return {SS_BITSUNSUPPORTED, ERR_BADVALUE};
}

StripCropAnswer AnalyseHeldPage(const CdcHeldSide& named, CdcStripRows& held, const StripCropRequest& framed,
                                bool plain)
{
    const CdcStripRowsView rows = cdcPendingStripRows(held);
    StripCropRequest r = framed;
    r.source.pixels = rows.rows;
    r.source.bytesPerLine = rows.step;
    r.height = rows.lines;
    CDCRecordSet& set = cdcRecordSet(named.set);
    cdcForgetCarriedRows(set.in, set.info, cdcSideOf(named.isRear));
    return plain ? RunPlainStripCrop(r) : RunCarrierStripCrop(r);
}

int KeepReadLines(CdcStripRows& held, const NIInImage& given, const uint8_t* lines, int64_t count)
{
    if (!lines || count < 1) return kCdcOk;
    CdcStripLayout layout;
    if (!LayoutOf(given.Pixel, given.BitsPerPixel, given.YRes, &layout) || count > INT32_MAX)
        return kCdcWrongParameters;
    const uint8_t* first = lines + MinBytesPerLine(given.x, given.BitsPerPixel);
    return cdcAppendStripRows(held, layout, first, int64_t(StrideOf(given)), int32_t(count));
}
