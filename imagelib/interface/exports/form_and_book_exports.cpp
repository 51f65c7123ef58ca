// ContFormPaper and BookScanCorrection: argument checks and codes. Their engines are
// not part of this library build: a call that would reach one is answered with
// "not supported", and a reset has no state to clear.
#include "imagelib/interface/services/logger.h"
#include "imagelib/interface/services/nidata.h"
#include "imagelib/interface/services/result_codes.h"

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

// -4003 without pStatus (nothing written) or pNi / pDes (status -1013); -4007 / -1018
// without pSrc; -4003 / -1006 for a black-and-white ScanMode; -4003 / -1008 for a
// depth other than 8 or 24 bits; -4002 / -1014 otherwise (no correction engine).
extern "C" int64_t BookScanCorrection(const void* pSrc, void** pDes, NIDATA* pNi, void* /*unused*/,
                                      int64_t* pStatus)
{
    MDBG(kLogExport, "", "", "[%s:%d] %s In: pSrc=%p, pDes=%p, pNi=%p, pStatus=%p\n", VELTRO_HERE, pSrc,
         static_cast<void*>(pDes), static_cast<void*>(pNi), static_cast<void*>(pStatus));
    ImageResult r{SS_NOTSUPPORT, ERR_NOTSUPPORT};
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
    *pStatus = r.status;
    MDBG(kLogExport, "", "", "[%s:%d] %s Out: Msg=%d, Status=%d\n", VELTRO_HERE, static_cast<int>(r.msg),
         static_cast<int>(r.status));
    return r.msg;
}
