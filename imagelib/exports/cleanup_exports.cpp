// The clean-up exports: DoFilter, DoDespeckle and PunchHoleRemoval with their engines;
// FormLinesRemoval hands a checked black-and-white page to the form-line engine.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "imagelib/cleanup/dot_removal.h"
#include "imagelib/cleanup/filter_entries.h"
#include "imagelib/cleanup/punch_hole_removal.h"
#include "imagelib/services/allocator.h"
#include "imagelib/services/bw_row_length.h"
#include "imagelib/services/export_frame.h"
#include "imagelib/services/output_step.h"
#include "imagelib/services/tight_page.h"
#include "imagelib/services/logger.h"
#include "imagelib/toolkit/debug_output.h"
#include "imagelib/toolkit/form_line_removal.h"
#include "veltro/cleanup_exports.h"

namespace {

enum FilterKind : uint8_t { kFilterBlur = 1, kFilterSharpen = 2, kFilterUnsharpMask = 3 };
constexpr uint8_t kFilterMaxStrength = 15;

ImageResult MapDotRemovalResult(int engineResult)
{
    switch (engineResult) {
    case -2: return {SS_LOWMEMORY, ERR_LOWMEMORY};
    case -3: return {SS_NOTSUPPORT, ERR_NOTSUPPORT};
    case -4: return {SS_ILLEGALDATA, ERR_ILLEGALDATA};
    default: return {SS_SUCCESS, ERR_NONE};
    }
}

// Bit 0 horizontal, bit 1 vertical lines from OutImage.FormLineRemoval's line type.
uint8_t FormLineMask(uint8_t type)
{
    return type == 1 ? 3 : type == 2 ? 1 : 2;
}

// The engine keeps 16-bit row distances and 32-bit plane sizes.
bool FormLinePageFits(const NIInImage& in)
{
    const uint64_t w = in.Pixel, h = in.Line, bpl = StrideOf(in);  // BytesPerLine 0: tight rows
    return w > 0 && h > 0 && w <= INT32_MAX && h <= INT32_MAX && bpl >= MinBytesPerLine(w, 1) && bpl <= 65535 &&
           w <= 65535 && w * h <= UINT32_MAX && bpl * h <= UINT32_MAX;
}

// The region's rows at the caller's row distance, each starting at the region's first
// pixel: the page itself where the region starts a byte, else a copy of the region with
// paper behind each row. Throws std::bad_alloc.
class RegionAtStride {
public:
    RegionAtStride(const void* src, const NIInImage& in)
    {
        rows_ = static_cast<const uint8_t*>(src) + RegionOffsetOf(in);
        if (in.x % 8 == 0) return;
        const uint64_t stride = StrideOf(in);
        copy_.assign(stride * in.Line, 0xFF);
        const auto* page = static_cast<const uint8_t*>(src);
        for (uint64_t y = 0; y < in.Line; ++y) CopyRegionRow(page, in, y, &copy_[y * stride]);
        rows_ = copy_.data();
    }
    const uint8_t* rows() const { return rows_; }

private:
    const uint8_t* rows_;
    std::vector<uint8_t> copy_;
};

ImageResult MapFormLineResult(int32_t engineResult)
{
    switch (engineResult) {
    case 0:
        MDBG(kLogExport, "", "", "[FLR] (%d): Success: OUT  <=== \n", __LINE__);
        return {SS_SUCCESS, ERR_NONE};
    case -2:
        MDBG(kLogExport, "", "", "[FLR] (%d): SS_LOWMEMORY: OUT  <=== \n", __LINE__);
        return {SS_LOWMEMORY, ERR_LOWMEMORY};
    case -4:
        MDBG(kLogExport, "", "", "[FLR] (%d): SS_ILLEGALDATA: OUT  <=== \n", __LINE__);
        return {SS_ILLEGALDATA, ERR_ILLEGALDATA};
    default:
        MDBG(kLogExport, "", "", "[FLR] (%d): Other ERROR: %d OUT  <=== \n", __LINE__, engineResult);
        return {engineResult, engineResult};
    }
}

// FLR_<n>_IN.tif and FLR_<n>_OUT.tif; n starts again at 1 after a pause of 5 s.
int32_t NextFormLineDump()
{
    static int32_t number = 0;
    number = zrTimerExpired(1, 5000) ? 1 : number + 1;
    return number;
}

}  // namespace

