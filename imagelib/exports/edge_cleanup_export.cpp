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
#include "imagelib/services/output_pointer.h"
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

// The step's result into the frame; true when it succeeded.
bool StepSucceeded(ExportFrame& frame, int64_t message, int64_t status)
{
    if (message == 0) return true;
    frame.SetResult({message, status});
    return false;
}

}  // namespace

// pStatus or pNi NULL: -4003, nothing written. pSrc or pDes NULL -4007 / -1018; JPEG
// data -4003 / -1014; a 1-bit image with a step other than the margin fill -4003 /
// -1006; the margin fill on a depth other than 1, 8 or 24 -4003 / -1008; the engines'
// codes otherwise; no step selected (none of bits 0 to 2) -4003 / -1007 unless *pDes is
// pSrc. The cut-out and the edge clean put a new block of the library into *pDes when it
// is NULL, or work over the page when it is pSrc (refused when the output's pixels are
// wider than the page's); any other *pDes -4007 / -1018. The margin fill alone needs
// *pDes: pSrc, or a caller's block of Line rows of the page's stride.
extern "C" int64_t EdgeCleanup(const void* pSrc, void** pDes, NIDATA* pNi, void*, int64_t* pStatus)
{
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
    // The cut-out and the edge clean make an image of their own size: into a new block of
    // the library, or over the page itself; a caller's other block has no size they know.
    const bool newImage = out.EdgeCleanup & (kCutOut | kEngineEdgeClean);
    if (newImage && !CheckFreshOutput(frame, pSrc, pDes, true)) return frame.Finish();
    const uint64_t callerStride = StrideOf(in);  // the margin fill alone hands the page back at it
    const RowStartPage page(pSrc, in);
    if (!page.source()) {
        frame.Fail(SS_LOWMEMORY, ERR_LOWMEMORY);
        return frame.Finish();
    }
    const SourceRegion source = SourceRegionOf(page.source(), in);
    const OutputLayout layout = OutputLayoutOf(ni);
    if (!frame.CheckScanMode(layout.bits != 0)) return frame.Finish();
    // Over the page itself the output's rows may not outgrow the page's (24 bits made 32).
    if (newImage && *pDes == pSrc && layout.bits > in.BitsPerPixel) {
        MDBG(kLogExport, "", "", "[%s:%d] %s Error!!Illegal output buffer: *pDes=pSrc, OutMode=%d\n", VELTRO_HERE,
             out.OutMode);
        frame.Fail(SS_ILLEGALINPUTBUFFER, ERR_ILLEGALINPUTBUFFER);
        return frame.Finish();
    }
    const int64_t xRes = in.XRes ? in.XRes : kCropResolutionUnit, yRes = in.YRes ? in.YRes : kCropResolutionUnit;
    CurrentImage cur{source.pixels, in.BitsPerPixel, source.channelSeq, source.bytesPerLine, in.Pixel, in.Line,
                     ColorModeOf(in.ScanMode)};
    // Over the page itself the engines copy its rows from the last one back, which holds
    // for rows that keep their length only: padded rows or narrower pixels go to them from
    // a tight copy.
    const uint64_t tightRow = MinBytesPerLine(in.Pixel, in.BitsPerPixel);
    std::unique_ptr<uint8_t, decltype(&FreeMemory)> copy(nullptr, FreeMemory);
    const bool rowsChange = uint64_t(source.bytesPerLine) != tightRow || layout.bits != in.BitsPerPixel;
    if (newImage && source.pixels == pSrc && rowsChange) {
        copy.reset(static_cast<uint8_t*>(AllocateMemory(nullptr, std::max<uint64_t>(tightRow * in.Line, 1), 0)));
        if (!copy) {
            frame.Fail(SS_LOWMEMORY, ERR_LOWMEMORY);
            return frame.Finish();
        }
        for (uint64_t y = 0; y < in.Line; ++y)
            std::memcpy(copy.get() + y * tightRow, source.pixels + y * uint64_t(source.bytesPerLine), tightRow);
        cur.pixels = copy.get(), cur.bytesPerLine = int64_t(tightRow);
    }
    auto** dst = reinterpret_cast<uint8_t**>(pDes);
    const auto toOutput = [&] {
        cur = {*dst, layout.bits, layout.channelSeq, int64_t(MinBytesPerLine(cur.width, layout.bits)), cur.width,
               cur.height, uint8_t(out.OutMode & 0x7F)};
    };
    int64_t status = 0;
    if (out.EdgeCleanup & kCutOut) {
        FixedSizeMemo& memo = Memo();
        if (!DuplexSide(ni, true)) memo = {};
        const int64_t type = (out.EdgeCleanup & kCutOutWithBorder) ? 3 : 1;
        int64_t width = in.Pixel, height = in.Line;
        const int64_t msg = cdcLaminatorFixedSize(cur.pixels, dst, cur.bits, cur.channelSeq, cur.width, cur.height, 0,
                                                  0, 0, 0, cur.bytesPerLine, layout.channelSeq, 0, cur.bytesPerLine,
                                                  &width, &height, xRes, yRes, type, memo.valid, memo.width,
                                                  memo.height, &status);
        if (!StepSucceeded(frame, msg, status)) return frame.Finish();
        frame.WriteBack(uint32_t(width), uint32_t(height));
        memo = DuplexSide(ni, false) ? FixedSizeMemo{1, width, height} : FixedSizeMemo{};
        cur.width = width, cur.height = height;
        toOutput();
    }
    if (out.EdgeCleanup & kEngineEdgeClean) {
        // Margins in inches; missing resolutions count as 300 dpi.
        const int64_t msg = cdcEdgeClean(0, cur.pixels, dst, cur.bits, cur.channelSeq, layout.channelSeq,
                                         double(out.Edge.Top) / yRes, double(out.Edge.Bottom) / yRes,
                                         double(out.Edge.Left) / xRes, double(out.Edge.Right) / xRes, cur.width,
                                         cur.height, cur.bytesPerLine, 0, cur.bytesPerLine, xRes, yRes, &status);
        if (!StepSucceeded(frame, msg, status)) return frame.Finish();
        toOutput();
    }
    if (out.EdgeCleanup & kFillMargins) {
        if (!frame.CheckBits(cur.bits == 1 || cur.bits == 8 || cur.bits == 24)) return frame.Finish();
        NIDATA fill = ni;
        fill.InImage.BitsPerPixel = uint8_t(cur.bits);
        fill.InImage.ScanMode = cur.mode;
        fill.InImage.Pixel = uint32_t(cur.width);
        fill.InImage.Line = uint32_t(cur.height);
        fill.InImage.SamplePerPixel = uint8_t((cur.bits + 7) / 8);
        // The page at the caller's stride, or an earlier step's image (tight rows), which
        // may lie over the page itself.
        const bool fromSource = !newImage;
        fill.InImage.BytesPerLine = uint32_t(fromSource ? callerStride : uint64_t(cur.bytesPerLine));
        fill.InImage.x = fill.InImage.y = 0;
        const int64_t msg = EdgeCleanupFill(cur.pixels, *dst, &fill, &status, uint64_t(cur.bytesPerLine));
        if (!StepSucceeded(frame, msg, status)) return frame.Finish();
    }
    return frame.Finish();
}
