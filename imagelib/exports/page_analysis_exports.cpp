// Page analysis exports: BlankPageDetection and AutoColorDetection with their engines;
// AutoOrientation and AutoResolution with their checks and codes, answering "not
// supported" where an engine this build does not carry would run. *pStatus is written
// only when it is given.
#include <algorithm>
#include <cstdint>
#include <cstring>

#include "imagelib/blankpage/blank_page.h"
#include "imagelib/colour/auto_colour.h"
#include "imagelib/services/allocator.h"
#include "imagelib/services/bw_row_length.h"
#include "imagelib/services/export_frame.h"
#include "imagelib/services/library_state.h"
#include "imagelib/services/logger.h"
#include "imagelib/services/output_step.h"
#include "imagelib/services/rotation.h"
#include "imagelib/services/tight_page.h"
#include "imagelib/orientation/resolution_choice.h"
#include "veltro/page_analysis_exports.h"

namespace {

// Depth of a scan mode as the blank-page engine takes it; the whole byte is used, so
// a JPEG-flagged mode stays an unsupported depth.
uint8_t BlankPageDepth(uint8_t scanMode)
{
    switch (scanMode) {
    case kModeGray: return 8;
    case kModeRGB: return 24;
    case kModeRGBPad:
    case kModePadRGB: return 32;
    default: return scanMode;
    }
}

ImageResult BlankPageResultCodes(int32_t engine)
{
    switch (engine) {
    case kBlankBlank:
        MDBG(1, "", "", "[%s:%d] %s out(Success-blank) \n", VeltroSourceName(__FILE__), __LINE__, "BlankPageDetection");
        return {SS_SUCCESS, ERR_BLANKPAGE};
    case kBlankNotBlank:
        MDBG(1, "", "", "[%s:%d] %s out(Success-Not blank) \n", VeltroSourceName(__FILE__), __LINE__,
             "BlankPageDetection");
        return {SS_SUCCESS, ERR_NONE};
    case kBlankNoMemory:
        MDBG(1, "", "", "[%s:%d] %s out(Fail-low memory) \n", VeltroSourceName(__FILE__), __LINE__,
             "BlankPageDetection");
        return {SS_LOWMEMORY, ERR_LOWMEMORY};
    default:
        MDBG(1, "", "", "[%s:%d] %s out(Fail-unknow) \n", VeltroSourceName(__FILE__), __LINE__, "BlankPageDetection");
        return {SS_UNKNOWNFAIL, ERR_NONE};
    }
}

constexpr ImageResult kNoEngine{SS_NOTSUPPORT, ERR_NOTSUPPORT};

// A page that is not colour goes out black and white (OutMode bit 0 without bit 1), as
// Group 4 code when the record asks for it.
bool ColourDetectionCodes(const NIOutImage& out) { return (out.OutMode & 3) == 1 && GroupFourCompression(out); }

}  // namespace

// Status -1003 blank, 0 not blank, with message 0. pSrc NULL -4007 / -1018, pNi NULL
// -4003 / -1007; out of memory -4001 / -1012, any other failure -4000 (status 0).
// Writes OutImage.ImageWidth / ImageHeight = InImage.Pixel / Line.
extern "C" int64_t BlankPageDetection(const void* pSrc, void** pDes, NIDATA* pNi, void* /*pExtra*/,
                                      int64_t* pStatus)
try {
    ExportFrame frame("BlankPageDetection", "Blank", pSrc, pDes, pNi, pStatus);
    OutputStep output(frame, contract::BlankPageDetection, pSrc, pDes);
    if (!pSrc) {
        frame.Fail(SS_ILLEGALINPUTBUFFER, ERR_ILLEGALINPUTBUFFER);
        return frame.Finish();
    }
    if (!pNi) {
        frame.Fail(SS_BITSUNSUPPORTED, ERR_ILLEGALDATA);
        return frame.Finish();
    }
    if (!frame.CheckShape({SS_BITSUNSUPPORTED, ERR_ILLEGALDATA})) return frame.Finish();
    NIInImage& in = pNi->InImage;
    MDBG(1, "", "", "[%s:%d] %s in(new): TH= %d \n", VELTRO_HERE, pNi->OutImage.BlankThreshold);
    frame.DumpInput();
    const uint8_t depth = BlankPageDepth(in.ScanMode);
    MDBG(1, "", "",
         "[%s:%d]  pNi->InImage.BytesPerLine=%d, pNi->InImage.Pixel=%d, pNi->InImage.Line=%d, "
         "pNi->InImage.XRes=%d,mode=%d\n",
         VeltroSourceName(__FILE__), __LINE__, int(in.BytesPerLine), int(in.Pixel), int(in.Line), in.XRes, depth);
    frame.Run([&]() -> ImageResult {
        // The engine takes the padding of a padded row for pixels: it gets tight rows.
        const TightPage page(pSrc, in);
        if (!page.pixels()) return {SS_LOWMEMORY, ERR_LOWMEMORY};
        return BlankPageResultCodes(blank_page2(page.pixels(), int32_t(MinBytesPerLine(in.Pixel, in.BitsPerPixel)),
                                                int32_t(in.Pixel), int32_t(in.Line), in.XRes, depth,
                                                double(pNi->OutImage.BlankThreshold), 1.0, pNi));
    });
    if (frame.Result().status == ERR_UNKNOWNFAIL) frame.SetResult({frame.Result().msg, ERR_NONE});
    frame.WriteBack(in.Pixel, in.Line);
    return frame.Finish();
} catch (...) {
    return ExportThrew("BlankPageDetection", pStatus);
}

