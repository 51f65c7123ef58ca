// ContFormPaper and BookScanCorrection: argument checks and codes, then the continuous
// form cutter and the book-scan correction.
#include <cstring>

#include "imagelib/cropdeskew/cfp_front_end.h"
#include "imagelib/interface/services/allocator.h"
#include "imagelib/interface/services/configuration.h"
#include "imagelib/interface/services/logger.h"
#include "imagelib/interface/services/nidata.h"
#include "imagelib/interface/services/result_codes.h"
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

}  // namespace

// pNi NULL resets both sides; a ScanMode with the JPEG bit gives -4002 / -1007; with pDes
// one strip goes to the cutter, which may hand out a page in *pDes (ImageWidth and
// ImageHeight its size, *plDoGetImage 1); without pDes 0 (a reset of the record's side
// when pSrc is NULL too).
extern "C" int64_t ContFormPaper(const void* pSrc, void** pDes, NIDATA* pNi, int64_t* plDoGetImage,
                                 int64_t* pStatus, int64_t lFinished, float fPaperLength, int64_t lHolesNum,
                                 float fOverlappedT, float fOverlappedB)
{
    MDBG(kLogExport, "", "", "[%s:%d] %s In: pSrc=%p, pDes=%p, pNi=%p, plDoGetImage=%p\n", VELTRO_HERE, pSrc,
         static_cast<void*>(pDes), static_cast<void*>(pNi), static_cast<void*>(plDoGetImage));
    ImageResult r{SS_SUCCESS, ERR_NONE};
    long status = 0;
    if (!pNi) {
        MDBG(kLogExport, "", "", "[%s:%d] %s Reset both side.\n", VELTRO_HERE);
        cfpReset(0, &status);
        r.msg = cfpReset(1, &status);
        r.status = status;
    } else {
        const NIInImage& in = pNi->InImage;
        MDBG(kLogDetail, "", "", "[%s:%d] %s In: lFinished=%d, fPaperLength=%f, lHolesNum=%d, fOverlappedT=%f, "
             "fOverlappedB=%f\n", VELTRO_HERE, int(lFinished), double(fPaperLength), int(lHolesNum),
             double(fOverlappedT), double(fOverlappedB));
        MDBG(kLogDetail, "", "", "[%s:%d] %s In: pNi->InImage.ScanType=%d, pNi->InImage.ScanMode=%d\n", VELTRO_HERE,
             in.ScanType, in.ScanMode);
        MDBG(kLogDetail, "", "", "[%s:%d] %s In: pNi->InImage.CurPages=%d\n", VELTRO_HERE, in.CurPages);
        MDBG(kLogDetail, "", "", "[%s:%d] %s In: pNi->OutImage.OutMode=%d\n", VELTRO_HERE, pNi->OutImage.OutMode);
        pNi->OutImage.ImageWidth = 0;
        pNi->OutImage.ImageHeight = 0;
        if (plDoGetImage)
            *plDoGetImage = 0;
        const int side = SideOf(in);
        if (in.ScanMode & kModeJpegFlag) {
            MDBG(kLogExport, "", "", "[%s:%d] %s Unsupported mode! \n", VELTRO_HERE);
            r = {SS_NOTSUPPORT, ERR_ILLEGALDATA};
        } else {
            ReadFormDisableCutting(*pNi, side);
            if (pDes) {
                const long bits = in.BitsPerPixel, sequence = bits == 8 ? kSeqPlain : ChannelSeqColor(in.ScanMode);
                long outBits = bits, outSequence = sequence;
                if (bits != 8)
                    FormOutputFormat(*pNi, &outBits, &outSequence);
                long doGet = 0, width = 0, height = 0, bytesPerLine = 0;
                r.msg = cfpContFormPaper(side, long(lFinished), pNi->OutImage.AutoCrop & 1, g_formDisableCutting[side],
                                         static_cast<const uint8_t*>(pSrc), reinterpret_cast<uint8_t**>(pDes), bits,
                                         sequence, outSequence, long(in.Pixel), long(in.Line), long(in.BytesPerLine),
                                         in.XRes, in.YRes, &doGet, &width, &height, &bytesPerLine, fPaperLength,
                                         long(lHolesNum), fOverlappedT, fOverlappedB, &status);
                r.status = status;
                if (plDoGetImage && *pDes && width > 0 && height > 0 && bytesPerLine > 0) {
                    *plDoGetImage = doGet;
                    pNi->OutImage.ImageWidth = uint32_t(width);
                    pNi->OutImage.ImageHeight = uint32_t(height);
                }
            } else if (!pSrc) {
                MDBG(kLogExport, "", "", "[%s:%d] %s Function resets. lIsRearSide=%d\n", VELTRO_HERE, side);
                r.msg = cfpReset(side, &status);
                r.status = status;
            }
        }
    }
    if (pStatus)
        *pStatus = r.status;
    MDBG(kLogExport, "", "", "[%s:%d] %s Out: Msg=%d, Status=%d\n", VELTRO_HERE, static_cast<int>(r.msg),
         static_cast<int>(r.status));
    return r.msg;
}

