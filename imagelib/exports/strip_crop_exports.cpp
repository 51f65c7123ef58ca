// DeskewCropCont and GetDeskewCropContImage: one page side cropped and deskewed strip
// by strip, through the carrier-sheet layer or, with AutoCrop bit 0x10, the plain crop
// and deskew engine. Both hold the engine's busy flag for the whole call, and a call that
// fails leaves the engines as it found them: the same call given again answers what it
// would have.
#include <algorithm>
#include <optional>

#include "imagelib/cropdeskew/carrier_entries.h"
#include "imagelib/cropdeskew/carrier_sheet_state.h"
#include "imagelib/cropdeskew/cdc_log.h"
#include "imagelib/cropdeskew/engine_state.h"
#include "imagelib/cropdeskew/output_step.h"
#include "imagelib/exports/crop_engine_hold.h"
#include "imagelib/exports/strip_crop_page.h"
#include "imagelib/exports/strip_crop_request.h"
#include "imagelib/exports/strip_crop_rows.h"
#include "veltro/doc_info.h"
#include "imagelib/services/library_state.h"
#include "imagelib/services/logger.h"
#include "imagelib/services/output_step.h"
#include "imagelib/services/tight_page.h"
#include "veltro/deskew_crop_exports.h"

namespace {

constexpr uint8_t kPlainEngine = 0x10;  // AutoCrop: the plain engine, no carrier sheets
constexpr int32_t kPlainRecords = 0, kCarrierRecords = 1;

// The settings a side's first strip loaded, kept for the side's later strips: the
// caller's own (a page crop and a JPEG crop run these exports too), as its engine state is.
CropExportMemory& State()
{
    static CropExportMemory state[int(CdcCaller::kCount)];
    return state[int(cdcCallerInPlace())];
}

// The last strip a call took into the held rows, for the read that analyses them again
// to the page's end: the strip's request on them, and the DocInfo its caller gave, which
// that read writes. The caller's, as its state is.
struct LastStrip {
    StripCropRequest framed;
    void* docInfo = nullptr;
};
LastStrip& Last()
{
    static LastStrip last[int(CdcCaller::kCount)];
    return last[int(cdcCallerInPlace())];
}

// A duplex page merged by the carrier-sheet layer: its front has no image of its own,
// the merged page comes with the rear.
bool MergedByCarrierSheet(const NIDATA& ni)
{
    return ni.InImage.ScanType == 2 && (ni.OutImage.Merge2Side & 0x01) && !(ni.OutImage.AutoCrop & kPlainEngine) &&
           m2sIsCarrierSheet();
}

// The side a call names: its engine's record set, its half and its page.
CdcHeldSide NamedSide(const NIDATA& ni, int32_t isRear)
{
    return {(ni.OutImage.AutoCrop & kPlainEngine) ? kPlainRecords : kCarrierRecords, isRear, ni.InImage.CurPages};
}

void WriteDocInfo(void* pDocInfo, const StripCropAnswer& answer)
{
    auto* info = static_cast<DocInfo*>(pDocInfo);
    if (!info) return;
    info->SkewedAngle = answer.skewAngle;
    info->BadPixelsCount = int16_t(std::clamp<int64_t>(answer.badPixels, 0, INT16_MAX));
}

}  // namespace

// pNi or plSrcRequestLines NULL -4003 / -1013; pSrc NULL -4007 / -1018; ScanMode 0 or 1
// -4003 / -1006; ScanType not 1, 2 or 3 -4002 / -1007; the engine's codes otherwise.
// Writes the output size and the source lines the engine asks for below this strip;
// pDes is neither read nor written.
extern "C" int64_t DeskewCropCont(const void* pSrc, void** pDes, NIDATA* pNi, void* pDocInfo, int64_t* pStatus,
                                  int64_t* plSrcRequestLines)
