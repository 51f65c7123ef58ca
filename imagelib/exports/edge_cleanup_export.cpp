// EdgeCleanup: up to three finishing steps over one image, chosen by the bits of
// OutImage.EdgeCleanup: the laminator or identity-card cut-out, the engine's edge clean
// and the plain fill of the Edge margins. The cut-out size measured on the front of a
// duplex sheet carries over to its rear.
#include <algorithm>
#include <cstring>
#include <memory>

#include "imagelib/colour/margin_fill.h"
#include "imagelib/cropdeskew/edge_clean.h"
#include "imagelib/cropdeskew/laminator_entry.h"
#include "imagelib/exports/crop_request_fields.h"
#include "imagelib/services/allocator.h"
#include "imagelib/services/export_frame.h"
#include "imagelib/services/logger.h"
#include "imagelib/services/output_step.h"
#include "imagelib/services/tight_page.h"
#include "veltro/deskew_crop_exports.h"

namespace {

constexpr uint8_t kFillMargins = 0x01, kEngineEdgeClean = 0x02, kCutOut = 0x04, kCutOutWithBorder = 0x08;
constexpr uint8_t kNoCarriedSize = 0x40;  // AutoCrop: the rear side is measured on its own

// The cut-out size of the last duplex front side, kept for its rear side.
struct FixedSizeMemo {
    int64_t valid = 0, width = 0, height = 0;
};

FixedSizeMemo& Memo()
{
    static FixedSizeMemo memo;
    return memo;
}

// The image the next step works on.
struct CurrentImage {
    const uint8_t* pixels;
    int64_t bits, channelSeq, bytesPerLine, width, height;
    uint8_t mode;
};

bool DuplexSide(const NIDATA& ni, bool rear)
{
    return ni.InImage.ScanType == 2 && (ni.InImage.CurPages % 2 == 0) == rear &&
           !(ni.OutImage.AutoCrop & kNoCarriedSize);
}

// Refused inputs: JPEG data, and a 1-bit image with any step but the margin fill alone.
bool CheckModes(ExportFrame& frame, const NIDATA& ni)
{
    const NIInImage& in = ni.InImage;
    if ((in.ScanMode & kModeJpegFlag) || (ni.OutImage.OutMode & kModeJpegFlag)) {
        MDBG(kLogExport, "", "", "[%s:%d] %s Not support mode!!pNi->InImage.ScanMode=%d, pNi->OutImage.OutMode=%d\n",
             VELTRO_HERE, in.ScanMode, ni.OutImage.OutMode);
        frame.Fail(SS_BITSUNSUPPORTED, ERR_NOTSUPPORT);
        return false;
    }
    if (ni.OutImage.EdgeCleanup == kFillMargins) return true;
    if (in.BitsPerPixel == 1) {
        MDBG(kLogExport, "", "", "[%s:%d] %s Not support mode!!pNi->InImage.BitsPerPixel=%d\n", VELTRO_HERE,
             in.BitsPerPixel);
        frame.Fail(SS_BITSUNSUPPORTED, ERR_BADSCANMODE);
        return false;
    }
    if (ColorModeOf(in.ScanMode) == kModeBW) {
        MDBG(kLogExport, "", "", "[%s:%d] %s Not support mode!!pNi->InImage.ScanMode=%d\n", VELTRO_HERE,
             in.ScanMode);
        frame.Fail(SS_BITSUNSUPPORTED, ERR_BADSCANMODE);
        return false;
    }
    return true;
}

// A step's engine run inside the frame's guard, its result into the frame; true when it
// succeeded (message 0).
template <class Step>
bool StepSucceeded(ExportFrame& frame, Step&& step)
{
    bool succeeded = false;
    frame.Run([&]() -> ImageResult {
        int64_t status = 0;
        const int64_t message = step(&status);
        succeeded = message == 0;
        return succeeded ? frame.Result() : ImageResult{message, status};
    });
    return succeeded;
}

// The made image into the output step: over the page when the step took the page and
// its rows hold the image (else refused, the page as it was), else as the new block.
void HandOver(ExportFrame& frame, OutputStep& output,
              std::unique_ptr<uint8_t, decltype(&FreeMemory)> made, uint64_t bytes)
{
    if (!output.InPlace()) {
        *output.Output() = made.release();
        return;
    }
    if (bytes > PageRowBytes(frame.Record()->InImage)) {
        RefuseOutputBlock(frame, __LINE__, "*pDes=pSrc, the page's rows are too few");
        return;
    }
    std::memcpy(output.Block(), made.get(), size_t(bytes));
}

}  // namespace