// pNi NULL: -4003 / -1013; pSrc or pDes NULL: -4007 / -1018; a black-and-white page:
// -4003 / -1006; the filter's codes otherwise. OutImage.Filter other than 1, 2, 3
// filters nothing: the output is the page copied. The strength is OutImage.Mask, capped
// at 15. *pDes NULL gets a new block; else it is written as it is and must hold Line rows
// at the page's stride (pSrc itself where the page's rows hold them); a block of the
// library smaller than that, or one that holds the page, -4007 / -1018.
extern "C" int64_t DoFilter(const void* pSrc, void** pDes, NIDATA* pNi, void* /*pExtra*/, int64_t* pStatus)
try {
    ExportFrame frame("DoFilter", "KZF", pSrc, pDes, pNi, pStatus);
    if (!frame.CheckRecord()) return frame.Finish();
    frame.DumpInput();
    frame.LogDetail();
    const NIInImage& in = pNi->InImage;
    if (!frame.CheckBuffers() || !frame.CheckScanMode(ColorModeOf(in.ScanMode) > kModeBW)) return frame.Finish();
    // A depth the filters have no rule for keeps their own codes, before the shape check.
    if (in.BitsPerPixel != 8 && in.BitsPerPixel != 24 && in.BitsPerPixel != 32) {
        frame.Fail(SS_NOTSUPPORT, ERR_BADSCANMODE);
        return frame.Finish();
    }
    if (!frame.CheckShape()) return frame.Finish();
    const auto* source = static_cast<const uint8_t*>(pSrc) + RegionOffsetOf(in);
    const uint64_t sequence = uint64_t(ChannelSeqPlain(in.ScanMode));
    const int64_t stride = int64_t(StrideOf(in));
    const uint8_t strength = std::min(pNi->OutImage.Mask.FilterMaskSize, kFilterMaxStrength);
    // The filters write Line rows at the page's stride, as they allocate them.
    OutputStep output(frame, contract::DoFilter, pSrc, pDes);
    if (!output.Accept(PageStrideOutputBytes(*pNi))) return frame.Finish();
    uint8_t** const destination = output.Bytes();
    frame.Run([&]() -> ImageResult {
        int64_t status = ERR_NONE, msg = SS_SUCCESS;
        switch (pNi->OutImage.Filter) {
        case kFilterBlur:
            msg = fBlur(source, destination, in.BitsPerPixel, sequence, in.Pixel, in.Line, stride, in.XRes,
                        in.YRes, strength, &status);
            break;
        case kFilterSharpen:
            msg = fSharpen(source, destination, in.BitsPerPixel, sequence, in.Pixel, in.Line, stride, in.XRes,
                           in.YRes, strength, &status);
            break;
        case kFilterUnsharpMask:
            msg = fUnsharpMask(source, destination, in.BitsPerPixel, sequence, in.Pixel, in.Line, stride,
                               in.XRes, in.YRes, strength, &status);
            break;
        default:
            // No filter: the page as it is, the copy a blur of strength 0 hands out.
            msg = fBlur(source, destination, in.BitsPerPixel, sequence, in.Pixel, in.Line, stride, in.XRes, in.YRes,
                        0, &status);
            break;
        }
        return {msg, status};
    });
    frame.ClearOutputPadding();
    frame.WriteBack(in.Pixel, in.Line);
    frame.DumpOutput(in.BitsPerPixel, ColorModeOf(in.ScanMode));
    return frame.Finish();
} catch (...) {
    return ExportThrew("DoFilter", pStatus);
}