// Checks: pSrc NULL -4007 / -1018, pNi NULL -4003 / -1007, ScanMode below 4 -4003 / -1004,
// BitsPerPixel not 24 -4003 / -1008; a Group 4 output (OutMode 1 with BW.Compression 1 or
// 2) into a block the library did not hand out, or a block of the library too small for
// the output, -4007 / -1018. Then AutoColor with OutImage.ACThreshold: status -1002 for a
// colour page, whose source is copied into *pDes (Line x BytesPerLine bytes), -1001 for
// one that is not, converted into *pDes (Group 4 replacing the block); a failure of the
// engine gives -4005 with its status.
extern "C" int64_t AutoColorDetection(const void* pSrc, void** pDes, NIDATA* pNi, void* /*pExtra*/,
                                      int64_t* pStatus)
try {
    ExportFrame frame("AutoColorDetection", "AutoColor", pSrc, pDes, pNi, pStatus);
    OutputStep output(frame,
                      pNi && ColourDetectionCodes(pNi->OutImage) ? contract::AutoColorDetectionGroupFour
                                                                 : contract::AutoColorDetection,
                      pSrc, pDes);
    if (!pSrc)
        frame.Fail(SS_ILLEGALINPUTBUFFER, ERR_ILLEGALINPUTBUFFER);
    else if (!pNi)
        frame.Fail(SS_BITSUNSUPPORTED, ERR_ILLEGALDATA);
    else if (pNi->InImage.ScanMode < kModeRGB)
        frame.Fail(SS_BITSUNSUPPORTED, ERR_BADVALUE);
    else if (!frame.CheckBits(pNi->InImage.BitsPerPixel == 24) || !frame.CheckShape() ||
             !output.Accept(ColourDetectionOutputBytes(*pNi)))
        ;
    else {
        MDBG(kLogExport, "", "", "[%s:%d] %s ACThreshold=%d\n", VELTRO_HERE, pNi->OutImage.ACThreshold);
        frame.Run([&]() -> ImageResult {
            int64_t status = ERR_NONE;
            const uint64_t stride = StrideOf(pNi->InImage);
            const TightPage page(pSrc, pNi->InImage);
            if (!page.pixels()) return {SS_LOWMEMORY, ERR_LOWMEMORY};
            const int64_t rc = AutoColor(page.pixels(), pDes ? output.Output() : nullptr, pNi,
                                         pNi->OutImage.ACThreshold, &status);
            if (rc < 0) return {SS_ILLEGALDATA, status};
            // The colour page goes out at the caller's stride (BytesPerLine 0: tight) from
            // the output's start. In place a region below the first row moves up over the
            // page: first row first, each read before it is written.
            const uint64_t row = pNi->InImage.BytesPerLine;
            auto* colour = static_cast<uint8_t*>(output.Block());
            if (status == ERR_COLORFOUND && colour && colour != page.pixels())
                for (uint64_t y = 0; y < pNi->InImage.Line; ++y)
                    std::memmove(colour + y * stride, page.pixels() + y * row, row);
            return {SS_SUCCESS, status};
        });
        if (frame.Result().status == ERR_COLORFOUND) frame.ClearOutputPadding();
    }
    return frame.Finish();
} catch (...) {
    return ExportThrew("AutoColorDetection", pStatus);
}

