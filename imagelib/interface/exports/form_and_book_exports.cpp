// ContFormPaper and BookScanCorrection: argument checks and codes. The cutting engine
// is not part of this library build: a call that would reach it is answered with
// "not supported", and a reset has no state to clear.
#include <cstring>

#include "imagelib/interface/services/allocator.h"
#include "imagelib/interface/services/logger.h"
#include "imagelib/interface/services/nidata.h"
#include "imagelib/interface/services/result_codes.h"
#include "imagelib/utilkit/book_scan.h"

// pNi NULL resets both sides (0); a ScanMode with the JPEG bit gives -4002 / -1007;
// with pDes the cutting engine would run: -4002 / -1014; without pDes 0 (a reset of
// the record's side when pSrc is NULL too). ImageWidth/ImageHeight and *plDoGetImage
// are set to 0 once the record is there.
extern "C" int64_t ContFormPaper(const void* pSrc, void** pDes, NIDATA* pNi, int64_t* plDoGetImage,
                                 int64_t* pStatus, int64_t /*lFinished*/, float /*fPaperLength*/,
                                 int64_t /*lHolesNum*/, float /*fOverlappedT*/, float /*fOverlappedB*/)
{
    MDBG(kLogExport, "", "", "[%s:%d] %s In: pSrc=%p, pDes=%p, pNi=%p, plDoGetImage=%p\n", VELTRO_HERE, pSrc,
         static_cast<void*>(pDes), static_cast<void*>(pNi), static_cast<void*>(plDoGetImage));
    ImageResult r{SS_SUCCESS, ERR_NONE};
    if (!pNi) {
        MDBG(kLogExport, "", "", "[%s:%d] %s Reset both side.\n", VELTRO_HERE);
    } else {
        pNi->OutImage.ImageWidth = 0;
        pNi->OutImage.ImageHeight = 0;
        if (plDoGetImage)
            *plDoGetImage = 0;
        if (pNi->InImage.ScanMode & kModeJpegFlag) {
            MDBG(kLogExport, "", "", "[%s:%d] %s Unsupported mode! \n", VELTRO_HERE);
            r = {SS_NOTSUPPORT, ERR_ILLEGALDATA};
        } else if (pDes) {
            r = {SS_NOTSUPPORT, ERR_NOTSUPPORT};
        } else if (!pSrc) {
            MDBG(kLogExport, "", "", "[%s:%d] %s Function resets. lIsRearSide=%d\n", VELTRO_HERE,
                 SideOf(pNi->InImage));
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