// pNi NULL: -4003 / -1013; pSrc or pDes NULL, or *pDes neither NULL, pSrc nor a block of
// the library: -4007 / -1018; ScanMode above 1: -4003 / -1008; the engine's codes
// otherwise. *pDes NULL, or a block of the library (released after success), gets a new
// block of tight rows; *pDes == pSrc has the result replace the region in its own rows,
// wherever it sits (BW.BytesPerLine then the page's stride). The output geometry is
// written whatever the engine's result; on failure *pDes is as it was.
extern "C" int64_t DoDespeckle(const void* pSrc, void** pDes, NIDATA* pNi, void* /*pExtra*/, int64_t* pStatus)
try {
    ExportFrame frame("DoDespeckle", "KZN", pSrc, pDes, pNi, pStatus);
    if (!frame.CheckRecord() || !frame.CheckBuffers()) return frame.Finish();
    NIInImage& in = pNi->InImage;
    if (!frame.CheckParameter(in.ScanMode <= kModeBW, ERR_BITSUNSUPPORTED, "pNi->InImage.ScanMode", in.ScanMode) ||
        !frame.CheckShape())
        return frame.Finish();
    const NINoise& noise = pNi->OutImage.Noise;
    const uint64_t tight = MinBytesPerLine(in.Pixel, 1), stride = StrideOf(in);
    // The result is made in a block of its own: a block given (which may hold the page)
    // is released only once the page has been read.
    const auto writeGeometry = [&](bool inPlace) {
        frame.WriteBack(in.Pixel, in.Line);
        StateBWRowBytes(pNi->OutImage.BW, inPlace ? stride : tight);  // the output step judged it
    };
    OutputStep output(frame, contract::DoDespeckle, pSrc, pDes);
    if (!output.Accept(SizeProduct(tight, in.Line))) {
        // Memory running out for the result is an engine's failure like any other.
        if (frame.Result().msg == SS_LOWMEMORY) writeGeometry(*pDes == pSrc);
        return frame.Finish();
    }
    // In place the engine's tight result goes back into the region's own rows: the
    // caller's page is no block the engine may grow. The region as the caller gave it,
    // before the TightPage makes the record describe the copy.
    const bool inPlace = output.InPlace();
    const NIInImage region = in;
    const TightPage page(pSrc, in);  // the engine reads rows back to back
    frame.Run([&]() -> ImageResult {
        if (!page.pixels()) return {SS_LOWMEMORY, ERR_LOWMEMORY};
        uint8_t* result = inPlace ? nullptr : *output.Bytes();
        const int rc = bwDespeckle(page.pixels(), &result, in.Pixel, in.Line, noise.ratio, noise.dotsNumber,
                                   kDotRemovalBW, noise.isZeroBlack != 0 ? 1 : 0);
        if (!inPlace) {
            *output.Bytes() = result;
        } else {
            auto* rows = *output.Bytes();
            for (uint64_t y = 0; rc == 0 && y < in.Line; ++y) PlaceRegionRow(result + y * tight, region, y, rows);
            FreeMemory(result);
        }
        return MapDotRemovalResult(rc);
    });
    writeGeometry(inPlace);
    return frame.Finish();
} catch (...) {
    return ExportThrew("DoDespeckle", pStatus);
}

// pNi NULL: -4003 / -1013; pSrc or pDes NULL: -4007 / -1018; ScanMode not exactly 1:
// -4003 / -1008; a line type other than 1, 2, 3, a length below -1, Pixel or Line 0, a
// BytesPerLine short of the width or above 65535, or sizes past 4 GiB: -4005 / -1007;
// otherwise the engine's result (-2: -4001 / -1012, -4: -4005 / -1007, others as they
// are); a block of the library too small for the output: -4007 / -1018. The output has
// the input's row distance (tight rows for BytesPerLine 0), each row paper past the
// width: *pDes NULL gets a new block, a caller's block must hold Line rows of it.
extern "C" int64_t FormLinesRemoval(const void* pSrc, void** pDes, NIDATA* pNi, void* /*pExtra*/,
                                    int64_t* pStatus)