// Checks: pNi NULL -4003 / -1013, pSrc NULL -4007 / -1018, orientation hooks missing
// -4002 / -1014. The hook's answer: 0 gives the orientation status (-1019 upright,
// -1022 90, -1021 180, -1020 270 degrees) and, unless OutImage.Rotate is 6, the page
// turned back into *pDes with its size, pixel for pixel; an angle that is none of these
// four -4005 / -1010 with nothing written; -4005 status -1010, -4003 status -1008, -4001
// status -1012, other failures status 0; its message is returned. Unless Rotate is 6, *pDes must be NULL or
// a block of the library (the turned page in a new block, the given one released after
// success) or pSrc (turned in place); any other block gives -4007 / -1018 before the
// detection. The turned page has tight rows; a 1-bit one longer than BW.BytesPerLine
// holds is refused with -4005 / -1007.
extern "C" int64_t AutoOrientation(const void* pSrc, void** pDes, NIDATA* pNi, void* /*pExtra*/, int64_t* pStatus)
try {
    ExportFrame frame("AutoOrientation", "AutoOri", pSrc, pDes, pNi, pStatus);
    const DetectAngleFunc detect = GetDetectAngleHook();
    if (!frame.CheckRecord()) return frame.Finish();
    if (!pSrc) {
        frame.Fail(SS_ILLEGALINPUTBUFFER, ERR_ILLEGALINPUTBUFFER);
        return frame.Finish();
    }
    if (!detect || !GetDetectAngleCompanionHook()) {
        frame.SetResult(kNoEngine);
        return frame.Finish();
    }
    // The turned page goes to a block of its own, swapped in for a block of the library
    // only once the page (which that block may hold) has been read, or back into the source.
    const bool measured = pNi->OutImage.Rotate == 6;
    OutputStep output(frame, measured ? contract::AutoOrientationMeasured : contract::AutoOrientation, pSrc, pDes);
    if (!frame.CheckShape() || (!measured && pDes && !output.Accept(0))) return frame.Finish();
    NIInImage& in = pNi->InImage;
    const NIOrientation& ao = pNi->OutImage.AO;
    int64_t angle = 0;
    long result;
    {
        // The detector reads the page with the stride it is given, padding included: it
        // sees tight rows, so a padded page gets the answer of the same page tight.
        const TightPage page(pSrc, in);
        if (!page.pixels()) {
            frame.Fail(SS_LOWMEMORY, ERR_LOWMEMORY);
            return frame.Finish();
        }
        result = detect(page.pixels(), &angle, in.BitsPerPixel, long(in.Pixel), long(in.Line),
                        long(MinBytesPerLine(in.Pixel, in.BitsPerPixel)), in.XRes, nullptr, nullptr, 0, ao.AOMode,
                        ao.AreaLeft, ao.AreaTop, ao.AreaRight, ao.AreaBottom);
    }
    if (result != 0) {
        const int64_t status = result == SS_ILLEGALDATA ? ERR_ORIENTATIONFAIL
                               : result == SS_BITSUNSUPPORTED ? ERR_BITSUNSUPPORTED
                               : result == SS_LOWMEMORY       ? ERR_LOWMEMORY
                                                              : ERR_NONE;
        frame.SetResult({result, status});
        return frame.Finish();
    }
    // Only the four quarter turns are orientations: any other angle is no answer to give
    // or to turn the page by.
    if (angle != 0 && angle != 11520 && angle != 23040 && angle != 34560) {
        MDBG(kLogExport, "", "", "[%s:%d] %s Error!!Not an orientation: angle=%ld\n", VELTRO_HERE, long(angle));
        frame.Fail(SS_ILLEGALDATA, ERR_ORIENTATIONFAIL);
        return frame.Finish();
    }
    const int64_t status = angle == 34560 ? ERR_ORIENTATION270
                           : angle == 23040 ? ERR_ORIENTATION180
                           : angle == 11520 ? ERR_ORIENTATION90
                                            : ERR_ORIENTATION0;
    frame.SetResult({SS_SUCCESS, status});
    if (pNi->OutImage.Rotate == 6) return frame.Finish();
    if (!pDes) {
        frame.Fail(SS_ILLEGALINPUTBUFFER, ERR_ILLEGALINPUTBUFFER);
        return frame.Finish();
    }
    int64_t outBytes = 0, outWidth = 0, outLines = 0;
    // The turn reads the region as a page of tight rows, so its output has tight rows
    // wherever the region lies and whatever the caller's stride (BytesPerLine 0 too).
    // In place it goes to a block of its own and then over the caller's page from its
    // start: the caller's page is no block the turn may grow.
    const uint64_t tightRow = MinBytesPerLine(in.Pixel, in.BitsPerPixel);
    // A 1-bit page's pitch goes back in a 16-bit field: a quarter turn's rows are as long
    // as the page's lines.
    const bool quarter = angle == 11520 || angle == 34560;
    if (in.BitsPerPixel == 1 && !BWRowLengthFits(quarter ? MinBytesPerLine(in.Line, 1) : tightRow)) {
        frame.Fail(SS_ILLEGALDATA, ERR_ILLEGALDATA);
        return frame.Finish();
    }
    // An upright page of tight rows that fills the buffer from its start is already the answer.
    const bool inPlace = output.InPlace() && !(angle == 0 && RegionOffsetOf(in) == 0 && StrideOf(in) == tightRow);
    uint8_t* turnedBlock = nullptr;
    uint8_t** out = inPlace ? &turnedBlock : output.Bytes();
    const uint64_t bufferBytes = PageRowBytes(in);
    int64_t turned;
    {
        const TightPage tight(pSrc, in);
        if (!tight.pixels()) {
            frame.Fail(SS_LOWMEMORY, ERR_LOWMEMORY);
            return frame.Finish();
        }
        turned = RotateImage(tight.pixels(), out, in.BitsPerPixel, in.Pixel, in.Line, int64_t(tightRow), &outBytes,
                             &outWidth, &outLines, angle);
    }
    if (inPlace && turned == 0) {
        // A quarter turn of 1-bit rows can need more bytes than the page's rows hold.
        const uint64_t turnedBytes = uint64_t(outBytes) * uint64_t(outLines);
        if (turnedBytes <= bufferBytes) std::memcpy(output.Block(), turnedBlock, turnedBytes);
        FreeMemory(turnedBlock);
        if (turnedBytes > bufferBytes) {
            frame.Fail(SS_ILLEGALDATA, ERR_ILLEGALDATA);
            return frame.Finish();
        }
    }
    if (turned == ERR_LOWMEMORY) {
        frame.Fail(SS_LOWMEMORY, ERR_LOWMEMORY);
        return frame.Finish();
    }
    if (turned != 0) {
        frame.Fail(SS_BITSUNSUPPORTED, ERR_ILLEGALDATA);
        return frame.Finish();
    }
    frame.WriteBack(uint32_t(outWidth), uint32_t(outLines));
    if (in.BitsPerPixel == 1) StateBWRowBytes(pNi->OutImage.BW, uint64_t(outBytes));
    return frame.Finish();
} catch (...) {
    return ExportThrew("AutoOrientation", pStatus);
}

