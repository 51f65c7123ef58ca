// MultiStream: from one page an 8-bit gray image and a 1-bit image (colour page, as
// OutImage.OutMode asks) or a 1-bit image (gray page), kept in MultiStreamList for
// GetMultipleImage. The 1-bit output of a colour page may be delivered Group 4 coded.
#include <cstring>

#include "imagelib/blankpage/g4_encoder.h"
#include "imagelib/cleanup/gray_quality.h"
#include "imagelib/colour/gray_document.h"
#include "imagelib/services/export_frame.h"
#include "imagelib/exports/multi_stream_list.h"
#include "veltro/page_output_exports.h"
#include "imagelib/services/allocator.h"
#include "imagelib/services/bw_row_length.h"
#include "imagelib/services/call_scope.h"
#include "imagelib/services/colour_conversion.h"
#include "imagelib/services/logger.h"
#include "imagelib/services/output_step.h"
#include "imagelib/services/tight_page.h"
#include "imagelib/threshold/orvel.h"

namespace {

constexpr uint8_t kBitOutput = 0x01, kGrayOutput = 0x02;

// A node with a zero-filled image; false (nothing added) when memory runs out.
bool AddNode(uint8_t type, int32_t width, int32_t height, int32_t bytesPerLine)
{
    MultiStreamNode node;
    node.Type = type;
    node.Width = width, node.Height = height, node.BytesPerLine = bytesPerLine;
    node.Bytes = uint64_t(bytesPerLine) * uint64_t(height);
    node.Data = static_cast<uint8_t*>(AllocateMemory(nullptr, node.Bytes, kAllocZeroFill));
    if (!node.Data) return false;
    KeepAcrossCalls(node.Data);  // waits in the list for GetMultipleImage
    try {
        MultiStreamList().push_back(node);
    } catch (...) {
        FreeMemory(node.Data);
        throw;
    }
    return true;
}

ImageResult MakeGray(const uint8_t* src, NIDATA& ni)
{
    const NIInImage& in = ni.InImage;
    if (!AddNode(kGrayOutput, int32_t(in.Pixel), int32_t(in.Line), int32_t(in.Pixel)))
        return {SS_LOWMEMORY, ERR_LOWMEMORY};
    uint8_t* gray = MultiStreamList().back().Data;
    const NIGrayOutput& g = ni.OutImage.Gray;
    if (g.Mode == 0) {
        if (GrayDocument(src, gray, &ni, 0, 100, 100, 100) != 0) return {SS_LOWMEMORY, ERR_LOWMEMORY};
        return {SS_SUCCESS, ERR_NONE};
    }
    Color2Gray(gray, src, &ni);
    // Without its work image the photo enhancement hands back the plain gray: not the
    // output asked for.
    if (g.Mode == 1 && PhotoGray(gray, gray, in.Pixel, in.Line) != 0) return {SS_LOWMEMORY, ERR_LOWMEMORY};
    return {SS_SUCCESS, ERR_NONE};
}

// The adaptive binarisation writes its rows only where OutMode asks 1-bit, and a gray
// page's 1-bit output is made whatever OutMode says: the call asks it, so that the output
// is never left as laid, all black.
int64_t Orvel(uint8_t* bw, const uint8_t* src, NIDATA& ni, int64_t* pStatus)
{
    const uint16_t outMode = ni.OutImage.OutMode;
    ni.OutImage.OutMode = uint16_t(outMode | kBitOutput);
    const int64_t result = DoOrvel(bw, src, &ni, ni.InImage.Line, pStatus, 0);
    ni.OutImage.OutMode = outMode;
    return result;
}

// The adaptive binarisation over the gray output: the record describes that image for
// the call and the page again afterwards.
int64_t OrvelOverGray(uint8_t* bw, const uint8_t* gray, NIDATA& ni, int64_t* pStatus)
{
    NIInImage& in = ni.InImage;
    const NIInImage page = in;
    in.BitsPerPixel = 8;
    in.SamplePerPixel = 1;
    in.ScanMode = kModeGray;
    in.BytesPerLine = in.Pixel;
    const int64_t result = Orvel(bw, gray, ni, pStatus);
    in = page;
    return result;
}

int64_t ConvertToBits(uint8_t* bw, const uint8_t* src, const uint8_t* gray, NIDATA& ni, int64_t bytesPerLine,
                      int64_t* pStatus)
{
    const NIInImage& in = ni.InImage;
    const NIBWOutput& b = ni.OutImage.BW;
    const bool fromGray = gray && b.ColorFilter == ni.OutImage.Gray.ColorFilter;
    if (in.BitsPerPixel == 8) {
        if (b.Mode == 0) return Gray2BW(bw, src, in.Line, in.Pixel, bytesPerLine, b.BWThreshold, b.BackgroundColor);
        return Orvel(bw, src, ni, pStatus);
    }
    if (b.Mode == 0) {
        if (fromGray) return Gray2BW(bw, gray, in.Line, in.Pixel, bytesPerLine, b.BWThreshold, b.BackgroundColor);
        return Color2BW(bw, src, in.Line, int64_t(StrideOf(in)), bytesPerLine, b.BWThreshold, b.BackgroundColor,
                        b.ColorFilter);
    }
    if (fromGray) return OrvelOverGray(bw, gray, ni, pStatus);
    return Orvel(bw, src, ni, pStatus);
}

// Replaces the 1-bit output by its Group 4 block; the image size the coder reads is set
// first, since the fixed-threshold conversions do not write it.
int32_t CodeGroup4(MultiStreamNode& node, NIDATA& ni)
{
    ni.OutImage.ImageWidth = uint32_t(node.Width);
    ni.OutImage.ImageHeight = uint32_t(node.Height);
    const uint32_t width = ni.OutImage.ImageWidth, height = ni.OutImage.ImageHeight;
    void* block = node.Data;
    const int32_t result = SaveBWToG4Tiff(node.Data, &width, &height, uint16_t(node.BytesPerLine), ni.InImage.XRes,
                                          ni.InImage.YRes, &ni, &block);
    if (result != 0) return result;
    node.Data = static_cast<uint8_t*>(block);
    KeepAcrossCalls(block);
    const NIBWOutput& b = ni.OutImage.BW;
    node.Bytes = (uint64_t(b.G4SizeHighByte) << 16) | (uint64_t(b.G4SizeMedianByte) << 8) | b.G4SizeLowByte;
    return 0;
}

// The worker, over an empty list: the outputs the page and OutMode ask for. *made counts
// them. After a failure the list holds what was made before it, for the export to drop.
ImageResult RunMultiStream(const uint8_t* src, NIDATA& ni, int64_t* made)
{
    *made = 0;
    const NIInImage& in = ni.InImage;
    NIOutImage& out = ni.OutImage;
    const bool colour = in.BitsPerPixel == 24;
    const uint8_t* gray = nullptr;
    if (colour && (out.OutMode & kGrayOutput)) {
        const ImageResult r = MakeGray(src, ni);
        if (r.msg != SS_SUCCESS) return r;
        gray = MultiStreamList().back().Data;
        ++*made;
    }
    if (colour && !(out.OutMode & kBitOutput)) return {SS_SUCCESS, *made};
    if (out.BW.BytesPerLine == 0 && !StateBWRowBytes(out.BW, in.Pixel / 8))
        return {SS_BITSUNSUPPORTED, ERR_ILLEGALDATA};
    const int32_t bytesPerLine = out.BW.BytesPerLine;
    if (bytesPerLine == 0) return {SS_BITSUNSUPPORTED, ERR_ILLEGALDATA};
    if (!AddNode(kBitOutput, bytesPerLine * 8, int32_t(in.Line), bytesPerLine)) return {SS_LOWMEMORY, ERR_LOWMEMORY};
    MultiStreamNode& node = MultiStreamList().back();
    int64_t status = 0;
    const int64_t converted = ConvertToBits(node.Data, src, gray, ni, bytesPerLine, &status);
    if (converted != 0) return {converted, ERR_PROCESSFAIL};
    if (colour && (out.BW.Compression == 1 || out.BW.Compression == 2)) {
        const int32_t coded = CodeGroup4(node, ni);
        if (coded != 0) return {coded, ERR_PROCESSFAIL};
    }
    ++*made;
    return {SS_SUCCESS, *made};
}

}  // namespace

