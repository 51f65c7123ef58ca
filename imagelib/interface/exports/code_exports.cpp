// BarcodeDetection and PatchCode: argument checks and codes. Their recognisers are
// not part of this library build, so a call that passes the checks is answered with
// "not supported".
#include "imagelib/interface/exports/barcode_param.h"
#include "imagelib/interface/services/logger.h"
#include "imagelib/interface/services/nidata.h"
#include "imagelib/interface/services/result_codes.h"

namespace {

constexpr int64_t kPatchTypeFirst = ERR_PATCHCODE_LAST;   // -1034
constexpr int64_t kPatchTypeLast = ERR_PATCHCODE_FIRST;   // -1025

int64_t finish(int64_t* pStatus, ImageResult r)
{
    if (pStatus)
        *pStatus = r.status;
    return r.msg;
}

}  // namespace

// pDes: address of the caller's result-list pointer; pExtra: the BarcodeParam.
// -4003 / -1013 without pNi or pExtra (-4003 and no status without pStatus);
// -4007 / -1018 without pSrc; -4003 / -1007 for a search size larger than the page
// (-1 accepted); -4002 / -1014 otherwise (no recogniser). *pDes is left unchanged.
extern "C" int64_t BarcodeDetection(const void* pSrc, void** /*pDes*/, NIDATA* pNi, void* pExtra,
                                    int64_t* pStatus)
{
    MDBG(kLogPlain, "", "", "[%s:%d] %s in\n", VELTRO_HERE);
    ImageResult r{SS_NOTSUPPORT, ERR_NOTSUPPORT};
    const auto* param = static_cast<const BarcodeParam*>(pExtra);
    if (!pStatus || !pNi || !param) {
        r = {SS_BITSUNSUPPORTED, ERR_NULLDESCRIPTOR};
    } else if (!pSrc) {
        r = {SS_ILLEGALINPUTBUFFER, ERR_ILLEGALINPUTBUFFER};
    } else if ((param->Pixel != -1 && uint32_t(param->Pixel) > pNi->InImage.Pixel) ||
               (param->Line != -1 && uint32_t(param->Line) > pNi->InImage.Line)) {
        r = {SS_BITSUNSUPPORTED, ERR_ILLEGALDATA};
    }
    MDBG(kLogPlain, "", "", "[%s:%d] %s out\n", VELTRO_HERE);
    return finish(pStatus, r);
}

// plCreateType pointing at -1034..-1025 asks to create that patch code into *pDes;
// anything else (NULL too) asks to read one from pSrc.
// -4003 / -1013 without pNi; -4007 / -1018 reading without pSrc or creating without
// pDes; -4002 / -1014 otherwise (no patch-code engine).
extern "C" int64_t PatchCode(const void* pSrc, void** pDes, NIDATA* pNi, int64_t* plCreateType,
                             int64_t* pStatus)
{
    MDBG(kLogExport, "", "", "[%s:%d] %s In\n", VELTRO_HERE);
    MDBG(kLogExport, "", "", "[%s:%d] %s In: pSrc=%p, pDes=%p, pNi=%p, plCreateType=%p\n", VELTRO_HERE, pSrc,
         static_cast<void*>(pDes), static_cast<void*>(pNi), static_cast<void*>(plCreateType));
    ImageResult r{SS_NOTSUPPORT, ERR_NOTSUPPORT};
    const bool create = plCreateType && *plCreateType >= kPatchTypeFirst && *plCreateType <= kPatchTypeLast;
    if (!pNi) {
        MDBG(kLogExport, "", "", "[%s:%d] %s Error!!Bad value: pNi=%p\n", VELTRO_HERE, static_cast<void*>(pNi));
        r = {SS_BITSUNSUPPORTED, ERR_NULLDESCRIPTOR};
    } else if (!create && !pSrc) {
        MDBG(kLogExport, "", "", "[%s:%d] %s Error!!Illegal input buffer: pSrc=%p\n", VELTRO_HERE, pSrc);
        r = {SS_ILLEGALINPUTBUFFER, ERR_ILLEGALINPUTBUFFER};
    } else if (create && !pDes) {
        MDBG(kLogExport, "", "", "[%s:%d] %s Error!!Illegal input buffer: pDes=%p\n", VELTRO_HERE,
             static_cast<void*>(pDes));
        r = {SS_ILLEGALINPUTBUFFER, ERR_ILLEGALINPUTBUFFER};
    }
    MDBG(kLogExport, "", "", "[%s:%d] %s Out: Msg=%d, Status=%d\n", VELTRO_HERE, static_cast<int>(r.msg),
         static_cast<int>(r.status));
    return finish(pStatus, r);
}
