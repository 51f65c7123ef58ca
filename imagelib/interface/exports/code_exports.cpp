// BarcodeDetection and PatchCode: argument checks, then the barcode front end and the
// patch-code creator or reader.
#include "imagelib/cleanup/barcode_detection.h"
#include "imagelib/cleanup/patch_code.h"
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

ImageResult createSheet(void** pDes, NIDATA* pNi, int64_t type)
{
    NIInImage& in = pNi->InImage;
    if (pNi->OutImage.OutMode == 0) pNi->OutImage.OutMode = ColorModeOf(in.ScanMode);
    auto* sheet = static_cast<uint8_t*>(*pDes);
    long bytesPerLine = 0, status = 0;
    const long msg = pcrPatchCodeCreator(long(type), &sheet, &bytesPerLine, in.BitsPerPixel,
                                         ChannelSeqPlain(in.ScanMode), long(in.Pixel), long(in.Line), in.XRes,
                                         in.YRes, &status);
    *pDes = sheet;
    if (in.BitsPerPixel == 1) pNi->OutImage.BW.BytesPerLine = uint16_t(bytesPerLine);
    pNi->OutImage.ImageWidth = in.Pixel;
    pNi->OutImage.ImageHeight = in.Line;
    return {msg, status};
}

ImageResult readSheet(const void* pSrc, const NIDATA* pNi)
{
    const NIInImage& in = pNi->InImage;
    long status = 0;
    const long msg = pcrPatchCodeReader(static_cast<const uint8_t*>(pSrc) + RegionOffsetOf(in), in.BitsPerPixel,
                                        ChannelSeqPlain(in.ScanMode), long(in.Pixel), long(in.Line),
                                        long(StrideOf(in)), in.XRes, in.YRes, &status);
    return {msg, status};
}

}  // namespace

// pDes: address of the caller's result-list pointer; pExtra: the BarcodeParam.
// -4003 / -1013 without pNi or pExtra (-4003 and no status without pStatus);
// -4007 / -1018 without pSrc or pDes; -4003 / -1007 for a search size larger than the page
// (-1 accepted); otherwise the barcode front end's answer (0 with no result while no
// recogniser is installed).
extern "C" int64_t BarcodeDetection(const void* pSrc, void** pDes, NIDATA* pNi, void* pExtra,
                                    int64_t* pStatus)
{
    MDBG(kLogPlain, "", "", "[%s:%d] %s in\n", VELTRO_HERE);
    ImageResult r{SS_SUCCESS, ERR_NONE};
    auto* param = static_cast<BarcodeParam*>(pExtra);
    if (!pStatus || !pNi || !param) {
        r = {SS_BITSUNSUPPORTED, ERR_NULLDESCRIPTOR};
    } else if (!pSrc || !pDes) {
        r = {SS_ILLEGALINPUTBUFFER, ERR_ILLEGALINPUTBUFFER};
    } else if ((param->Pixel != -1 && uint32_t(param->Pixel) > pNi->InImage.Pixel) ||
               (param->Line != -1 && uint32_t(param->Line) > pNi->InImage.Line)) {
        r = {SS_BITSUNSUPPORTED, ERR_ILLEGALDATA};
    } else {
        *pStatus = 0;
        r.msg = DoBarcodeDetection(static_cast<const uint8_t*>(pSrc), pDes, pNi, param, pStatus);
        r.status = *pStatus;
    }
    MDBG(kLogPlain, "", "", "[%s:%d] %s out\n", VELTRO_HERE);
    return finish(pStatus, r);
}

// plCreateType pointing at -1034..-1025 asks to create that patch code into *pDes;
// anything else (NULL too) asks to read one from pSrc.
// -4003 / -1013 without pNi; -4007 / -1018 reading without pSrc or creating without
// pDes; otherwise the creator's or the reader's answer. A read's status is the sheet
// type found, 0 for none or -1024 for a page too small to carry a code.
extern "C" int64_t PatchCode(const void* pSrc, void** pDes, NIDATA* pNi, int64_t* plCreateType,
                             int64_t* pStatus)
{
    MDBG(kLogExport, "", "", "[%s:%d] %s In\n", VELTRO_HERE);
    MDBG(kLogExport, "", "", "[%s:%d] %s In: pSrc=%p, pDes=%p, pNi=%p, plCreateType=%p\n", VELTRO_HERE, pSrc,
         static_cast<void*>(pDes), static_cast<void*>(pNi), static_cast<void*>(plCreateType));
    ImageResult r{SS_SUCCESS, ERR_NONE};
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
    } else {
        pcrAcquire();
        r = create ? createSheet(pDes, pNi, *plCreateType) : readSheet(pSrc, pNi);
        pcrRelease();
    }
    MDBG(kLogExport, "", "", "[%s:%d] %s Out: Msg=%d, Status=%d\n", VELTRO_HERE, static_cast<int>(r.msg),
         static_cast<int>(r.status));
    return finish(pStatus, r);
}