// pSrc NULL -4007 / -1018; ScanMode 0 or 1 -4003 / -1009; a depth other than 8 or 24
// -4003 / -1008; memory -4001 / -1012; a failed conversion or coding its result with
// -1011. A page that passes these checks replaces whatever waits for GetMultipleImage
// (the outputs of an earlier call, the documents of a flatbed page); on success *pStatus
// is the number of outputs waiting, after a failure none waits. pDes is neither read nor
// written.
extern "C" int64_t MultiStream(const void* pSrc, void** pDes, NIDATA* pNi, void*, int64_t* pStatus)
try {
    ExportFrame frame("MultiStream", "KZMS", pSrc, pDes, pNi, pStatus);
    OutputStep output(frame, contract::MultiStream, pSrc, pDes);
    if (!frame.CheckRecord()) return frame.Finish();
    if (!pSrc) {
        frame.Fail(SS_ILLEGALINPUTBUFFER, ERR_ILLEGALINPUTBUFFER);
        return frame.Finish();
    }
    if (ColorModeOf(pNi->InImage.ScanMode) <= 1) {
        frame.Fail(SS_BITSUNSUPPORTED, ERR_NODATA);
        return frame.Finish();
    }
    if (!frame.CheckBits(pNi->InImage.BitsPerPixel == 8 || pNi->InImage.BitsPerPixel == 24) || !frame.CheckShape() ||
        !output.Accept(0))
        return frame.Finish();
    frame.DumpInput();
    DropMultipleImageOutputs();
    int64_t made = 0;
    frame.Run([&]() -> ImageResult {
        // The converters read rows from the buffer's start: the region goes to them as a page.
        const TightPage page(pSrc, pNi->InImage);
        if (!page.pixels()) return {SS_LOWMEMORY, ERR_LOWMEMORY};
        return RunMultiStream(page.pixels(), *pNi, &made);
    });
    // A failed page leaves nothing to fetch, the outputs made before the failure included.
    if (frame.Result().msg != SS_SUCCESS) FreeMultiStreamList();
    MDBG(kLogExport, "", "", "[%s:%d] %s Out=%d\n", VELTRO_HERE, int(frame.Result().msg));
    return frame.Finish();
} catch (...) {
    return ExportThrew("MultiStream", pStatus);
}
