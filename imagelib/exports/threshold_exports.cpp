// lThreshold: adaptive binarisation of a gray or colour page into the caller's buffer.
#include "imagelib/blankpage/g4_encoder.h"
#include "imagelib/services/export_frame.h"
#include "imagelib/services/output_step.h"
#include "imagelib/services/tight_page.h"
#include "veltro/threshold_exports.h"
#include "imagelib/threshold/orvel.h"

// pDes: address of the caller's output buffer, at least OutImage.BW.BytesPerLine x
// InImage.Line bytes (BytesPerLine 0: Pixel / 8, in both engines); it may be pSrc itself
// where the page's rows hold them. Without Group 4 output it is neither allocated nor
// released, and a block of the library is taken only when it holds the 1-bit rows. With
// OutImage.BW.Compression 1 (TIFF) or 2 (bare code) the 1-bit result is coded and *pDes
// replaced by a block of the library allocator holding the code (the old block is
// released with FreeMemory once the code is made, so it must be a block the library
// handed out, and not pSrc), its size in the G4 size bytes. pExtra is not read.
// Of the record it writes only what DoOrvel does (orvel.h): the output size, the
// detected background and, when 0, BW.DyThreshold and BW.BytesPerLine.
// Returns the engine's message, with *pStatus:
//   -4007 / -1018  pSrc, pDes or *pDes NULL; with Group 4 a block the library did not
//                  hand out or pSrc; without it a block of the library smaller than the
//                  1-bit rows, pSrc whose rows are fewer, a block that holds the page
//   -4003 / -1006  a black-and-white ScanMode; -4003 / -1008 no gray or colour bit
//   -4003 / -1013  pNi NULL (nothing else is written; no status without pStatus)
//   -4002 / -1014  an OutMode without bit 0 (0 is taken as 1, lineart, and written back)
//   the engine's codes otherwise (0 / 0 on success), then the encoder's message (its
//   failures -4001 / -1012 memory, -4002 / -1014 a code too large for the size bytes).
//   On failure *pDes is unchanged.
extern "C" int64_t lThreshold(const void* pSrc, void** pDes, NIDATA* pNi, void* /*pExtra*/,
                              int64_t* pStatus)
try {
    ExportFrame frame("lThreshold", "", pSrc, pDes, pNi, pStatus,
                      {ExportLines::Entry::kIn, ExportLines::Exit::kMsg});
    if (!frame.CheckRecord() || !frame.CheckPointer(pStatus, "pStatus") || !frame.CheckBuffers(true) ||
        !frame.CheckScanMode(ColorModeOf(pNi->InImage.ScanMode) > kModeBW) ||
        !frame.CheckBits(pNi->InImage.ScanMode & kModeGrayOrColorBits) ||
        !frame.CheckShape({SS_NOTSUPPORT, ERR_BITSUNSUPPORTED}))  // the engine's own refusal of a depth
        return frame.Finish();
    // Lineart is the only output this export makes: a zeroed OutMode asks for it, any
    // other mode without bit 0 would be answered with success and nothing written.
    if (pNi->OutImage.OutMode == 0)
        pNi->OutImage.OutMode = 1;
    if (!(pNi->OutImage.OutMode & 1)) {
        frame.Fail(SS_NOTSUPPORT, ERR_NOTSUPPORT);
        return frame.Finish();
    }
    const bool coded = GroupFourCompression(pNi->OutImage);
    OutputStep output(frame, coded ? contract::lThresholdGroupFour : contract::lThreshold, pSrc, pDes);
    if (!output.Accept(BWOutputBytes(*pNi))) return frame.Finish();
    frame.Run([&]() -> ImageResult {
        int64_t status = ERR_NONE;
        int64_t msg;
        {
            // The engine reads rows from the buffer's start: the region goes to it as a page.
            const TightPage page(pSrc, pNi->InImage);
            if (!page.pixels()) return {SS_LOWMEMORY, ERR_LOWMEMORY};
            msg = DoOrvel(*output.Bytes(), page.pixels(), pNi, pNi->InImage.Line, &status, 0);
        }
        if (msg != SS_SUCCESS || !coded) return {msg, status};
        msg = SaveBWToG4Tiff(*output.Bytes(), &pNi->OutImage.ImageWidth, &pNi->OutImage.ImageHeight,
                             pNi->OutImage.BW.BytesPerLine, pNi->InImage.XRes, pNi->InImage.YRes, pNi,
                             output.Output());
        if (msg == SS_SUCCESS) return {msg, status};
        return {msg, msg == SS_LOWMEMORY ? ERR_LOWMEMORY : msg == SS_NOTSUPPORT ? ERR_NOTSUPPORT : ERR_BADVALUE};
    });
    return frame.Finish();
} catch (...) {
    return ExportThrew("lThreshold", pStatus);
}