try {
    ExportFrame frame("DeskewCropCont", "KZCDC", pSrc, pDes, pNi, pStatus);
    OutputStep output(frame, contract::DeskewCropCont, pSrc, pDes);
    CropEngineHold hold(frame, CdcCaller::kStripCrop, CropEngineHold::OnFailure::kKeepStream);
    CropExportMemory& state = State();
    if (!pNi || !plSrcRequestLines) {
        MDBG(kLogExport, "", "", "[%s:%d] %s Error!!Bad value: pNi=%p, plSrcRequestLines=%p\n", VELTRO_HERE,
             static_cast<void*>(pNi), static_cast<void*>(plSrcRequestLines));
        frame.Fail(SS_BITSUNSUPPORTED, ERR_NULLDESCRIPTOR);
        return hold.Finish();
    }
    *plSrcRequestLines = 0;
    frame.DumpInput();
    frame.LogDetail();
    NIInImage& in = pNi->InImage;
    StripSide side;
    if (!pSrc) {
        MDBG(kLogExport, "", "", "[%s:%d] %s Error!!Illegal input buffer: pSrc=%p\n", VELTRO_HERE, pSrc);
        frame.Fail(SS_ILLEGALINPUTBUFFER, ERR_ILLEGALINPUTBUFFER);
        return hold.Finish();
    }
    if (!frame.CheckScanMode(ColorModeOf(in.ScanMode) > 1) || !frame.CheckShape()) return hold.Finish();
    ReadCarrierSheetTypeOnce(pNi->Model, &state.sheetTypeLife);
    if (!StripSideOf(*pNi, &side)) {
        frame.Fail(SS_NOTSUPPORT, ERR_ILLEGALDATA);
        return hold.Finish();
    }
    const bool plain = pNi->OutImage.AutoCrop & kPlainEngine;
    const CdcHeldSide named = NamedSide(*pNi, side.isRear);
    // A rear cut to its front's size takes the last front analysed: it must be its sheet's.
    if (side.isRear && side.cropReferFront && cdcRefersToOtherFront(named.set, int64_t(in.CurPages) - 1)) {
        MDBG(kLogExport, "", "", "[%s:%d] %s Error!!The front of this rear is not held.\n", VELTRO_HERE);
        frame.Fail(SS_ILLEGALDATA, ERR_STREAMENDED);
        return hold.Finish();
    }
    const bool startsJob = side.isFirstDoc;
    side.isFirstDoc = StartsAsFirstDocument(startsJob, named.set, side.isRear) ? 1 : 0;
    MDBG(kLogExport, "", "", "[%s:%d] %s nIsRearSide=%d, nIsFirstDoc=%d\n", VELTRO_HERE, side.isRear, side.isFirstDoc);
    const ReloadOverrides overrides = side.isFirstDoc
                                          ? ReloadCropScannerSettings(pNi->Model, CropSettingsUse::StripCrop, &state.settings)
                                          : ReloadOverrides{};
    const RowStartPage page(pSrc, in);
    if (!page.source()) {
        frame.Fail(SS_LOWMEMORY, ERR_LOWMEMORY);
        return hold.Finish();
    }
    const StripCropRequest request = BuildStripCropRequest(page.source(), *pNi, side, state.settings, overrides);
    StripCropAnswer answer;
    bool analysed = false, taken = false;
    StripCropRequest framed = request;
    // Kept with the engines' state: a failed call puts back what it found.
    if (startsJob) cdcStartJob(named.set, side.isRear);
    frame.Run([&]() -> ImageResult {
        framed = request;
        int32_t asked = 0;
        bool pageBegins = true;
        if (!HoldsStrips(request)) {
            // The strip passes through: a page the side's strips began ends unread.
            DropSideStripRows(named);
            analysed = true;
            answer = plain ? RunPlainStripCrop(framed) : RunCarrierStripCrop(framed);
            return {answer.message, answer.status};
        }
        const int took = TakeStripRows(named, in.CurPages, request, &framed, &asked, &pageBegins);
        if (took != kCdcOk) return StripRowsFailure(took);
        taken = true;
        CdcStripRows& held = *HeldStripRows(named);
        held.nWhole = pageBegins;
        if (!pageBegins) {
            // No image yet: a page begun in an earlier strip goes on (its read given no
            // lines analyses it whole).
            answer.status = ERR_BLANKPAGE;
            answer.requestLines = asked;
            return {SS_SUCCESS, ERR_BLANKPAGE};
        }
        // A page that begins in this strip: the image its read hands out if no lines
        // follow (else the read that ends the page analyses it again, whole).
        analysed = true;
        answer = plain ? RunPlainStripCrop(framed) : RunCarrierStripCrop(framed);
        answer.requestLines = asked;
        return {answer.message, answer.status};
    });
    if (analysed && !side.isRear && side.cropReferFront) cdcSetReferFrontPage(named.set, in.CurPages);
    if (!frame.Failed() && !HoldSideWithPage(named, StripPage(*pNi, request.source)))
        frame.Fail(SS_LOWMEMORY, ERR_LOWMEMORY);
    // A failed call leaves the strip before it the last one.
    if (taken && !frame.Failed()) Last() = {framed, pDocInfo};
    // A strip that only joins the held rows has no analysis to tell.
    if (analysed) WriteDocInfo(pDocInfo, answer);
    *plSrcRequestLines = answer.requestLines;
    if (!frame.Failed() && !side.isRear && MergedByCarrierSheet(*pNi)) {
        frame.SetResult({answer.message, ERR_BLANKPAGE});
        answer.width = answer.height = 0;
    }
    MDBG(kLogExport, "", "", "[%s:%d] %s Out: pfSkewedAngle=%f, plSrcRequestLines=%d\n", VELTRO_HERE,
         double(answer.skewAngle), int(answer.requestLines));
    frame.WriteBack(uint32_t(answer.width), uint32_t(answer.height));
    return hold.Finish();
} catch (...) {
    return ExportThrew("DeskewCropCont", pStatus);
}

