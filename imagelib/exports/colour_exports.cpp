// The colour exports: AdvColorKeep, AdvColorDrop and AdvColorDrop2 (the colour drop by
// the record's settings or the automatic dropout) and GrayQuality.
#include <algorithm>
#include <cstdio>

#include "imagelib/blankpage/g4_encoder.h"
#include "imagelib/cleanup/gray_quality.h"
#include "imagelib/colour/auto_dropout.h"
#include "imagelib/colour/drop_keep.h"
#include "imagelib/colour/gray_document.h"
#include "imagelib/services/export_frame.h"
#include "imagelib/services/colour_conversion.h"
#include "imagelib/services/logger.h"
#include "imagelib/services/output_step.h"
#include "imagelib/services/tight_page.h"
#include "veltro/colour_exports.h"

namespace {

// The checks the three colour exports share; false with the result set.
bool CheckColourCall(ExportFrame& frame, const void* pSrc, void** pDes, NIDATA* pNi, bool fourBytes,
                     bool outputGiven)
{
    if (!frame.CheckRecord()) return false;
    if (!pSrc || !pDes || (outputGiven && !*pDes)) {
        frame.Fail(SS_ILLEGALINPUTBUFFER, ERR_ILLEGALINPUTBUFFER);
        return false;
    }
    if (pNi->InImage.ScanMode < kModeRGB) {
        frame.Fail(SS_BITSUNSUPPORTED, ERR_BADVALUE);
        return false;
    }
    const uint8_t bits = pNi->InImage.BitsPerPixel;
    return frame.CheckBits(bits == 24 || (fourBytes && bits == 32)) && frame.CheckShape();
}

// An engine's message with the status it left, or the usual status of that message.
ImageResult EngineResult(int64_t msg, int64_t status)
{
    if (msg == 0) return {SS_SUCCESS, status};
    if (status != 0) return {msg < -1000 && msg >= -1100 ? SS_BITSUNSUPPORTED : msg, status};
    switch (msg) {
    case SS_LOWMEMORY: return {msg, ERR_LOWMEMORY};
    case SS_NOTSUPPORT: return {msg, ERR_NOTSUPPORT};
    case SS_ILLEGALINPUTBUFFER: return {msg, ERR_ILLEGALINPUTBUFFER};
    case SS_ILLEGALDATA:
    case SS_PROCESSFAIL: return {msg, ERR_PROCESSFAIL};
    default:
        // The dropout's own codes: 1 (nothing but background to drop) and the resampler's
        // status codes.
        if (msg > 0) return {SS_PROCESSFAIL, ERR_PROCESSFAIL};
        if (msg == ERR_LOWMEMORY) return {SS_LOWMEMORY, ERR_LOWMEMORY};
        if (msg < -1000 && msg >= -1100) return {SS_BITSUNSUPPORTED, msg};
        return {msg, ERR_ILLEGALDATA};
    }
}

// 1-bit output with BW.Compression 1 (inside a TIFF file) or 2 (bare code).
bool GroupFourAsked(const NIDATA* pNi)
{
    return pNi->OutImage.OutMode == 1 && GroupFourCompression(pNi->OutImage);
}

// The 1-bit output replaced by its Group 4 block when the record asks for it.
ImageResult EncodeWhenAsked(ImageResult r, OutputStep& output, NIDATA* pNi)
{
    const NIBWOutput& bw = pNi->OutImage.BW;
    if (r.msg != 0 || !GroupFourAsked(pNi)) return r;
    const uint32_t width = pNi->OutImage.ImageWidth, height = pNi->OutImage.ImageHeight;
    const int32_t rc = SaveBWToG4Tiff(*output.Bytes(), &width, &height, bw.BytesPerLine, pNi->InImage.XRes,
                                      pNi->InImage.YRes, pNi, output.Output());
    return rc == 0 ? r : ImageResult{rc, ERR_PROCESSFAIL};
}

int64_t RunColourEngine(ExportFrame& frame, NIDATA* pNi, OutputStep& output,
                        int64_t (*engine)(const uint8_t*, uint8_t*, NIDATA*, int64_t*), const void* pSrc)
{
    frame.Run([&]() -> ImageResult {
        // The engines do not all step by the record's stride: the region is given to
        // them with tight rows, so it gives the picture of the same page unpadded.
        const TightPage page(pSrc, pNi->InImage);
        if (!page.pixels()) return {SS_LOWMEMORY, ERR_LOWMEMORY};
        int64_t status = 0;
        const int64_t rc = engine(page.pixels(), *output.Bytes(), pNi, &status);
        return EngineResult(rc, status);
    });
    return frame.Result().msg;
}

// The dump holds what the block holds: the Group 4 block byte for byte, gray rows when
// OutMode asks gray (the engines' first choice), 1-bit rows when it asks 1-bit only, as
// many as the engine wrote: BW.BytesPerLine bytes a row, whatever the image's width.
void DumpColourOutput(ExportFrame& frame, const NIDATA* pNi, bool encoded)
{
    const NIOutImage& out = pNi->OutImage;
    if (!encoded && (out.OutMode & kModeGray)) return frame.DumpOutput(8, kModeGray);
    void* const block = frame.OutputBlock();
    if (frame.Failed() || !block || (!encoded && !(out.OutMode & kModeBW))) return;
    char page[5], name[64];
    FormatPageDigits(pNi->InImage.CurPages, page);
    if (!encoded) {
        const uint32_t width = std::min(uint32_t(out.ImageWidth), uint32_t(out.BW.BytesPerLine) * 8);
        std::snprintf(name, sizeof(name), "%s_%s_pDes.tif", frame.Name(), page);
        MDBG_IMG(kLogPlain, block, int32_t(width), int32_t(out.ImageHeight), int32_t(out.BW.BytesPerLine), kModeBW,
                 pNi->InImage.XRes, pNi->InImage.YRes, name);
        return;
    }
    const uint32_t size = uint32_t(out.BW.G4SizeHighByte) << 16 | uint32_t(out.BW.G4SizeMedianByte) << 8 |
                          out.BW.G4SizeLowByte;
    std::snprintf(name, sizeof(name), "%s_%s_pDes.%s", frame.Name(), page, out.BW.Compression == 1 ? "tif" : "g4");
    MDBG_RAWLv(kLogPlain, block, size, name);
}

}  // namespace

