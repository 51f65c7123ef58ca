#include "imagelib/exports/strip_crop_rows.h"

#include <algorithm>

#include "imagelib/cropdeskew/cdc_log.h"
#include "imagelib/cropdeskew/engine_state.h"
#include "imagelib/cropdeskew/scan_info.h"

namespace {

CdcStripLayout LayoutOf(int64_t width, int64_t bitsPerPixel, int64_t channelSeq, int64_t xRes, int64_t yRes)
{
    return {int32_t(width), int32_t(bitsPerPixel / 8), int32_t(channelSeq), int32_t(xRes), int32_t(yRes)};
}

// A job begins with a strip of CurPages 0 or 1 that does not go on with a page (the
// side's last strip was not read, or its read was not given the page's next rows): the
// rows the record set held for the last job, both sides', are dropped with their backing.
void StartJobRows(CDCIn& in, const CdcStripRows& side, uint16_t curPages)
{
    const bool goesOn = side.nGoesOn && (side.nFinding < 0 || side.nRead);
    if (curPages > 1 || goesOn) return;
    cdcDropStripRows(in.stripRowsA, true);
    cdcDropStripRows(in.stripRowsB, true);
}

}  // namespace

bool HoldsStrips(const StripCropRequest& request)
{
    return (request.doCropping || request.doDeskewing) && !request.isPageMode && !cdcGetPageMode();
}

bool TakeStripRows(const CdcHeldSide& named, uint16_t curPages, const StripCropRequest& request,
                   StripCropRequest* engine, CdcStripFinding* finding, int32_t* requestLines, bool* sheetBegins)
{
    CDCRecordSet& set = cdcRecordSet(named.set);
    const CdcSide side = cdcSideOf(named.isRear);
    CdcStripRows& held = cdcStripRowsOf(set.in, side);
    StartJobRows(set.in, held, curPages);
    cdcBeginStrip(held);
    const CdcStripLayout layout =
        LayoutOf(request.width, request.bitsPerPixel, request.source.channelSeq, request.xRes, request.yRes);
    // Rows of a sheet (or rows not told apart, or of a page turned whole) held from the
    // strips before this one.
    const bool framesSheets = request.doCropping != 0;
    const bool sheetBefore =
        held.nStep == layout.width * layout.channels && held.nYResolution == layout.yResolution &&
        (held.nSheetTop >= 0 || ((held.nTolerance <= 0 || !framesSheets) && held.nEnd > held.nFirst));
    const int rc = cdcAppendStripRows(held, layout, request.source.pixels, request.source.bytesPerLine,
                                      int32_t(request.height));
    if (rc != kCdcOk) return false;
    *finding = cdcSettleStrip(held, framesSheets, requestLines);
    *sheetBegins = !sheetBefore;
    *engine = request;
    // Every sheet is analysed as a job's first, its backing measured on the rows above it:
    // nothing of the sheets before it decides how it is cut.
    engine->side.isFirstDoc = 1;
    const CdcStripRowsView rows = cdcPendingStripRows(held);
    engine->source.pixels = rows.rows;
    engine->source.bytesPerLine = rows.step;
    engine->height = rows.lines;
    // What the engine analyses is framed by the held rows alone.
    cdcForgetCarriedRows(set.in, set.info, side);
    return true;
}

CdcStripRows* HeldStripRows(const CdcHeldSide& named)
{
    CdcStripRows& held = cdcStripRowsOf(cdcRecordSet(named.set).in, cdcSideOf(named.isRear));
    return held.nFinding >= 0 ? &held : nullptr;
}

bool ReadsNothing(const CdcStripRows& held, bool pageGoesOn)
{
    const auto finding = CdcStripFinding(held.nFinding);
    return finding == CdcStripFinding::kBackingAlone || (finding == CdcStripFinding::kSheetGoesOn && pageGoesOn);
}

StripCropAnswer AnalyseToTheEnd(const CdcHeldSide& named, CdcStripRows& held, const StripCropRequest& framed,
                                bool plain)
{
    const CdcStripRowsView rows = cdcLastStripRows(held);
    StripCropRequest r = framed;
    r.source.pixels = rows.rows;
    r.source.bytesPerLine = rows.step;
    r.height = rows.lines;
    CDCRecordSet& set = cdcRecordSet(named.set);
    cdcForgetCarriedRows(set.in, set.info, cdcSideOf(named.isRear));
    return plain ? RunPlainStripCrop(r) : RunCarrierStripCrop(r);
}

bool KeepReadLines(CdcStripRows& held, const NIDATA& ni, const SourceRegion& source, const uint8_t* lines,
                   int64_t count)
{
    const NIInImage& in = ni.InImage;
    if (!lines || count < 1) return true;
    return cdcAppendStripRows(held, LayoutOf(in.Pixel, in.BitsPerPixel, source.channelSeq, in.XRes, in.YRes), lines,
                              source.bytesPerLine, int32_t(std::min<int64_t>(count, INT32_MAX))) == kCdcOk;
}
