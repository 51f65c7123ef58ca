// DeskewCrop and DeskewCropOnlyDetectAngle: a whole page at once. A feeder page goes
// through the strip-wise exports (or the engine's detection step) as a single strip; a
// flatbed page through the multi-document engine, whose documents wait in the library's
// result store for GetMultipleImage.
#include <cmath>
#include <cstdio>

#include "imagelib/cropdeskew/detection_only.h"
#include "imagelib/cropdeskew/engine_state.h"
#include "imagelib/exports/crop_engine_hold.h"
#include "imagelib/exports/crop_request_fields.h"
#include "imagelib/exports/multi_crop_flatbed.h"
#include "veltro/page_output_exports.h"
#include "veltro/doc_info.h"
#include "imagelib/services/logger.h"
#include "imagelib/services/output_step.h"
#include "veltro/deskew_crop_exports.h"

namespace {

constexpr int32_t kDetectOnly = 20;
constexpr uint8_t kPlainEngine = 0x10;  // AutoCrop: no carrier sheets

int64_t AngleUnits(double degrees) { return int64_t(std::trunc(degrees * 128)); }

// Feeder: the strip-wise pair in page mode without background switching, the engine held
// from the flags to the image.
void FeederDeskewCrop(ExportFrame& frame, const void* pSrc, void** pDes, NIDATA* pNi, void* pExtra)
{
    const CropEngineHold hold(frame, CdcCaller::kPageCrop);
    int64_t status = 0, requestLines = 0;
    cdcSetPageMode(1);
    cdcSetBgSwitchMode(0);
    int64_t msg = DeskewCropCont(pSrc, pDes, pNi, pExtra, &status, &requestLines);
    if (msg >= 0 && status != ERR_BLANKPAGE) {
        cdcSetPageMode(1);
        cdcSetBgSwitchMode(0);
        msg = GetDeskewCropContImage(pSrc, pDes, pNi, nullptr, &status, 0);
    }
    if (pExtra)
        MDBG(kLogExport, "", "", "[%s:%d] %s Out: SkewedAngle=%f\n", VELTRO_HERE,
             double(static_cast<DocInfo*>(pExtra)->SkewedAngle));
    MDBG(kLogExport, "", "", "[%s:%d] %s Out: msg=%d, status=%d\n", VELTRO_HERE, int(msg), int(status));
    frame.SetResult({msg, status});
}

// The first document replaces *pDes, which is released once the page has been read.
void FlatbedDeskewCrop(ExportFrame& frame, const void* pSrc, OutputStep& output, NIDATA& ni, void* pExtra)
{
    static const char kName[] = "DeskewCrop";
    if (!output.Accept(0) || !CheckFlatbedPage(frame, ni, kName)) return;
    McdResultStore& store = McdLibraryStore();
    const int32_t result = RunMultiCrop(pSrc, ni, MultiCropOptionOf(ni.OutImage.AutoCrop, ni.OutImage.Rotate),
                                        MultiCropMargins{}, &store);
    MDBG(kLogPlain, "", "", "[Interface]\tline:%d: MCDResult=%d \n", __LINE__, result);
    if (result != 0) return frame.SetResult(MultiCropFailure(result, kName));
    if (!CleanDocumentEdges(&store, ni, kName)) return frame.Fail(SS_LOWMEMORY, ERR_LOWMEMORY);
    const int32_t left = HandOutDocument(&store, output.Output(), ni, pExtra);
    frame.SetResult({SS_SUCCESS, left});
    MDBG(kLogExport, "", "", "[%s:%d] %s DeskewCrop out(Success)\n", VELTRO_HERE);
    DumpDocument(ni, output.Block(), "DeskewCrop_FB_out1.tif");
}

// Feeder: the engine's detection step on the whole page, one item. Holds the engine for
// the call and resets it after a failure; returns the export's message.
int64_t FeederDetectAngle(ExportFrame& frame, const void* pSrc, NIDATA& ni, CropAngleItem* items)
{
    CropEngineHold hold(frame, CdcCaller::kPageCrop);
    const NIInImage& in = ni.InImage;
    const int mode = ColorModeOf(in.ScanMode);
    const bool known = mode == kModeGray || mode == kModeRGB || mode == kModeRGBPad || mode == kModePadRGB;
    const int64_t seq = known ? ChannelSeqPlain(in.ScanMode) : -1;
    int64_t status = 0, message;
    int64_t badPixels = 0, originX = 0, originY = 0, width = 0, height = 0, corners = 0;
    float angle = 0;
    if (seq < 0) {
        message = SS_NOTSUPPORT, status = ERR_BITSUNSUPPORTED;
    } else {
        const int64_t bg = in.BackgroundColor;
        const SourceRegion src = SourceRegionOf(pSrc, in);
        message = cdcCropDeskewInfo((ni.OutImage.AutoCrop & kPlainEngine) ? 0 : 1, 1, bg, bg < 32 ? 24 : bg < 64 ? 20 : 0,
                                    0, src.pixels, 8, (in.BitsPerPixel + 7) / 8, seq, in.Pixel, in.Line,
                                    src.bytesPerLine, in.XRes, in.YRes, &badPixels, &angle, &originX, &originY, &width,
                                    &height, &corners, &status);
    }
    if (message == 0) {
        status = 1;
        items[0] = {0, width, height, originX, originY, AngleUnits(angle)};
        MDBG(kLogExport, "", "", "[%s:%d] %s Out: SkewedAngle=%f\n", VELTRO_HERE, double(angle));
        MDBG(kLogExport, "", "", "[%s:%d] %s Out: lOriginX=%d, lOriginY=%d\n", VELTRO_HERE, int(originX), int(originY));
        MDBG(kLogExport, "", "", "[%s:%d] %s Out: lDstWidth=%d, lDstHeight=%d\n", VELTRO_HERE, int(width), int(height));
    } else if (message < 0) {
        MDBG(kLogExport, "", "", "[%s:%d] %s Reset.\n", VELTRO_HERE);
    }
    frame.SetResult({message, status});
    return hold.Finish();
}

void FlatbedDetectAngle(ExportFrame& frame, const void* pSrc, NIDATA& ni, CropAngleItem* items, int64_t capacity)
{
    static const char kName[] = "DeskewCropOnlyDetectAngle";
    if (!CheckFlatbedPage(frame, ni, kName)) return;
    McdResultStore& store = McdLibraryStore();
    const int32_t result = RunMultiCrop(pSrc, ni, kDetectOnly, MultiCropMargins{}, &store);
    if (result != 0) return frame.SetResult(MultiCropFailure(result, kName));
    MDBG(kLogPlain, "", "", "[Interface]\tline:%d: MCD_OutNumber=%d \n", __LINE__, store.count);
    MDBG(kLogPlain, "", "", "[Interface]\tline:%d: *plMaxPagesBufferIn=%d \n", __LINE__, int(capacity));
    const int64_t n = store.count < capacity ? store.count : capacity;
    for (int64_t i = 0; i < n; ++i) {
        const float angle = store.angle && i < store.angle_count ? store.angle[i] : 0.0f;
        items[i] = {i, int64_t(store.width[i]), int64_t(store.height[i]), store.x_point ? store.x_point[i] : 0,
                    store.y_point ? store.y_point[i] : 0, AngleUnits(angle)};
        MDBG(kLogPlain, "", "", "[Interface]\tline:%d: i=%d \n", __LINE__, int(i));
        MDBG(kLogPlain, "", "", "[Interface]\tline:%d: MCD_pOutWidth[i]=%d \n", __LINE__, int(items[i].Width));
        MDBG(kLogPlain, "", "", "[Interface]\tline:%d: MCD_pOutHeight[i]=%d \n", __LINE__, int(items[i].Height));
        MDBG(kLogPlain, "", "", "[Interface]\tline:%d: pInXpoint[i]=%d \n", __LINE__, int(items[i].OriginX));
        MDBG(kLogPlain, "", "", "[Interface]\tline:%d: pInYpoint[i]=%d \n", __LINE__, int(items[i].OriginY));
        MDBG(kLogPlain, "", "", "[Interface]\tline:%d: MCD_pAngle[i]=%f \n", __LINE__, double(angle));
    }
    if (store.count <= capacity) {
        frame.SetResult({SS_SUCCESS, store.count});
        MDBG(kLogExport, "", "", "[%s:%d] %s DeskewCropOnlyDetectAngle out(Success)\n", VELTRO_HERE);
    } else {
        frame.SetResult({SS_SUCCESS, ERR_MULTIIMAGE});
    }
    McdFreeStore(&store);
}

}  // namespace

