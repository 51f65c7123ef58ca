// Merge2Side: the front and rear image of one duplex sheet merged into one image, side
// by side or one above the other, inside a carrier sheet or not, with its own cached
// scanner settings. Holds the crop engine's busy flag for the whole call.
#include "veltro/merge_two_sides_export.h"

#include <cstring>

#include "imagelib/cropdeskew/carrier_entries.h"
#include "imagelib/exports/crop_engine_hold.h"
#include "imagelib/exports/crop_request_fields.h"
#include "imagelib/exports/merge_rotation.h"
#include "imagelib/services/bw_row_length.h"
#include "imagelib/services/library_state.h"
#include "imagelib/services/logger.h"
#include "imagelib/services/output_step.h"
#include "veltro/lifecycle_exports.h"

namespace {

// Apart from the memory of DeskewCropCont.
CropExportMemory& State()
{
    static CropExportMemory state;
    return state;
}

// Every switch of the merge that is not a turn, a length or the image itself.
struct MergeSwitches {
    int32_t isFirstScan = 0, doCrop = 0, cropReferFront = 0, cropWithinImage = 0, checkCarrierSheet = 0;
    int32_t isA5Sheet = 0, verticalMerge = 0, disableSideRecognize = 0, doSideInvert = 0, notTopAligned = 0;
};

// Both sides go through the carrier-sheet layer's records (set 1): a sheet is the job's
// first when either side starts afresh.
constexpr int32_t kCarrierRecords = 1;

MergeSwitches MergeSwitchesOf(const NIDATA& ni)
{
    const uint8_t m = ni.OutImage.Merge2Side, autoCrop = ni.OutImage.AutoCrop;
    MergeSwitches s;
    const bool firstSheet = ni.InImage.CurPages <= 2;
    s.isFirstScan = StartsAsFirstDocument(firstSheet, kCarrierRecords, 0) ||
                            StartsAsFirstDocument(firstSheet, kCarrierRecords, 1)
                        ? 1
                        : 0;
    s.doCrop = autoCrop & 0x01;
    s.cropReferFront = (autoCrop & 0x40) ? 0 : 1;
    s.cropWithinImage = ((autoCrop & 0x02) && ni.OutImage.Rotate == 0) ? 1 : 0;
    s.checkCarrierSheet = (autoCrop & 0x10) ? 0 : 1;
    s.isA5Sheet = (autoCrop & 0x08) ? 0 : 1;
    s.notTopAligned = (autoCrop & 0x80) ? 1 : 0;
    s.verticalMerge = (m & 0x80) ? 1 : 0;
    if (m & 0x08) {
        s.disableSideRecognize = 1;
        s.doSideInvert = (m & 0x10) ? 1 : 0;
    }
    return s;
}

MergeRotation MergeRotationFor(const void* pSrc, const void* pSrc2, const NIDATA& ni)
{
    const NIOutImage& out = ni.OutImage;
    std::optional<int32_t> front, rear;
    if (out.Rotate == 2) {
        front = DetectOrientationDegrees(pSrc, ni, "Merge2Side");
        if (out.Merge2Side & 0x20) rear = DetectOrientationDegrees(pSrc2, ni, "Merge2Side");
    }
    return MergeRotationOf(out.Rotate, out.Merge2Side, out.AutoCrop, front, rear);
}

struct MergeAnswer {
    int64_t message = 0, status = 0, width = 0, height = 0, bytesPerLine = 0, badPixelsFront = 0, badPixelsRear = 0;
};

// The whole page and no shadow kept: the merge works on whole sides.
constexpr int32_t kAdaptiveMode = 0, kDeskewReferFront = 0, kPageMode = 1, kKeepShadow = 0;

MergeAnswer RunMerge(const void* pSrc, const void* pSrc2, void** pDes, const NIDATA& ni, const MergeSwitches& sw,
                     const MergeRotation& turn, const OutputLayout& layout, const ReloadOverrides& overrides,
                     const CropScannerSettings& st)
{
    const NIInImage& in = ni.InImage;
    const ScannerIds ids = ScannerIdsOf(ni.Model);
    const SourceRegion front = SourceRegionOf(pSrc, in), rear = SourceRegionOf(pSrc2, in);
    const EdgeCleanupSwitches edge = EdgeCleanupSwitchesOf(ni.OutImage.EdgeCleanup, overrides.erodeDarkBorder);
    const BackingChoice backing = BackingOf(in, overrides.backgroundColour);
    const SideLengths extra = ExtraCropOf(st.extraCrop, ni), fill = EdgeFillOf(st.edgeFill, ni);
    const SideLengths &sf = st.shadowFront, &sr = st.shadowRear;
    const FillColour colour = MergeFillColourOf(ni);
    MergeAnswer a;
    a.message = m2sMergeTwoSides(
        ids.vid, ids.pid, front.pixels, rear.pixels, reinterpret_cast<uint8_t**>(pDes), kAdaptiveMode,
        sw.isFirstScan, sw.doCrop, sw.cropReferFront, sw.cropWithinImage, turn.doDeskew, kDeskewReferFront,
        sw.checkCarrierSheet, sw.isA5Sheet, sw.verticalMerge, sw.disableSideRecognize, sw.doSideInvert,
        sw.notTopAligned, st.switchBackground, edge.setPaddedColor, st.fillBadPixels, edge.erodeDarkBorder,
        edge.detectDocType, kPageMode, backing.enable, backing.colour, backing.colour, st.useBackgroundLum,
        kKeepShadow, turn.frontRotateAngle, turn.rearRotateAngle, turn.frontVerticalNoFlip, turn.getRotateAngle,
        turn.rotateAngle, sf.top, sf.bottom, sf.left, sf.right, sr.top, sr.bottom, sr.left, sr.right,
        st.sideRangeFront, st.sideRangeRear, in.BitsPerPixel, front.channelSeq, layout.channelSeq, in.Pixel, in.Line,
        front.bytesPerLine, in.XRes, in.YRes, kCropResolutionUnit, extra.top, extra.bottom, extra.left, extra.right,
        fill.top, fill.bottom, fill.left, fill.right, colour.r, colour.g, colour.b, &a.badPixelsFront,
        &a.badPixelsRear, &a.width, &a.height, &a.bytesPerLine, &a.status);
    return a;
}

}  // namespace

