// BarcodeDetection and PatchCode: argument checks, then the barcode front end and the
// patch-code creator or reader.
#include "imagelib/cleanup/barcode_detection.h"
#include "imagelib/cleanup/patch_code.h"
#include "imagelib/cleanup/barcode_param.h"
#include "imagelib/services/bw_row_length.h"
#include "veltro/code_exports.h"
#include "imagelib/services/export_frame.h"
#include "imagelib/services/logger.h"
#include "imagelib/services/output_step.h"

namespace {

constexpr int64_t kPatchTypeFirst = ERR_PATCHCODE_LAST;   // -1034
constexpr int64_t kPatchTypeLast = ERR_PATCHCODE_FIRST;   // -1025

ImageResult createSheet(OutputStep& output, NIDATA* pNi, int64_t type)
{
    NIInImage& in = pNi->InImage;
    if (pNi->OutImage.OutMode == 0) pNi->OutImage.OutMode = ColorModeOf(in.ScanMode);
    long bytesPerLine = 0, status = 0;
    const long msg = pcrPatchCodeCreator(long(type), output.Bytes(), &bytesPerLine, in.BitsPerPixel,
                                         ChannelSeqPlain(in.ScanMode), long(in.Pixel), long(in.Line), in.XRes,
                                         in.YRes, &status);
    if (in.BitsPerPixel == 1) StateBWRowBytes(pNi->OutImage.BW, uint64_t(bytesPerLine));  // judged by the output step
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
// -4007 / -1018 without pSrc or pDes, or with *pDes neither NULL nor a list the library
// handed out; -4003 / -1007 for a search size larger than the page (-1 accepted);
// otherwise the barcode front end's answer (0 with no result, *pDes as given, while no
// recogniser is installed). An answer comes in a new list; a list given is released
// after success.
extern "C" int64_t BarcodeDetection(const void* pSrc, void** pDes, NIDATA* pNi, void* pExtra,
                                    int64_t* pStatus)
try {
    ExportFrame frame("BarcodeDetection", "", pSrc, pDes, pNi, pStatus,
                      {ExportLines::Entry::kPlainIn, ExportLines::Exit::kPlainOut});
    auto* param = static_cast<BarcodeParam*>(pExtra);
    if (!frame.CheckPointer(pStatus, "pStatus") || !frame.CheckRecord() || !frame.CheckPointer(param, "pExtra") ||
        !frame.CheckBuffers() || !frame.CheckShape())
        return frame.Finish();
    // -1 searches the whole width or height; any other negative value is too large.
    const NIInImage& in = pNi->InImage;
    if (!frame.CheckParameter(param->Pixel == -1 || uint32_t(param->Pixel) <= in.Pixel, ERR_ILLEGALDATA,
                              "pExtra->Pixel", param->Pixel) ||
        !frame.CheckParameter(param->Line == -1 || uint32_t(param->Line) <= in.Line, ERR_ILLEGALDATA,
                              "pExtra->Line", param->Line))
        return frame.Finish();
    OutputStep output(frame, contract::BarcodeDetection, pSrc, pDes);
    if (!output.Accept(0)) return frame.Finish();
    frame.Run([&]() -> ImageResult {
        int64_t status = ERR_NONE;
        const int64_t msg = DoBarcodeDetection(static_cast<const uint8_t*>(pSrc), output.Output(), pNi, param,
                                               &status);
        return {msg, status};
    });
    // No answer (no recogniser installed, or none found): no list, *pDes as given.
    if (!output.Block()) output.Discard();
    return frame.Finish();
} catch (...) {
    return ExportThrew("BarcodeDetection", pStatus);
}

// plCreateType pointing at -1034..-1025 asks to create that patch code into *pDes;
// anything else (NULL too) asks to read one from pSrc. Created, the sheet goes into a new
// block for *pDes NULL; a caller's block must hold Line rows of (Pixel x BitsPerPixel + 7)
// / 8 bytes, and a block of the library smaller than that, or one that holds pSrc's page,
// is refused with -4007 / -1018. A read does not use *pDes.
// -4003 / -1013 without pNi; -4007 / -1018 reading without pSrc or creating without
// pDes; otherwise the creator's or the reader's answer. A read's status is the sheet
// type found, 0 for none or -1024 for a page too small to carry a code.
extern "C" int64_t PatchCode(const void* pSrc, void** pDes, NIDATA* pNi, int64_t* plCreateType,
                             int64_t* pStatus)
try {
    ExportFrame frame("PatchCode", "KZPCR", pSrc, pDes, pNi, pStatus,
                      {ExportLines::Entry::kInThenPointers, ExportLines::Exit::kMsgStatus, "plCreateType",
                       plCreateType});
    if (!frame.CheckRecord()) return frame.Finish();
    frame.DumpInput();
    frame.LogDetail();
    const bool create = plCreateType && *plCreateType >= kPatchTypeFirst && *plCreateType <= kPatchTypeLast;
    if (!create && !pSrc) {
        MDBG(kLogExport, "", "", "[%s:%d] %s Error!!Illegal input buffer: pSrc=%p\n", VELTRO_HERE, pSrc);
        frame.Fail(SS_ILLEGALINPUTBUFFER, ERR_ILLEGALINPUTBUFFER);
        return frame.Finish();
    }
    if (create && !pDes) {
        MDBG(kLogExport, "", "", "[%s:%d] %s Error!!Illegal input buffer: pDes=%p\n", VELTRO_HERE,
             static_cast<void*>(pDes));
        frame.Fail(SS_ILLEGALINPUTBUFFER, ERR_ILLEGALINPUTBUFFER);
        return frame.Finish();
    }
    OutputStep output(frame, create ? contract::PatchCodeCreated : contract::PatchCodeRead, pSrc, pDes);
    if (!frame.CheckShape() || !output.Accept(TightPageOutputBytes(*pNi))) return frame.Finish();
    pcrAcquire();
    frame.Run([&] { return create ? createSheet(output, pNi, *plCreateType) : readSheet(pSrc, pNi); });
    pcrRelease();
    return frame.Finish();
} catch (...) {
    return ExportThrew("PatchCode", pStatus);
}
