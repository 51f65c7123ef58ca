// ContFormPaper and BookScanCorrection: argument checks and codes, then the continuous
// form cutter and the book-scan correction.
#include <algorithm>
#include <climits>
#include <cstring>

#include "imagelib/cropdeskew/cfp_front_end.h"
#include "imagelib/services/export_frame.h"
#include "veltro/form_and_book_exports.h"
#include "imagelib/services/allocator.h"
#include "imagelib/services/configuration.h"
#include "imagelib/services/logger.h"
#include "imagelib/services/output_step.h"
#include "veltro/nidata.h"
#include "imagelib/services/result_codes.h"
#include "imagelib/services/tight_page.h"
#include "imagelib/utilkit/book_scan.h"

namespace {

// The disable-cutting flag of each side, re-read from the scanner's settings when a
// side starts a new document.
int64_t g_formDisableCutting[2] = {0, 0};

void ReadFormDisableCutting(const NIDATA& ni, int side)
{
    if (cfpCheckImage(side) != 0) return;
    int32_t value = 0, len = sizeof(value);
    const ModelName model = ModelNameOf(ni.Model);
    if (ReadScannerSettings(kVeltroIniName, model.text, "CFPDisableCutting", &value, &len, 'i') == 0)
        g_formDisableCutting[side] = value != 0 ? 1 : 0;
}

// The page's bits and channel-sequence code for a colour source by OutMode.
void FormOutputFormat(const NIDATA& ni, long* bits, long* sequence)
{
    uint16_t outMode = ni.OutImage.OutMode;
    if (outMode == 0) outMode = ni.InImage.ScanMode & ~kModeJpegFlag;
    switch (outMode) {
    case kModeRGBPad: *bits = 32, *sequence = kSeqRGBPad; break;
    case kModePadRGB: *bits = 32, *sequence = kSeqPadRGB; break;
    case kModeRGB: *bits = 24, *sequence = kSeqRGB; break;
    default: break;
    }
}

// Drops the form in progress on one side.
ImageResult ResetFormSide(int side)
{
    long status = 0;
    const long msg = cfpReset(side, &status);
    return {msg, status};
}

}  // namespace

// pNi NULL drops both sides' forms; a ScanMode with the JPEG bit gives -4002 / -1007; with
// pDes one strip goes to the cutter, which may hand out a page in *pDes (ImageWidth and
// ImageHeight its size, *plDoGetImage 1): written into the block *pDes holds, or into a
// new block of the library when it is NULL. With pDes given and pSrc NULL no lines are
// added: the cutter hands out the next page the form's strips hold (how a caller takes
// every page, form_and_book_exports.h). A block of the library, or the page itself,
// smaller than the tallest page of the request -4007 / -1018; on failure *pDes is as
// given and the form as it was. Without pDes 0: pSrc NULL too drops the record's side's
// form (how a caller leaves a job, form_and_book_exports.h).
extern "C" int64_t ContFormPaper(const void* pSrc, void** pDes, NIDATA* pNi, int64_t* plDoGetImage,
                                 int64_t* pStatus, int64_t lFinished, float fPaperLength, int64_t lHolesNum,
                                 float fOverlappedT, float fOverlappedB)
try {
    ExportFrame frame("ContFormPaper", "", pSrc, pDes, pNi, pStatus,
                      {ExportLines::Entry::kPointers, ExportLines::Exit::kMsgStatus, "plDoGetImage", plDoGetImage});
    if (!pNi) {
        MDBG(kLogExport, "", "", "[%s:%d] %s Reset both side.\n", VELTRO_HERE);
        frame.Run([] {
            ResetFormSide(0);
            return ResetFormSide(1);
        });
        return frame.Finish();
    }
    const NIInImage& in = pNi->InImage;
    MDBG(kLogDetail, "", "", "[%s:%d] %s In: lFinished=%d, fPaperLength=%f, lHolesNum=%d, fOverlappedT=%f, "
         "fOverlappedB=%f\n", VELTRO_HERE, int(lFinished), double(fPaperLength), int(lHolesNum),
         double(fOverlappedT), double(fOverlappedB));
    frame.LogDetail(true);
    pNi->OutImage.ImageWidth = 0;
    pNi->OutImage.ImageHeight = 0;
    if (plDoGetImage)
        *plDoGetImage = 0;
    const int side = SideOf(in);
    if (in.ScanMode & kModeJpegFlag) {
        MDBG(kLogExport, "", "", "[%s:%d] %s Unsupported mode! \n", VELTRO_HERE);
        frame.Fail(SS_NOTSUPPORT, ERR_ILLEGALDATA);
        return frame.Finish();
    }
    if (pSrc && !frame.CheckShape()) return frame.Finish();
    ReadFormDisableCutting(*pNi, side);
    if (!pDes && pSrc) return frame.Finish();
    if (!pDes) {
        MDBG(kLogExport, "", "", "[%s:%d] %s Function resets. lIsRearSide=%d\n", VELTRO_HERE, side);
        frame.Run([side] { return ResetFormSide(side); });
        return frame.Finish();
    }
    const long bits = in.BitsPerPixel, sequence = bits == 8 ? kSeqPlain : ChannelSeqColor(in.ScanMode);
    long outBits = bits, outSequence = sequence;
    if (bits != 8)
        FormOutputFormat(*pNi, &outBits, &outSequence);
    // A page goes into the block *pDes holds: it must hold the tallest page of the
    // request, which a block of the library (or the page's own rows) is checked against.
    const uint64_t need =
        cfpPageBufferBytes(long(in.Pixel), outBits, in.YRes, fPaperLength, long(lHolesNum), fOverlappedT, fOverlappedB);
    OutputStep output(frame, contract::ContFormPaper, pSrc, pDes);
    if (!output.Accept(need)) return frame.Finish();
    frame.Run([&]() -> ImageResult {
        long doGet = 0, width = 0, height = 0, bytesPerLine = 0, status = 0;
        // The cutter keeps what it needs of each strip: it reads the region with tight rows.
        const TightPage strip(pSrc, pNi->InImage);
        if (pSrc && !strip.pixels()) return {SS_LOWMEMORY, ERR_LOWMEMORY};
        // A call without a strip brings no lines, whatever Line and BytesPerLine say: it
        // takes the next page the strips before it completed. A strip's rows are tight.
        const uint64_t rowBytes = MinBytesPerLine(in.Pixel, in.BitsPerPixel);
        const long lines = pSrc ? long(in.Line) : 0, stride = long(std::min<uint64_t>(rowBytes, LONG_MAX));
        const long msg = cfpContFormPaper(side, long(lFinished), pNi->OutImage.AutoCrop & 1, g_formDisableCutting[side],
                                          strip.pixels(), output.Bytes(), bits,
                                          sequence, outSequence, long(in.Pixel), lines, stride,
                                          in.XRes, in.YRes, &doGet, &width, &height, &bytesPerLine, fPaperLength,
                                          long(lHolesNum), fOverlappedT, fOverlappedB, &status);
        if (plDoGetImage && output.Block() && width > 0 && height > 0 && bytesPerLine > 0) {
            *plDoGetImage = doGet;
            pNi->OutImage.ImageWidth = uint32_t(width);
            pNi->OutImage.ImageHeight = uint32_t(height);
        }
        return {msg, status};
    });
    return frame.Finish();
} catch (...) {
    return ExportThrew("ContFormPaper", pStatus);
}