// pNi NULL -4003 / -1013; pSrc NULL -4007 / -1018; ScanMode 0 or 1 -4003 / -1006.
// Feeder: *pDes as GetDeskewCropContImage takes it (else -4007 / -1018 before any
// work), then the strip-wise exports' codes. Flatbed: pDes NULL, or *pDes neither NULL
// nor a block of the library, -4007 / -1018; a depth that is not the mode's (8 gray, 24
// colour) -4003 / -1008; backing 128 or more -4002 / -1007; the engine's failures -4001
// / -1012, -4002 / -1006, -4000 / -1015. On success a library block in *pDes is released
// (never the page) and *pDes holds the first document, *pStatus the count still waiting;
// on failure *pDes is as given.
extern "C" int64_t DeskewCrop(const void* pSrc, void** pDes, NIDATA* pNi, void* pExtra, int64_t* pStatus)
try {
    ExportFrame frame("DeskewCrop", "KZDC", pSrc, pDes, pNi, pStatus);
    if (!CheckWholePage(frame, pSrc, pNi)) return frame.Finish();
    if (pNi->InImage.ScanType != 0) {
        // Judged before the strip call, which would leave the engine mid-side; the reader
        // judges the block again at the image's size.
        OutputStep output(frame, contract::DeskewCropFeeder, pSrc, pDes);
        if (output.Accept(0)) FeederDeskewCrop(frame, pSrc, output.Output(), pNi, pExtra);
        return frame.Finish();
    }
    if (frame.CheckBuffers()) {
        OutputStep output(frame, contract::DeskewCropFlatbed, pSrc, pDes);
        FlatbedDeskewCrop(frame, pSrc, output, *pNi, pExtra);
        LogFlatbedMemory("DeskewCrop");
        return frame.Finish();
    }
    LogFlatbedMemory("DeskewCrop");
    return frame.Finish();
} catch (...) {
    return ExportThrew("DeskewCrop", pStatus);
}