try {
    ExportFrame frame("FormLinesRemoval", "FLR", pSrc, pDes, pNi, pStatus);
    if (!frame.CheckRecord() || !frame.CheckBuffers()) return frame.Finish();
    NIInImage& in = pNi->InImage;
    if (!frame.CheckParameter(in.ScanMode == kModeBW, ERR_BITSUNSUPPORTED, "pNi->InImage.ScanMode", in.ScanMode))
        return frame.Finish();
    const NIFormLineRemoval& lines = pNi->OutImage.FormLineRemoval;
    const uint8_t type = lines.byteLineTypeBeRemoved;
    if (type < 1 || type > 3 || lines.sLinePixelLengthIn300Dpi < -1) {
        MDBG(kLogExport, "", "", "[%s:%d] %s Error!!Illegal data: LineType=%d, Length=%d\n", VELTRO_HERE, type,
             lines.sLinePixelLengthIn300Dpi);
        frame.Fail(SS_ILLEGALDATA, ERR_ILLEGALDATA);
        return frame.Finish();
    }
    if (!frame.CheckShape({SS_ILLEGALDATA, ERR_ILLEGALDATA})) return frame.Finish();
    if (!FormLinePageFits(in)) {
        MDBG(kLogExport, "", "", "[%s:%d] %s Error!!Illegal size: Pixel=%u, Line=%u, BytesPerLine=%u\n", VELTRO_HERE,
             in.Pixel, in.Line, in.BytesPerLine);
        frame.Fail(SS_ILLEGALDATA, ERR_ILLEGALDATA);
        return frame.Finish();
    }
    // The engine writes its output at the row distance it reads: the caller's (tight for
    // BytesPerLine 0).
    const uint64_t stride = StrideOf(in);
    OutputStep output(frame, contract::FormLinesRemoval, pSrc, pDes);
    if (!output.Accept(PageStrideOutputBytes(*pNi))) return frame.Finish();
    frame.Run([&]() -> ImageResult {
        const RegionAtStride region(pSrc, in);
        const int32_t dump = NextFormLineDump();
        char name[64];
        std::snprintf(name, sizeof(name), "FLR_%04d_IN.tif", dump);
        MDBG_IMG(kLogPlain, region.rows(), int32_t(in.Pixel), int32_t(in.Line), int32_t(stride), 1, in.XRes,
                 in.YRes, name);
        uint16_t outBytesPerLine = 0;
        const int32_t rc = flrFormLinesRemoval(region.rows(), int32_t(in.Pixel), int32_t(in.Line), int32_t(stride),
                                               in.XRes, output.Bytes(), &outBytesPerLine,
                                               FormLineMask(type), lines.sLinePixelLengthIn300Dpi);
        pNi->OutImage.BW.BytesPerLine = outBytesPerLine;
        if (rc == 0) {
            std::snprintf(name, sizeof(name), "FLR_%04d_OUT.tif", dump);
            MDBG_IMG(kLogPlain, output.Block(), int32_t(in.Pixel), int32_t(in.Line), outBytesPerLine, 1, in.XRes, in.YRes,
                     name);
        }
        return MapFormLineResult(rc);
    });
    pNi->OutImage.ImageWidth = in.Pixel;
    pNi->OutImage.ImageHeight = in.Line;
    return frame.Finish();
} catch (...) {
    return ExportThrew("FormLinesRemoval", pStatus);
}

// pStatus NULL: -4003 (nothing written); pNi NULL: -4003 / -1013; pSrc or pDes NULL:
// -4007 / -1018; a black-and-white page: -4003 / -1006; BitsPerPixel not 8 or 24:
// -4003 / -1008; otherwise the engine's result with status -1015 when it is not 0 (an
// XRes outside 50 to 1200 dpi gives -4003). The holes are filled from their
// surroundings: *pDes NULL gets a new block; a caller's block must hold Line rows of
// Pixel x BitsPerPixel / 8 bytes.
extern "C" int64_t PunchHoleRemoval(const void* pSrc, void** pDes, NIDATA* pNi, void* /*pExtra*/,
                                    int64_t* pStatus)
try {
    ExportFrame frame("PunchHoleRemoval", "PunchHole", pSrc, pDes, pNi, pStatus);
    if (!pStatus) {
        frame.Fail(SS_BITSUNSUPPORTED, ERR_NULLDESCRIPTOR);
        return frame.Finish();
    }
    if (!frame.CheckRecord()) return frame.Finish();
    frame.LogDetail();
    NIInImage& in = pNi->InImage;
    if (!frame.CheckBuffers() || !frame.CheckScanMode(ColorModeOf(in.ScanMode) >= kModeGray) ||
        !frame.CheckBits(in.BitsPerPixel == 8 || in.BitsPerPixel == 24) || !frame.CheckShape())
        return frame.Finish();
    frame.DumpInput();
    OutputStep output(frame, contract::PunchHoleRemoval, pSrc, pDes);
    if (!output.Accept(TightPageOutputBytes(*pNi))) return frame.Finish();
    const uint8_t background = in.BackgroundColor;
    const TightPage page(pSrc, in);  // the engine reads rows back to back
    frame.Run([&]() -> ImageResult {
        if (!page.pixels()) return {SS_LOWMEMORY, ERR_LOWMEMORY};
        const int r = phrPunchHoleRemoval(page.pixels(), int(in.Pixel), int(in.Line), in.XRes,
                                          uint8_t(in.ScanMode & 0x7F), background, background, background, 50,
                                          output.Bytes());
        return {r, r ? ERR_UNKNOWNFAIL : ERR_NONE};
    });
    if (frame.Failed()) return frame.Finish();
    frame.WriteBack(in.Pixel, in.Line);
    frame.DumpOutput(in.BitsPerPixel, ColorModeOf(in.ScanMode));
    return frame.Finish();
} catch (...) {
    return ExportThrew("PunchHoleRemoval", pStatus);
}