namespace {

// The page with tight lines: the source itself, or a copy when its lines are padded.
const uint8_t* TightPage(const void* pSrc, const NIInImage& in, uint64_t tight, uint8_t** copy)
{
    *copy = nullptr;
    if (in.BytesPerLine <= tight) return static_cast<const uint8_t*>(pSrc);
    *copy = static_cast<uint8_t*>(AllocateMemory(nullptr, tight * in.Line, 0));
    for (uint64_t y = 0; *copy && y < in.Line; ++y)
        std::memcpy(*copy + y * tight, static_cast<const uint8_t*>(pSrc) + y * in.BytesPerLine, tight);
    return *copy;
}

// The shadow along the binding is removed (processing mode 1) in the page's own mode.
ImageResult CorrectBookPage(const void* pSrc, void** pDes, NIDATA* ni)
{
    const NIInImage& in = ni->InImage;
    const int32_t mode = in.ScanMode & 7;
    const uint64_t tight = uint64_t(in.Pixel) * (in.BitsPerPixel / 8);
    // The mode's pixel size must match the buffer's, or the engine would read past it.
    if ((mode == kModeGray) != (in.BitsPerPixel == 8) || in.Pixel > INT32_MAX || in.Line > INT32_MAX)
        return {SS_BITSUNSUPPORTED, ERR_BITSUNSUPPORTED};
    uint8_t* copy = nullptr;
    const uint8_t* page = TightPage(pSrc, in, tight, &copy);
    if (!page) return {SS_LOWMEMORY, ERR_LOWMEMORY};
    uint32_t width = 0, height = 0;
    const int32_t rc = bscBookScanCorrection(page, int32_t(in.Pixel), int32_t(in.Line), mode, mode, in.XRes,
                                             kBSCShadow, reinterpret_cast<uint8_t**>(pDes), &width, &height);
    FreeMemory(copy);
    ni->OutImage.ImageWidth = width;
    ni->OutImage.ImageHeight = height;
    if (rc) return {rc, ERR_UNKNOWNFAIL};
    return {SS_SUCCESS, ERR_NONE};
}

}  // namespace

// -4003 without pStatus (nothing written) or pNi / pDes (status -1013); -4007 / -1018
// without pSrc; -4003 / -1006 for a black-and-white ScanMode; -4003 / -1008 for a
// depth other than 8 or 24 bits (or one that does not match the mode); otherwise the
// engine's result with status -1015 on failure.
extern "C" int64_t BookScanCorrection(const void* pSrc, void** pDes, NIDATA* pNi, void* /*unused*/,
                                      int64_t* pStatus)
{
    MDBG(kLogExport, "", "", "[%s:%d] %s In: pSrc=%p, pDes=%p, pNi=%p, pStatus=%p\n", VELTRO_HERE, pSrc,
         static_cast<void*>(pDes), static_cast<void*>(pNi), static_cast<void*>(pStatus));
    ImageResult r{SS_SUCCESS, ERR_NONE};
    if (!pStatus) {
        MDBG(kLogExport, "", "", "[%s:%d] %s Out: Error!!Bad value: pStatus=%p\n", VELTRO_HERE,
             static_cast<void*>(pStatus));
        return SS_BITSUNSUPPORTED;
    }
    if (!pNi || !pDes)
        r = {SS_BITSUNSUPPORTED, ERR_NULLDESCRIPTOR};
    else if (!pSrc)
        r = {SS_ILLEGALINPUTBUFFER, ERR_ILLEGALINPUTBUFFER};
    else if (ColorModeOf(pNi->InImage.ScanMode) <= kModeBW)
        r = {SS_BITSUNSUPPORTED, ERR_BADSCANMODE};
    else if (pNi->InImage.BitsPerPixel != 8 && pNi->InImage.BitsPerPixel != 24)
        r = {SS_BITSUNSUPPORTED, ERR_BITSUNSUPPORTED};
    else
        r = CorrectBookPage(pSrc, pDes, pNi);
    *pStatus = r.status;
    MDBG(kLogExport, "", "", "[%s:%d] %s Out: Msg=%d, Status=%d\n", VELTRO_HERE, static_cast<int>(r.msg),
         static_cast<int>(r.status));
    return r.msg;
}