// pExtra: the capacity of the caller's CropAngleItem array behind *pDes. Capacity 0 or
// less, pSrc, pDes or *pDes NULL -4007 / -1018; pNi NULL -4003 / -1007; ScanMode 0 or 1
// -4003 / -1006; *pDes the page, a block of the library smaller than the capacity's
// items or one that holds the page -4007 / -1018. *pStatus: items written, or -1023
// when not all documents fitted.
extern "C" int64_t DeskewCropOnlyDetectAngle(const void* pSrc, void** pDes, NIDATA* pNi, void* pExtra,
                                             int64_t* pStatus)
try {
    const auto* capacity = static_cast<const int64_t*>(pExtra);
    ExportFrame frame("DeskewCropOnlyDetectAngle", "KZDC", pSrc, pDes, pNi, pStatus);
    if (!capacity || *capacity <= 0 || !pSrc || !pDes || !*pDes) {
        frame.Fail(SS_ILLEGALINPUTBUFFER, ERR_ILLEGALINPUTBUFFER);
        return frame.Finish();
    }
    if (!pNi) {
        frame.Fail(SS_BITSUNSUPPORTED, ERR_ILLEGALDATA);
        return frame.Finish();
    }
    if (!frame.CheckScanMode(ColorModeOf(pNi->InImage.ScanMode) > 1) || !frame.CheckShape()) return frame.Finish();
    OutputStep output(frame, contract::DeskewCropOnlyDetectAngle, pSrc, pDes);
    if (!output.Accept(SizeProduct(uint64_t(*capacity), sizeof(CropAngleItem)))) return frame.Finish();
    auto* items = static_cast<CropAngleItem*>(output.Block());
    if (pNi->InImage.ScanType != 0) {
        return FeederDetectAngle(frame, pSrc, *pNi, items);
    }
    FlatbedDetectAngle(frame, pSrc, *pNi, items, *capacity);
    return frame.Finish();
} catch (...) {
    return ExportThrew("DeskewCropOnlyDetectAngle", pStatus);
}