// pNi NULL -4003 / -1013; pSrc, pDes or *pDes NULL -4007 / -1018; ScanMode below 4
// -4003 / -1004; not 24 bits -4003 / -1008. A filter 1, 2 or 3 becomes the chosen
// colour red, green or blue with tolerance 20 before DoAdvColorKeep.
extern "C" int64_t AdvColorKeep(const void* pSrc, void** pDes, NIDATA* pNi, void* /*pExtra*/, int64_t* pStatus)
try {
    ExportFrame frame("AdvColorKeep", "AdvColorKeep", pSrc, pDes, pNi, pStatus);
    if (!CheckColourCall(frame, pSrc, pDes, pNi, false, true)) return frame.Finish();
    NIOutImage& out = pNi->OutImage;
    const bool bw = out.OutMode == 1;
    uint8_t& adv = bw ? out.BW.AdvDrop : out.Gray.AdvDrop;
    uint8_t& filter = bw ? out.BW.ColorFilter : out.Gray.ColorFilter;
    adv = 1;
    if (filter >= 1 && filter <= 3) {
        const uint8_t values[3] = {uint8_t(filter == 1 ? 255 : 0), uint8_t(filter == 2 ? 255 : 0),
                                   uint8_t(filter == 3 ? 255 : 0)};
        if (bw)
            out.BW.RDropValue = values[0], out.BW.GDropValue = values[1], out.BW.BDropValue = values[2],
            out.BW.DropTolerance = 20;
        else
            out.Gray.RDropValue = values[0], out.Gray.GDropValue = values[1], out.Gray.BDropValue = values[2],
            out.Gray.DropTolerance = 20;
        filter = 4;
    }
    OutputStep output(frame, contract::AdvColorKeep, pSrc, pDes);
    if (!output.Accept(GrayOrBWOutputBytes(*pNi))) return frame.Finish();
    RunColourEngine(frame, pNi, output, DoAdvColorKeep, pSrc);
    DumpColourOutput(frame, pNi, false);
    return frame.Finish();
} catch (...) {
    return ExportThrew("AdvColorKeep", pStatus);
}

