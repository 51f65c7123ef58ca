// SwitchBackground: the scanner's backing around the document replaced. A feeder page
// goes through the strip-wise pair in page mode with background switching on; on a
// flatbed page the multi-document engine cuts the documents off the black background
// and the first one is delivered.
#include <cstring>

#include "imagelib/cropdeskew/engine_state.h"
#include "imagelib/exports/crop_engine_hold.h"
#include "imagelib/exports/multi_crop_flatbed.h"
#include "veltro/page_output_exports.h"
#include "imagelib/services/allocator.h"
#include "imagelib/services/logger.h"
#include "imagelib/services/output_step.h"
#include "imagelib/services/product_settings.h"
#include "veltro/deskew_crop_exports.h"

namespace {

constexpr int32_t kChangeBackground = 1;
constexpr uint32_t kFirstMarginSetting = 35;  // top, bottom, left, right, between: 35-39

// The strip-wise pair in page mode with background switching, the engine held from the
// flags to the image.
void FeederSwitch(ExportFrame& frame, const void* pSrc, void** pDes, NIDATA* pNi, void* pExtra)
{
    const CropEngineHold hold(frame, CdcCaller::kBackgroundSwitch);
    int64_t status = 0, requestLines = 0;
    cdcSetPageMode(1);
    cdcSetBgSwitchMode(1);
    int64_t msg = DeskewCropCont(pSrc, pDes, pNi, pExtra, &status, &requestLines);
    if (msg >= 0) {
        cdcSetPageMode(1);
        cdcSetBgSwitchMode(1);
        msg = GetDeskewCropContImage(pSrc, pDes, pNi, nullptr, &status, 0);
    }
    MDBG(kLogExport, "", "", "[%s:%d] %s Out: Msg=%d, Status=%d\n", VELTRO_HERE, int(msg), int(status));
    frame.SetResult({msg, status});
}

MultiCropMargins ProductMargins()
{
    MultiCropMargins m;
    double* fields[] = {&m.top, &m.bottom, &m.left, &m.right, &m.between};
    for (uint32_t i = 0; i < 5; ++i) GetProductSetting(nullptr, nullptr, kFirstMarginSetting + i, fields[i]);
    return m;
}

// Bytes a pixel of the documents the engine made from this page.
uint64_t DocumentPixelBytes(const NIDATA& ni)
{
    const uint8_t mode = ColorModeOf(uint8_t(ni.OutImage.OutMode)) ? ColorModeOf(uint8_t(ni.OutImage.OutMode))
                                                                   : ColorModeOf(ni.InImage.ScanMode);
    return mode == kModeGray ? 1 : mode == kModeRGB ? 3 : 4;
}

// The first document comes in a block of its own, swapped in for *pDes by the output
// step, so the page is read before the given block is released.
void FlatbedSwitch(ExportFrame& frame, const void* pSrc, OutputStep& output, NIDATA& ni)
{
    static const char kName[] = "SwitchBackground";
    if (!output.Accept(0) || !CheckFlatbedPage(frame, ni, kName)) return;
    McdResultStore store;  // this call's own; the library's store is left alone
    const int32_t result = RunMultiCrop(pSrc, ni, kChangeBackground, ProductMargins(), &store);
    if (result != 0) return frame.SetResult(MultiCropFailure(result, kName));
    if (!CleanDocumentEdges(&store, ni, kName)) return frame.Fail(SS_LOWMEMORY, ERR_LOWMEMORY);
    const uint64_t width = store.width[0], height = store.height[0];
    const uint64_t bytes = width * height * DocumentPixelBytes(ni);
    void* block = AllocateMemory(nullptr, bytes, kAllocZeroFill);
    if (!block) {
        MDBG(kLogExport, "", "", "[%s:%d] %s SwitchBackground out(Fail-Low Memory)\n", VELTRO_HERE);
        frame.Fail(SS_LOWMEMORY, ERR_LOWMEMORY);
    } else {
        *output.Output() = block;
        if (store.images[0]) std::memcpy(block, store.images[0], bytes);
        frame.WriteBack(uint32_t(width), uint32_t(height));
        frame.SetResult({SS_SUCCESS, store.count - 1});
        MDBG(kLogExport, "", "", "[%s:%d] %s SwitchBackground out(Success)\n", VELTRO_HERE);
        DumpDocument(ni, block, "SwitchBackground_FB_out.tif");
    }
    McdFreeStore(&store);
}

}  // namespace

// pNi NULL -4003 / -1013; pSrc NULL -4007 / -1018; ScanMode 0 or 1 -4003 / -1006.
// Feeder: *pDes as GetDeskewCropContImage takes it (else -4007 / -1018, before any
// work); the strip-wise exports' codes, *pStatus written when given. Flatbed: *pDes
// neither NULL nor a block of the library (the page included) -4007 / -1018; DeskewCrop's
// flatbed checks and engine failures; on success *pDes holds the first document in a new
// block (a library block given is released once the page has been read) and *pStatus
// the number of the others, which are not delivered.
extern "C" int64_t SwitchBackground(const void* pSrc, void** pDes, NIDATA* pNi, void* pExtra, int64_t* pStatus)
try {
    ExportFrame frame("SwitchBackground", "KZSB", pSrc, pDes, pNi, pStatus);
    if (!CheckWholePage(frame, pSrc, pNi)) return frame.Finish();
    const NIInImage& in = pNi->InImage;
    MDBG_IMG(kLogPlain, pSrc, int32_t(in.Pixel), int32_t(in.Line), int32_t(in.BytesPerLine), ColorModeOf(in.ScanMode),
             in.XRes, in.YRes, "SwitchBackground_in.tif");
    if (in.ScanType != 0) {
        // Judged before the strip call, which would leave the engine mid-side; the reader
        // judges the block again at the image's size.
        OutputStep output(frame, contract::SwitchBackgroundFeeder, pSrc, pDes);
        if (output.Accept(0)) FeederSwitch(frame, pSrc, output.Output(), pNi, pExtra);
        return frame.Finish();
    }
    if (!frame.CheckBuffers()) return frame.Finish();
    OutputStep output(frame, contract::SwitchBackgroundFlatbed, pSrc, pDes);
    FlatbedSwitch(frame, pSrc, output, *pNi);
    return frame.Finish();
} catch (...) {
    return ExportThrew("SwitchBackground", pStatus);
}