// pNi NULL -4003 / -1013; pSrc or pDes NULL -4007 / -1018; ScanMode 0 or 1 -4003 /
// -1006; ScanType not 1, 2 or 3 -4002 / -1007; *pDes the page or the lines asked for
// below it, a block of the library that holds either or is smaller than the image
// DeskewCropCont reported, or a pointer into a block of the library that is, -4007 /
// -1018; no side held (none analysed in this library life, or its analysis failed)
// -4005 / -1037; the reader's codes otherwise.
// *pDes receives the side's image, written into the block it holds (the caller's of the
// reported size, or the library's) or into a new one (the caller frees it with
// FreeMemory); on failure it is as given. The front of a page the carrier-sheet layer merges has
// none (status -1003, 0 x 0).
extern "C" int64_t GetDeskewCropContImage(const void* pSrc, void** pDes, NIDATA* pNi, const void* pSrcRequest,
                                          int64_t* pStatus, int64_t lSrcRequestLines)
try {
    ExportFrame frame("GetDeskewCropContImage", "KZCDC", pSrc, pDes, pNi, pStatus);
    CropEngineHold hold(frame, CdcCaller::kStripCrop, CropEngineHold::OnFailure::kKeepStream);
    if (!frame.CheckRecord()) return hold.Finish();
    NIDATA& ni = *pNi;
    NIInImage& in = ni.InImage;
    const int64_t requestLines = std::max<int64_t>(0, lSrcRequestLines);
    DumpSourceLines("KZCDC", "pSrcRequest", pSrcRequest, in, requestLines);
    frame.LogDetail();
    // The readers write the side's image, of the size DeskewCropCont reported, into the
    // block *pDes holds or into a new one.
    if (!frame.CheckBuffers() || !frame.CheckScanMode(ColorModeOf(in.ScanMode) > 1) || !frame.CheckShape())
        return hold.Finish();
    const OutputLayout layout = OutputLayoutOf(ni);
    if (!frame.CheckScanMode(layout.bits != 0)) return hold.Finish();
    // The lines asked for below the page are read while the image is written: the
    // caller's block must not be, nor hold, them either.
    const OutputStep::Page below{pSrcRequest, SizeProduct(StrideOf(in), uint64_t(requestLines))};
    OutputStep output(frame, contract::GetDeskewCropContImage, pSrc, pDes, below);
    if (!output.Accept(ReportedOutputBytes(ni))) return hold.Finish();
    if (in.ScanType < 1 || in.ScanType > 3) {
        frame.Fail(SS_NOTSUPPORT, ERR_ILLEGALDATA);
        return hold.Finish();
    }
    // The lines below are laid out as the caller's record lays its rows.
    const NIInImage given = in;
    const RowStartPage page(pSrc, in);
    if (!page.source()) {
        frame.Fail(SS_LOWMEMORY, ERR_LOWMEMORY);
        return hold.Finish();
    }
    const SourceRegion source = SourceRegionOf(page.source(), in);
    const auto* request = static_cast<const uint8_t*>(pSrcRequest);
    // The side's next rows: none without a block that holds them, which ends the page.
    const int64_t givenLines = request ? requestLines : 0;
    bool merged = MergedByCarrierSheet(ni);
    const bool rear = SideOf(in) == 1;
    const bool plain = ni.OutImage.AutoCrop & kPlainEngine;
    const CdcHeldSide named = NamedSide(ni, rear ? 1 : 0);
    int64_t width = ni.OutImage.ImageWidth, height = ni.OutImage.ImageHeight;
    CdcStripRows* rows = nullptr;
    bool nothing = merged && !rear;
    // The page's analysis on all its rows, when this read ends a page begun in strips.
    std::optional<StripCropAnswer> ended;
    // The side held, and what its read hands out: none analysed, or another side analysed
    // since (another job's of the same name among them: the page brought is not the one
    // analysed), the side read already, or its analysis failed or the last TerminateLib
    // came between, is no side held.
    frame.Run([&]() -> ImageResult {
        // A merged front hands out no image, but its rows are the page's as any side's.
        const std::optional<CdcHeldPage> held = cdcHeldSidePage(named);
        if (!held || !StripPage(ni, source).Matches(*held))
            return nothing ? ImageResult{SS_SUCCESS, ERR_BLANKPAGE} : ImageResult{SS_ILLEGALDATA, ERR_STREAMENDED};
        rows = HeldStripRows(named);
        if (rows && request) {
            // No image yet: the lines given join the rows held. The strip stays held: read
            // again with no lines, it ends the page where the rows held end.
            nothing = true;
            const int kept = KeepReadLines(*rows, given, request, givenLines);
            if (kept != kCdcOk) return StripRowsFailure(kept);
            rows->nRead = 1;
            rows->nGoesOn = 1;
            rows->nWhole = 0;
            return {SS_SUCCESS, ERR_BLANKPAGE};
        }
        if (rows && !rows->nWhole) {
            // A read given no lines ends the page: it is analysed whole, on the rows held.
            const StripCropRequest& framed = Last().framed;
            ended = AnalyseHeldPage(named, *rows, framed, plain);
            width = ended->width, height = ended->height;
            if (ended->message < 0) return {ended->message, ended->status};
            if (!rear && framed.side.cropReferFront) cdcSetReferFrontPage(named.set, in.CurPages);
        }
        // Whether the layer merges the sheet is found on the page whole.
        merged = MergedByCarrierSheet(ni);
        nothing = merged && !rear;
        if (nothing) {
            // Its page waits for the rear: nothing of it stays here.
            if (rows) EndHeldPage(*rows);
            return {SS_SUCCESS, ERR_BLANKPAGE};
        }
        if (!(plain ? cdcHasPendingSide() : m2sHasPendingSide())) return {SS_ILLEGALDATA, ERR_STREAMENDED};
        return {SS_SUCCESS, ERR_NONE};
    });
    if (frame.Failed()) return hold.Finish();
    if (nothing) {
        width = height = 0;
        if (rows) output.Discard();
    } else if (width != ni.OutImage.ImageWidth || height != ni.OutImage.ImageHeight) {
        NIDATA sized = ni;
        sized.OutImage.ImageWidth = uint32_t(width), sized.OutImage.ImageHeight = uint32_t(height);
        if (!output.Accept(ReportedOutputBytes(sized))) return hold.Finish();
    }
    uint8_t** out = output.Bytes();
    if (!nothing) frame.Run([&]() -> ImageResult {
        int64_t status = 0, message;
        // A held page is read from its rows, with no lines below.
        const CdcStripRowsView framed = rows ? cdcPendingStripRows(*rows) : CdcStripRowsView{};
        const uint8_t* pixels = rows ? framed.rows : source.pixels;
        const int64_t lines = rows ? framed.lines : in.Line, step = rows ? framed.step : source.bytesPerLine;
        const uint8_t* below = rows ? nullptr : request;
        const int64_t belowLines = rows ? 0 : requestLines;
        if (plain)
            message = cdcReadImage(pixels, below, out, in.BitsPerPixel, source.channelSeq, layout.channelSeq,
                                   in.Pixel, lines, belowLines, step, in.XRes, in.YRes, &width, &height, &status);
        else if (merged)
            message = m2sCSReadMergedImage(out, layout.bits, layout.channelSeq, &width, &height, &status);
        else
            message = m2sCSReadImage(pixels, below, out, in.BitsPerPixel, source.channelSeq, layout.channelSeq,
                                     in.Pixel, lines, belowLines, step, in.XRes, in.YRes, &width, &height, &status);
        if (message != SS_SUCCESS) return {message, status};
        cdcDropHeldSide();
        // The page ends with its image: nothing of it stays.
        if (rows) EndHeldPage(*rows);
        return {message, status};
    });
    if (!frame.Failed()) frame.WriteBack(uint32_t(width), uint32_t(height));
    if (!frame.Failed() && ended) {
        // The page ended here: the DocInfo given with its last strip tells its analysis.
        WriteDocInfo(Last().docInfo, *ended);
        Last().docInfo = nullptr;
    }
    frame.DumpOutput(uint32_t(layout.bits), DumpKindOf(layout.bits));
    return hold.Finish();
} catch (...) {
    return ExportThrew("GetDeskewCropContImage", pStatus);
}