// As AdvColorKeep's checks; DoAdvColorDrop, then Group 4 with BW.Compression 1 or 2.
// With Group 4 *pDes must be a block of the library (else -4007 / -1018); a block of the
// library smaller than the output gives -4007 / -1018 too, before anything is written.
extern "C" int64_t AdvColorDrop(const void* pSrc, void** pDes, NIDATA* pNi, void* /*pExtra*/, int64_t* pStatus)
try {
    ExportFrame frame("AdvColorDrop", "AdvColorDrop", pSrc, pDes, pNi, pStatus);
    if (!CheckColourCall(frame, pSrc, pDes, pNi, false, true)) return frame.Finish();
    OutputStep output(frame, GroupFourAsked(pNi) ? contract::AdvColorDropGroupFour : contract::AdvColorDrop, pSrc,
                      pDes);
    if (!output.Accept(GrayOrBWOutputBytes(*pNi))) return frame.Finish();
    RunColourEngine(frame, pNi, output, DoAdvColorDrop, pSrc);
    frame.SetResult(EncodeWhenAsked(frame.Result(), output, pNi));
    DumpColourOutput(frame, pNi, GroupFourAsked(pNi));
    return frame.Finish();
} catch (...) {
    return ExportThrew("AdvColorDrop", pStatus);
}

// 24 or 32 bits. AdvDrop 1 (or filter 0): DoAdvColorDrop into the caller's *pDes; bits
// 0x41: the automatic dropout, fast; 0x81 without 0x40: quality (*pDes may be NULL:
// allocated for the caller; a caller's block under a BW.BytesPerLine shorter than Pixel /
// 8 -4007 / -1018); anything else, or an OutMode other than 1 and 2: -4002 / -1014.
// *pDes with Group 4 and a block of the library as for AdvColorDrop.
extern "C" int64_t AdvColorDrop2(const void* pSrc, void** pDes, NIDATA* pNi, void* pExtra, int64_t* pStatus)
try {
    ExportFrame frame("AdvColorDrop2", "AdvColorDrop2", pSrc, pDes, pNi, pStatus);
    if (!CheckColourCall(frame, pSrc, pDes, pNi, true, false)) return frame.Finish();
    NIOutImage& out = pNi->OutImage;
    const uint8_t adv = out.OutMode == 1 ? out.BW.AdvDrop : out.Gray.AdvDrop;
    const uint8_t filter = out.OutMode == 1 ? out.BW.ColorFilter : out.Gray.ColorFilter;
    const bool plain = adv == 1 || filter == 0;
    const int speed = (adv & 0x41) == 0x41 ? 2 : (adv & 0xC1) == 0x81 ? 0 : -1;
    if ((out.OutMode != 1 && out.OutMode != 2) || (!plain && speed < 0)) {
        MDBG(kLogPlain, "", "", "[%s:%d] %s out(Fail-ERR_NOTSUPPORT) \n", VELTRO_HERE);
        frame.Fail(SS_NOTSUPPORT, ERR_NOTSUPPORT);
        return frame.Finish();
    }
    const bool coded = GroupFourAsked(pNi);
    OutputStep output(frame,
                      plain ? (coded ? contract::AdvColorDrop2GroupFour : contract::AdvColorDrop2)
                            : (coded ? contract::AdvColorDrop2AutomaticGroupFour : contract::AdvColorDrop2Automatic),
                      pSrc, pDes);
    if (plain) {
        if (!output.Accept(GrayOrBWOutputBytes(*pNi))) return frame.Finish();
        RunColourEngine(frame, pNi, output, DoAdvColorDrop, pSrc);
    } else {
        // The dropout's 1-bit rows are Pixel / 8 bytes whatever BW.BytesPerLine says: a
        // caller's block sized by a shorter BW.BytesPerLine cannot hold them.
        const uint32_t rowBytes = pNi->InImage.Pixel >> 3;
        if (*pDes && out.OutMode == 1 && out.BW.BytesPerLine != 0 && out.BW.BytesPerLine < rowBytes) {
            MDBG(kLogPlain, "", "", "[%s:%d] %s out(Fail-ERR_ILLEGALINPUTBUFFER) \n", VELTRO_HERE);
            frame.Fail(SS_ILLEGALINPUTBUFFER, ERR_ILLEGALINPUTBUFFER);
            return frame.Finish();
        }
        if (!output.Accept(DropoutOutputBytes(*pNi))) return frame.Finish();
        frame.Run([&]() -> ImageResult {
            int64_t status = 0;
            const NIInImage& in = pNi->InImage;
            const TightPage page(pSrc, pNi->InImage);
            if (!page.pixels()) return {SS_LOWMEMORY, ERR_LOWMEMORY};
            const int64_t rc = AutoColorDropout(page.pixels(), int32_t(in.Pixel),
                                                int32_t(in.Line), in.XRes, filter, speed,
                                                static_cast<const uint8_t*>(pExtra),
                                                output.Bytes(), pNi, &status);
            return EngineResult(rc, status);
        });
    }
    frame.SetResult(EncodeWhenAsked(frame.Result(), output, pNi));
    DumpColourOutput(frame, pNi, coded);
    return frame.Finish();
} catch (...) {
    return ExportThrew("AdvColorDrop2", pStatus);
}