// Checks: pNi NULL -4003 / -1013, XRes other than 300 -4002 / -1014 (before the source),
// pSrc NULL -4007 / -1018. Then the resolution choice: the status carries the chosen dpi.
extern "C" int64_t AutoResolution(const void* pSrc, void** pDes, NIDATA* pNi, void* /*pExtra*/, int64_t* pStatus)
try {
    ExportFrame frame("AutoResolution", "AutoResolution", pSrc, pDes, pNi, pStatus);
    if (!frame.CheckRecord()) return frame.Finish();
    if (pNi->InImage.XRes != 300) {
        frame.SetResult(kNoEngine);
        return frame.Finish();
    }
    if (!pSrc || !pDes) {
        frame.Fail(SS_ILLEGALINPUTBUFFER, ERR_ILLEGALINPUTBUFFER);
        return frame.Finish();
    }
    OutputStep output(frame, contract::AutoResolution, pSrc, pDes);
    if (!frame.CheckShape() || !output.Accept(ResolutionOutputBytes(*pNi))) return frame.Finish();
    NIInImage& in = pNi->InImage;
    int64_t dpi = 0;
    uint32_t width = pNi->OutImage.ImageWidth, lines = pNi->OutImage.ImageHeight;  // packed record: no addresses
    const TightPage page(pSrc, in);  // the picker reads rows back to back
    const int32_t r = !page.pixels() ? kArNoMemory
                                     : ArPickResolution(page.pixels(), int32_t(in.Pixel), int32_t(in.Line), 300,
                                                        in.BitsPerPixel, in.CurPages, output.Bytes(),
                                                        &width, &lines, pNi->OutImage.OutMode & 0x7F, pNi, &dpi);
    pNi->OutImage.ImageWidth = width;
    pNi->OutImage.ImageHeight = lines;
    // Colour asked of an 8-bit page hands the page back unchanged: -4002 with the
    // resolution it keeps. The resizer's own codes come out as the message, also with the
    // resolution chosen before it ran.
    const bool grayKeptForColour = r == kArNotCovered && (pNi->OutImage.OutMode & 0x7F) == 4 && in.BitsPerPixel == 8;
    if (r == kArNoMemory)
        frame.Fail(SS_LOWMEMORY, ERR_LOWMEMORY);
    else if (r == kArNotCovered && !grayKeptForColour)
        frame.SetResult(kNoEngine);
    else
        frame.SetResult({r == 0 ? SS_SUCCESS : int64_t(r), dpi});
    // The page kept for colour is handed out as a success's output is.
    if (grayKeptForColour) output.Settle(false);
    return frame.Finish();
} catch (...) {
    return ExportThrew("AutoResolution", pStatus);
}