namespace {

// The shadow along the binding is removed (processing mode 1) in the page's own mode.
ImageResult CorrectBookPage(const void* pSrc, void** pDes, NIDATA* ni)
{
    NIInImage& in = ni->InImage;
    const int32_t mode = in.ScanMode & 7;
    // The mode's pixel size must match the buffer's, or the engine would read past it.
    if ((mode == kModeGray) != (in.BitsPerPixel == 8) || in.Pixel > INT32_MAX || in.Line > INT32_MAX)
        return {SS_BITSUNSUPPORTED, ERR_BITSUNSUPPORTED};
    const TightPage tight(pSrc, in);
    const uint8_t* page = tight.pixels();
    if (!page) return {SS_LOWMEMORY, ERR_LOWMEMORY};
    uint32_t width = 0, height = 0;
    const int32_t rc = bscBookScanCorrection(page, int32_t(in.Pixel), int32_t(in.Line), mode, mode, in.XRes,
                                             kBSCShadow, reinterpret_cast<uint8_t**>(pDes), &width, &height);
    ni->OutImage.ImageWidth = width;
    ni->OutImage.ImageHeight = height;
    if (rc) return {rc, ERR_UNKNOWNFAIL};
    return {SS_SUCCESS, ERR_NONE};
}

}  // namespace

// -4003 without pStatus (nothing written) or pNi / pDes (status -1013); -4007 / -1018
// without pSrc; -4003 / -1006 for a black-and-white ScanMode; -4003 / -1008 for a
// depth other than 8 or 24 bits (or one that does not match the mode); a block of the
// library smaller than the page -4007 / -1018; otherwise the engine's result with status
// -1015 on failure. The corrected page (Pixel x Line in the page's mode, tight rows) is
// written into the block *pDes holds, which may be pSrc, or into a new block of the
// library when it is NULL; on failure *pDes is as given.
extern "C" int64_t BookScanCorrection(const void* pSrc, void** pDes, NIDATA* pNi, void* /*unused*/,
                                      int64_t* pStatus)
try {
    ExportFrame frame("BookScanCorrection", "", pSrc, pDes, pNi, pStatus,
                      {ExportLines::Entry::kPointers, ExportLines::Exit::kMsgStatus, "pStatus", pStatus});
    if (!pStatus) {
        MDBG(kLogExport, "", "", "[%s:%d] %s Out: Error!!Bad value: pStatus=%p\n", VELTRO_HERE,
             static_cast<void*>(pStatus));
        frame.Fail(SS_BITSUNSUPPORTED, ERR_NULLDESCRIPTOR);
        return frame.Finish();
    }
    if (!frame.CheckRecord() || !frame.CheckPointer(pDes, "pDes") || !frame.CheckBuffers() ||
        !frame.CheckScanMode(ColorModeOf(pNi->InImage.ScanMode) > kModeBW) ||
        !frame.CheckBits(pNi->InImage.BitsPerPixel == 8 || pNi->InImage.BitsPerPixel == 24) || !frame.CheckShape())
        return frame.Finish();
    // The page in the mode's pixels, tight rows; a block that holds the page is refused,
    // since the engine would write it while the page is read.
    OutputStep output(frame, contract::BookScanCorrection, pSrc, pDes);
    if (!output.Accept(TightPageOutputBytes(*pNi))) return frame.Finish();
    frame.Run([&] { return CorrectBookPage(pSrc, output.Output(), pNi); });
    return frame.Finish();
} catch (...) {
    return ExportThrew("BookScanCorrection", pStatus);
}