// pNi NULL -4003 / -1013; pSrc, pDes or *pDes NULL -4007 / -1018; ScanMode 0 or 1
// -4003 / -1006; bits not 8 or 24 -4003 / -1008. Gray.Mode 0 the document tone curve,
// 1 the photo enhancement of the page's gray (a failed conversion ends the call; a colour
// drop, ColorFilter 4, with an OutMode that asks no gray gives -4002 / -1014), other
// modes the plain gray.
extern "C" int64_t GrayQuality(const void* pSrc, void** pDes, NIDATA* pNi, void* /*pExtra*/, int64_t* pStatus)
try {
    ExportFrame frame("GrayQuality", "gray", pSrc, pDes, pNi, pStatus);
    if (!frame.CheckRecord()) return frame.Finish();
    if (!pSrc || !pDes || !*pDes) {
        frame.Fail(SS_ILLEGALINPUTBUFFER, ERR_ILLEGALINPUTBUFFER);
        return frame.Finish();
    }
    NIInImage& in = pNi->InImage;
    if (!frame.CheckScanMode(ColorModeOf(in.ScanMode) > kModeBW) ||
        !frame.CheckBits(in.BitsPerPixel == 8 || in.BitsPerPixel == 24) || !frame.CheckShape())
        return frame.Finish();
    OutputStep output(frame, contract::GrayQuality, pSrc, pDes);
    if (!output.Accept(SizeProduct(in.Pixel, in.Line))) return frame.Finish();
    auto* dst = *output.Bytes();
    frame.Run([&]() -> ImageResult {
        // Every step reads the region with tight rows, as the record then says.
        const TightPage page(pSrc, in);
        const uint8_t* src = page.pixels();
        if (!src) return {SS_LOWMEMORY, ERR_LOWMEMORY};
        switch (pNi->OutImage.Gray.Mode) {
        case 0: return EngineResult(GrayDocument(src, dst, pNi, 100, 100, 100, 100), 0);
        case 1: break;
        default: return EngineResult(Color2Gray(dst, src, pNi), 0);
        }
        const NIInImage saved = in;
        const uint8_t* gray = src;
        if (in.BitsPerPixel == 24) {
            int64_t status = 0;
            const bool drop = pNi->OutImage.Gray.ColorFilter == 4;
            // The drop writes gray only for a gray OutMode: otherwise there is no gray
            // page to enhance.
            if (drop && !(pNi->OutImage.OutMode & kModeGray)) {
                MDBG(kLogPlain, "", "", "[%s:%d] %s not support\n", frame.File(), __LINE__, frame.Name());
                return {SS_NOTSUPPORT, ERR_NOTSUPPORT};
            }
            const int64_t rc = drop ? DoAdvColorDrop(src, dst, pNi, &status) : Color2Gray(dst, src, pNi);
            if (rc != 0) {
                in.BitsPerPixel = saved.BitsPerPixel, in.SamplePerPixel = saved.SamplePerPixel;
                in.BytesPerLine = saved.BytesPerLine, in.ScanMode = saved.ScanMode & 0x7F;
                return EngineResult(rc, status);
            }
            gray = dst;
        }
        const int rc = PhotoGray(dst, gray, in.Pixel, in.Line);
        in.BitsPerPixel = saved.BitsPerPixel, in.SamplePerPixel = saved.SamplePerPixel;
        in.BytesPerLine = saved.BytesPerLine, in.ScanMode = saved.ScanMode & 0x7F;
        pNi->OutImage.ImageWidth = in.Pixel, pNi->OutImage.ImageHeight = in.Line;
        if (rc == 1) return {SS_LOWMEMORY, ERR_LOWMEMORY};
        if (rc != 0) return {SS_ILLEGALDATA, ERR_NONE};
        return {SS_SUCCESS, ERR_NONE};
    });
    if (!frame.Failed()) frame.DumpOutput(8, kModeGray);
    return frame.Finish();
} catch (...) {
    return ExportThrew("GrayQuality", pStatus);
}