// pStatus or pNi NULL: -4003, nothing written. pSrc or pDes NULL -4007 / -1018; JPEG
// data -4003 / -1014; a 1-bit image with a step other than the margin fill -4003 /
// -1006; the margin fill on a depth other than 1, 8 or 24 -4003 / -1008 (before any
// step); the engines' codes otherwise; no step selected (none of bits 0 to 2) -4003 /
// -1007 unless *pDes is pSrc. The cut-out and the edge clean make a new block of the
// library: it goes into *pDes when that is NULL, or replaces a block of the library
// there (released), or is laid over the page when *pDes is pSrc (refused when it needs
// more bytes than the page's rows hold); any other *pDes -4007 / -1018. The margin fill
// alone writes into *pDes: pSrc, or a caller's block of Line rows of the page's stride
// (NULL -4001 / -1013, the fill's answer; a block of the library smaller than that
// -4007 / -1018). On failure *pDes is as given.
extern "C" int64_t EdgeCleanup(const void* pSrc, void** pDes, NIDATA* pNi, void*, int64_t* pStatus)
try {
    if (!pStatus || !pNi) {
        MDBG(kLogExport, "", "", "[%s:%d] %s Error!!Bad value: pNi=%p, pStatus=%p\n", VELTRO_HERE,
             static_cast<void*>(pNi), static_cast<void*>(pStatus));
        return SS_BITSUNSUPPORTED;
    }
    ExportFrame frame("EdgeCleanup", "KZEC", pSrc, pDes, pNi, pStatus);
    if (!frame.CheckBuffers()) return frame.Finish();
    NIDATA& ni = *pNi;
    NIInImage& in = ni.InImage;
    const NIOutImage& out = ni.OutImage;
    frame.WriteBack(in.Pixel, in.Line);
    if (!CheckModes(frame, ni) || !frame.CheckShape()) return frame.Finish();
    // Without a step nothing is written: only an in-place call has its output then.
    const bool anyStep = out.EdgeCleanup & (kFillMargins | kEngineEdgeClean | kCutOut);
    if (!frame.CheckParameter(anyStep || *pDes == pSrc, ERR_ILLEGALDATA, "pNi->OutImage.EdgeCleanup",
                              out.EdgeCleanup))
        return frame.Finish();
    const uint64_t callerStride = StrideOf(in);  // the margin fill alone hands the page back at it
    // The cut-out and the edge clean make an image of their own size in a new block; the
    // margin fill alone writes the block it is given.
    const bool newImage = out.EdgeCleanup & (kCutOut | kEngineEdgeClean);
    OutputStep output(frame, newImage ? contract::EdgeCleanupNewImage : contract::EdgeCleanupMarginFill, pSrc, pDes);
    if (!output.Accept(newImage ? 0 : PageStrideOutputBytes(ni))) return frame.Finish();
    const RowStartPage page(pSrc, in);
    if (!page.source()) {
        frame.Fail(SS_LOWMEMORY, ERR_LOWMEMORY);
        return frame.Finish();
    }
    const SourceRegion source = SourceRegionOf(page.source(), in);
    const OutputLayout layout = OutputLayoutOf(ni);
    if (!frame.CheckScanMode(layout.bits != 0)) return frame.Finish();
    // The fill's depth is known before any step: a refusal leaves nothing made.
    const int64_t fillBits = newImage ? layout.bits : in.BitsPerPixel;
    if ((out.EdgeCleanup & kFillMargins) && !frame.CheckBits(fillBits == 1 || fillBits == 8 || fillBits == 24))
        return frame.Finish();
    const int64_t xRes = in.XRes ? in.XRes : kCropResolutionUnit, yRes = in.YRes ? in.YRes : kCropResolutionUnit;
    CurrentImage cur{source.pixels, in.BitsPerPixel, source.channelSeq, source.bytesPerLine, in.Pixel, in.Line,
                     ColorModeOf(in.ScanMode)};
    // The engines write a block of this call's; *pDes takes it only when every step did.
    std::unique_ptr<uint8_t, decltype(&FreeMemory)> made(nullptr, FreeMemory);
    uint8_t* dst = nullptr;
    const auto toOutput = [&] {
        if (made.get() != dst) made.reset(dst);  // the edge clean writes the cut-out's block again
        cur = {dst, layout.bits, layout.channelSeq, int64_t(MinBytesPerLine(cur.width, layout.bits)), cur.width,
               cur.height, uint8_t(out.OutMode & 0x7F)};
    };
    if (out.EdgeCleanup & kCutOut) {
        FixedSizeMemo& memo = Memo();
        if (!DuplexSide(ni, true)) memo = {};
        const int64_t type = (out.EdgeCleanup & kCutOutWithBorder) ? 3 : 1;
        int64_t width = in.Pixel, height = in.Line;
        if (!StepSucceeded(frame, [&](int64_t* status) {
                return cdcLaminatorFixedSize(cur.pixels, &dst, cur.bits, cur.channelSeq, cur.width, cur.height, 0, 0,
                                             0, 0, cur.bytesPerLine, layout.channelSeq, 0, cur.bytesPerLine, &width,
                                             &height, xRes, yRes, type, memo.valid, memo.width, memo.height, status);
            }))
            return frame.Finish();
        frame.WriteBack(uint32_t(width), uint32_t(height));
        memo = DuplexSide(ni, false) ? FixedSizeMemo{1, width, height} : FixedSizeMemo{};
        cur.width = width, cur.height = height;
        toOutput();
    }
    if (out.EdgeCleanup & kEngineEdgeClean) {
        // Margins in inches; missing resolutions count as 300 dpi.
        if (!StepSucceeded(frame, [&](int64_t* status) {
                return cdcEdgeClean(0, cur.pixels, &dst, cur.bits, cur.channelSeq, layout.channelSeq,
                                    double(out.Edge.Top) / yRes, double(out.Edge.Bottom) / yRes,
                                    double(out.Edge.Left) / xRes, double(out.Edge.Right) / xRes, cur.width,
                                    cur.height, cur.bytesPerLine, 0, cur.bytesPerLine, xRes, yRes, status);
            }))
            return frame.Finish();
        toOutput();
    }
    if (out.EdgeCleanup & kFillMargins) {
        NIDATA fill = ni;
        fill.InImage.BitsPerPixel = uint8_t(cur.bits);
        fill.InImage.ScanMode = cur.mode;
        fill.InImage.Pixel = uint32_t(cur.width);
        fill.InImage.Line = uint32_t(cur.height);
        fill.InImage.SamplePerPixel = uint8_t((cur.bits + 7) / 8);
        // The page at the caller's stride, or an earlier step's image (tight rows).
        fill.InImage.BytesPerLine = uint32_t(newImage ? uint64_t(cur.bytesPerLine) : callerStride);
        fill.InImage.x = fill.InImage.y = 0;
        if (!StepSucceeded(frame, [&](int64_t* status) {
                return EdgeCleanupFill(cur.pixels, newImage ? made.get() : *output.Bytes(), &fill, status,
                                       uint64_t(cur.bytesPerLine));
            }))
            return frame.Finish();
    }
    if (newImage) HandOver(frame, output, std::move(made), uint64_t(cur.bytesPerLine) * uint64_t(cur.height));
    return frame.Finish();
} catch (...) {
    return ExportThrew("EdgeCleanup", pStatus);
}