// pNi NULL -4003 / -1013; pSrc, pSrc2 or pDes NULL, or *pDes one of the sides or a block
// that holds one, -4007 / -1018; ScanMode 0 or 1 -4003 / -1006; OutImage.Merge2Side bit 0 clear -4003 / -1008;
// ScanType not 2 -4002 / -1007 (after the turns were worked out); the merge's codes
// otherwise (a block of the library smaller than the merged image, or a caller's block
// whose record states less, -4007 / -1018). The merged image is written into the block
// *pDes holds, or into a new block of the library when it is NULL; on failure *pDes is
// as given.
extern "C" int64_t Merge2Side(const void* pSrc, void** pDes, NIDATA* pNi, const void* pSrc2, int64_t* pStatus)
try {
    ExportFrame frame("Merge2Side", "KZM2S", pSrc, pDes, pNi, pStatus);
    CropEngineHold hold(frame, CdcCaller::kMerge, CropEngineHold::OnFailure::kKeepStream);
    CropExportMemory& state = State();
    MDBG(kLogExport, "", "", "[%s:%d] %s In: pSrc2=%p\n", VELTRO_HERE, pSrc2);
    if (!frame.CheckRecord()) return hold.Finish();
    NIDATA& ni = *pNi;
    const NIInImage& in = ni.InImage;
    DumpSourceLines("KZM2S", "pSrc1", pSrc, in, in.Line);
    DumpSourceLines("KZM2S", "pSrc2", pSrc2, in, in.Line);
    MDBG(kLogDetail, "", "", "[%s:%d] %s In: pNi->InImage.ScanType=%d, pNi->InImage.ScanMode=%d\n", VELTRO_HERE,
         in.ScanType, in.ScanMode);
    MDBG(kLogDetail, "", "", "[%s:%d] %s In: pNi->InImage.CurPages=%d, pNi->InImage.BackgroundColor=%d\n",
         VELTRO_HERE, in.CurPages, in.BackgroundColor);
    // The rear image is checked like the front: the merge would read through it.
    if (!frame.CheckBuffers() || !pSrc2) {
        if (!frame.Failed()) frame.Fail(SS_ILLEGALINPUTBUFFER, ERR_ILLEGALINPUTBUFFER);
        return hold.Finish();
    }
    // The merge reads both sides while it writes *pDes: neither side's block is taken.
    OutputStep output(frame, contract::Merge2Side, pSrc, pDes, pSrc2);
    if (!output.Accept(0)) return hold.Finish();
    if (!frame.CheckScanMode(ColorModeOf(in.ScanMode) > 1) || !frame.CheckShape()) return hold.Finish();
    ReadCarrierSheetTypeOnce(ni.Model, &state.sheetTypeLife);
    if (!(ni.OutImage.Merge2Side & 0x01)) {
        frame.CheckBits(false);
        return hold.Finish();
    }
    const OutputLayout layout = OutputLayoutOf(ni);
    if (!frame.CheckScanMode(layout.bits != 0)) return hold.Finish();
    const MergeRotation turn = MergeRotationFor(pSrc, pSrc2, ni);
    if (in.ScanType != 2) {
        frame.Fail(SS_NOTSUPPORT, ERR_ILLEGALDATA);
        return hold.Finish();
    }
    const MergeSwitches sw = MergeSwitchesOf(ni);
    const ReloadOverrides overrides = sw.isFirstScan
                                          ? ReloadCropScannerSettings(ni.Model, CropSettingsUse::Merge, &state.settings)
                                          : ReloadOverrides{};
    // The merge writes a block of its own: its size is known only once it is made, and
    // the block given is judged against it before it is written (the step refuses a
    // merge larger than the block or its copy).
    MergeAnswer answer;
    void* made = nullptr;
    frame.Run([&]() -> ImageResult {
        answer = RunMerge(pSrc, pSrc2, &made, ni, sw, turn, layout, overrides, state.settings);
        return {answer.message, answer.status};
    });
    hold.FailOnLostBlock();
    const uint64_t rowBytes =
        answer.bytesPerLine > 0 ? uint64_t(answer.bytesPerLine) : MinBytesPerLine(uint64_t(answer.width), layout.bits);
    const uint64_t bytes = rowBytes * uint64_t(answer.height);
    // A 1-bit merge states its row length back in 16 bits: judged before the block is written.
    if (!frame.Failed() && in.BitsPerPixel == 1 && !BWRowLengthFits(rowBytes))
        frame.Fail(SS_BITSUNSUPPORTED, ERR_ILLEGALDATA);
    if (frame.Failed() || !output.Accept(bytes)) {
        FreeMemory(made);
    } else if (output.Block()) {
        std::memcpy(output.Block(), made, size_t(bytes));
        FreeMemory(made);
    } else {
        *output.Output() = made;
    }
    if (!frame.Failed()) {
        if (in.BitsPerPixel == 1) StateBWRowBytes(ni.OutImage.BW, rowBytes);
        frame.WriteBack(uint32_t(answer.width), uint32_t(answer.height));
    }
    frame.DumpOutput(uint32_t(layout.bits), DumpKindOf(layout.bits));
    return hold.Finish();
} catch (...) {
    return ExportThrew("Merge2Side", pStatus);
}
