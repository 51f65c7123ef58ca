// This file crops one whole page of a JPEG crop: a plain copy when nothing but the kind
// stays, the crop and deskew exports (with the lines of the next strip that the
// strip-wise engine asks for), and the content-range crop for pages too long for the
// engine or short of memory.
#include <algorithm>
#include <optional>

#include "imagelib/jpegcrop/crop_jobs.h"

#include "imagelib/services/allocator.h"
#include "imagelib/services/tight_page.h"
#include "veltro/doc_info.h"
#include "imagelib/jpegcrop/content_range_crop.h"
#include "veltro/deskew_crop_exports.h"
#include "imagelib/jpegcrop/crop_output_raster.h"
#include "imagelib/jpegcrop/crop_coded_data.h"
#include "imagelib/jpegcrop/crop_engine_keep.h"
#include "imagelib/jpeg/jpg_interface.h"
#include "imagelib/jpeg/jpg_log.h"

namespace {

constexpr int64_t kEngineLimitInches = 42;
constexpr uint64_t kSpareBehindStream = 4000000;

using Result = ImageResult;

// One whole-page call.
struct WholeCrop {
    NIDATA* ni;
    void* extra;
    int64_t contScan;
    const uint8_t* src;      // a raster from its region start
    uint64_t srcSize;
    RequestStrip request;
    uint8_t** pDes;
    uint64_t* pulDesJFIFSize;
    bool jfifSource, jfifOutput;
    uint8_t quality;
    Layout source;           // of a raster source
};

// The page as a raster after the crop and deskew exports.
struct Page {
    const uint8_t* pixels = nullptr;
    Layout layout{};
    int64_t width = 0, lines = 0;
    uint8_t* decoded = nullptr;  // owned
    void* engine = nullptr;      // owned
    ~Page()
    {
        FreeMemory(decoded);
        FreeMemory(engine);
    }
};

// The content-range crop of the page as it came, without deskew.
Result fallBack(WholeCrop& c, bool lowMemory)
{
    NIDATA* pNi = c.ni;
    const NIInImage& in = pNi->InImage;
    const Layout out = c.jfifOutput ? c.source : outputLayout(pNi, c.source, in.Pixel);
    int64_t w = 0, h = 0, bpl = 0, status = 0;
    uint64_t size = 0;
    jpgDecoderRun();
    const int64_t msg = JPGQVJpegCrop(1, pNi->OutImage.AutoCrop & 1, c.jfifSource, c.src, c.srcSize, c.source.bits,
                                      c.source.code, in.Pixel, in.Line, int64_t(c.source.stride), in.XRes, in.YRes,
                                      c.jfifOutput, c.quality, c.pDes, &size, out.code, &w, &h, &bpl, &status);
    jpgDecoderStop();
    if (msg != SS_SUCCESS) {
        JPG_LOG_ERROR("Error!! Out=%d, Status=%d\n", int32_t(msg), int32_t(status));
        return {msg, status};
    }
    pNi->OutImage.ImageWidth = uint32_t(w);
    pNi->OutImage.ImageHeight = uint32_t(h);
    clearSkewAngle(c.extra);
    if (c.jfifOutput) {
        *c.pulDesJFIFSize = size;
        pNi->OutImage.OutMode = uint16_t(pNi->OutImage.OutMode | kModeJpegFlag);
    } else {
        Result r = runEdgeCleanup(pNi, c.pDes, {out.bits, out.code, uint64_t(bpl)});
        if (r.msg != SS_SUCCESS) return r;
    }
    return {SS_SUCCESS, lowMemory ? ERR_CROPBYCONTENTRANGE : ERR_NONE};
}

// The lines of the next strip offered to the strip-wise engine, at the page's layout: a
// JFIF request is decoded as far as the engine wants it, whatever the page's strips were,
// and raster lines are offered only as far as the request's bytes hold them.
Result offerRequest(const WholeCrop& c, const Page& page, int64_t wanted, uint8_t** decoded, const uint8_t** lines,
                    int64_t* offered)
{
    *offered = 0;
    *lines = nullptr;
    if (wanted < 1 || !c.request.data) return {SS_SUCCESS, ERR_NONE};
    const uint64_t stride = page.layout.stride;
    if (!c.request.jfif) {
        const int64_t held = stride ? int64_t(std::min<uint64_t>(c.request.size / stride, INT64_MAX)) : 0;
        const int64_t given = std::min(c.request.lines, held);
        if (given < 1) return {SS_SUCCESS, ERR_NONE};
        *lines = c.request.data;
        *offered = std::min(given, wanted);
        // The strip-wise crop takes the lines as the side's next rows: the next page keeps
        // one of its own, so that it comes to the crop (and, the feed's last, ends it).
        // The request given, even with none of its lines, tells that the feed goes on.
        if (*offered == given) *offered = given - 1;
        return {SS_SUCCESS, ERR_NONE};
    }
    NIDATA ni{};
    ni.InImage.BitsPerPixel = uint8_t(page.layout.bits);
    Layout layout{};
    int64_t got = 0;
    Result r = decodeStream(ni, c.request.data, c.request.size, (wanted + 15) / 16 * 16, decoded, &layout, &got);
    if (r.msg != SS_SUCCESS) return r;
    // The engine reads the request's lines as the page's: lines of another depth or width
    // are no continuation of it, and none are offered, as without a request.
    if (layout.bits != page.layout.bits || layout.stride != stride) {
        JPG_LOG_JOB("The request's lines (%d bits, %d bytes) are not the page's (%d, %d): none offered.\n",
                    int32_t(layout.bits), int32_t(layout.stride), int32_t(page.layout.bits), int32_t(stride));
        return {SS_SUCCESS, ERR_NONE};
    }
    // No line decoded: none offered, as for a raster request without lines.
    if (got < 1) return {SS_SUCCESS, ERR_NONE};
    *lines = *decoded;
    *offered = got < wanted ? got : wanted;
    if (*offered == got) *offered = got - 1;
    return r;
}

Result runCropEngine(WholeCrop& c, Page& page)
{
    NIDATA* pNi = c.ni;
    NIDATA ni = *pNi;
    // The engine delivers the page in its own layout, as the steps after it read it.
    ni.InImage.ScanMode = ni.OutImage.OutMode = modeOfLayout(page.layout);
    ni.InImage.BitsPerPixel = uint8_t(page.layout.bits);
    ni.InImage.Pixel = uint32_t(page.width);
    ni.InImage.BytesPerLine = uint32_t(page.layout.stride);
    ni.InImage.x = ni.InImage.y = 0;
    const int64_t side = SideOf(pNi->InImage);
    const bool feeder = ni.InImage.ScanType != 0;
    // Lines the previous page of this side already took from the start of this one.
    int64_t skip = c.contScan ? jpgKZRequestLines(side) : 0;
    if (skip > 0 && skip >= page.lines) {
        // The previous page's read took this one whole: the lines still to skip go on.
        jpgKZRequestLines(side) = skip - page.lines;
        pNi->OutImage.ImageWidth = pNi->OutImage.ImageHeight = 0;
        return {SS_SUCCESS, ERR_BLANKPAGE};
    }
    const uint8_t* pixels = page.pixels + uint64_t(skip) * page.layout.stride;
    ni.InImage.Line = uint32_t(page.lines - skip);
    int64_t status = 0, msg;
    if (c.contScan && feeder) {
        // The page's DocInfo reaches the caller with the page: a page that goes on leaves
        // the caller's as it was.
        DocInfo info{};
        if (c.extra) info = *static_cast<const DocInfo*>(c.extra);
        int64_t wanted = 0;
        msg = DeskewCropCont(pixels, nullptr, &ni, c.extra ? &info : nullptr, &status, &wanted);
        uint8_t* decoded = nullptr;
        const uint8_t* requestLines = nullptr;
        int64_t offered = 0;
        if (msg == SS_SUCCESS) {
            Result r = offerRequest(c, page, wanted, &decoded, &requestLines, &offered);
            msg = r.msg, status = r.status;
        }
        if (msg == SS_SUCCESS)
            msg = GetDeskewCropContImage(pixels, &page.engine, &ni, requestLines, &status, offered);
        FreeMemory(decoded);
        if (msg == SS_SUCCESS) jpgKZRequestLines(side) = offered;
        // The strip-wise crop holds a page that goes on into the lines offered: no image
        // yet.
        if (msg == SS_SUCCESS && status == ERR_BLANKPAGE && !page.engine) {
            pNi->OutImage.ImageWidth = pNi->OutImage.ImageHeight = 0;
            return {SS_SUCCESS, ERR_BLANKPAGE};
        }
        if (msg == SS_SUCCESS && c.extra) *static_cast<DocInfo*>(c.extra) = info;
    } else {
        msg = DeskewCrop(pixels, &page.engine, &ni, c.extra, &status);
        if (msg == SS_SUCCESS && c.contScan) jpgKZRequestLines(side) = 0;
    }
    if (msg != SS_SUCCESS) {
        if (msg == SS_LOWMEMORY) JPG_LOG_ERROR("Low memory.\n");
        else JPG_LOG_ERROR("Error!! Out=%d, Status=%d\n", int32_t(msg), int32_t(status));
        return {msg, status};
    }
    pNi->OutImage.ImageWidth = ni.OutImage.ImageWidth;
    pNi->OutImage.ImageHeight = ni.OutImage.ImageHeight;
    if (page.engine) {
        // The engine's image has the page's layout at its own size.
        page.pixels = static_cast<const uint8_t*>(page.engine);
        page.width = ni.OutImage.ImageWidth;
        page.lines = ni.OutImage.ImageHeight;
        page.layout.stride = uint64_t((page.width * page.layout.bits + 7) / 8);
    }
    return {SS_SUCCESS, ERR_NONE};
}

// A JFIF source's header facts into InImage.
Result readSourceHeader(WholeCrop& c)
{
    NIInImage& in = c.ni->InImage;
    CropStreamHeader h;
    Result fail{SS_SUCCESS, ERR_NONE};
    if (c.srcSize > UINT32_MAX || !readCropStreamHeader(c.src, uint32_t(c.srcSize), uint32_t(c.srcSize), &h, &fail))
        return fail.msg != SS_SUCCESS ? fail : Result{SS_BITSUNSUPPORTED, ERR_ILLEGALDATA};
    // The page is sized by the header: its claim is held against the scan's data first.
    CropCodedData scan;
    if (!readCropCodedData(c.src, uint32_t(c.srcSize), h, &scan, &fail)) return fail;
    const int64_t bits = h.bits, width = h.width, height = h.height, xRes = h.xRes, yRes = h.yRes;
    in.BitsPerPixel = uint8_t(bits);
    in.ScanMode = uint8_t(kModeJpegFlag | (bits == 8 ? kModeGray : kModeRGB));
    in.SamplePerPixel = uint8_t(bits / 8);
    in.x = in.y = 0;
    in.Pixel = uint32_t(width);
    in.Line = uint32_t(height);
    in.BytesPerLine = uint32_t(bits * width / 8);
    if (xRes > 0) in.XRes = uint16_t(xRes);
    if (yRes > 0) in.YRes = uint16_t(yRes);
    c.source = {bits, bits == 8 ? kSeqPlain : kSeqRGB, in.BytesPerLine};
    return {SS_SUCCESS, ERR_NONE};
}

Result cropWholePage(WholeCrop& c, int64_t lDoDirectJpegOutput)
{
    // A raster region that starts inside the caller's rows goes to the engines, which
    // copy whole rows from its first pixel, as a tight page of its own.
    std::optional<RowStartPage> region;
    NIDATA* pNi = c.ni;
    if (!pNi) {
        JPG_LOG_ERROR("Error!!Bad value: pNi=%p\n", static_cast<void*>(pNi));
        return {SS_BITSUNSUPPORTED, ERR_NULLDESCRIPTOR};
    }
    if (!c.src || !c.pDes) {
        JPG_LOG_ERROR("Error!!Illegal input buffer: pSrc=%p, pDes=%p\n", static_cast<const void*>(c.src),
                      static_cast<void*>(c.pDes));
        return {SS_ILLEGALINPUTBUFFER, ERR_ILLEGALINPUTBUFFER};
    }
    NIInImage& in = pNi->InImage;
    if (in.CurPages < 2 && c.contScan) {
        jpgKZClearRequestLines();
        jpgKZStartCropEngineJob();
    }
    c.jfifSource = in.ScanMode & kModeJpegFlag;
    if (!c.request.data) c.request.size = 0;
    if ((c.jfifSource && c.srcSize == 0) || (c.request.jfif && c.request.data && c.request.size == 0)) {
        JPG_LOG_ERROR("Error!!Bad value: ulSrcJFIFSize=%u\n", uint32_t(c.srcSize));
        return {SS_BITSUNSUPPORTED, ERR_ILLEGALDATA};
    }
    if (c.jfifSource) {
        Result r = readSourceHeader(c);
        if (r.msg != SS_SUCCESS) return r;
    } else if ((in.ScanMode & 7) == kModeBW ||
               (in.BitsPerPixel != 8 && in.BitsPerPixel != 24 && in.BitsPerPixel != 32)) {
        JPG_LOG_ERROR("Error!!Unsupport: ScanMode=%d\n", in.ScanMode);
        return {SS_NOTSUPPORT, ERR_NOTSUPPORT};
    } else {
        region.emplace(c.src, in);
        if (!region->source()) return {SS_LOWMEMORY, ERR_LOWMEMORY};
        c.src = static_cast<const uint8_t*>(region->source()) + RegionOffsetOf(in);
        c.source = {in.BitsPerPixel, sourceCodeOf(in.BitsPerPixel, in.ScanMode), StrideOf(in)};
    }
    c.jfifOutput = jpegOutputOf(*pNi, in.BitsPerPixel, &c.quality);
    if (c.jfifOutput && !c.pulDesJFIFSize) {
        JPG_LOG_ERROR("Error!!Bad pointer: pulDesJFIFSize=%p\n", static_cast<void*>(c.pulDesJFIFSize));
        return {SS_BITSUNSUPPORTED, ERR_NULLDESCRIPTOR};
    }
    NIOutImage& out = pNi->OutImage;
    const bool crop = out.AutoCrop || out.Rotate;
    Page page;
    page.width = in.Pixel;
    page.lines = in.Line;
    page.pixels = c.src;
    page.layout = c.source;
    out.ImageWidth = in.Pixel;
    out.ImageHeight = in.Line;
    if (!crop && c.jfifOutput == c.jfifSource) {
        if (c.jfifSource && lDoDirectJpegOutput) {
            out.OutMode = uint16_t(out.OutMode | kModeJpegFlag);
            return copyStream(c.src, c.srcSize, kSpareBehindStream, c.pDes, c.pulDesJFIFSize);
        }
        if (!c.jfifSource) {
            const Layout target = outputLayout(pNi, page.layout, page.width);
            Result r = writeRaster(page.pixels, page.layout, page.width, page.lines, c.pDes, target);
            return r.msg != SS_SUCCESS ? r : runEdgeCleanup(pNi, c.pDes, target);
        }
    }
    if (in.YRes == 0 || int64_t(in.Line) / in.YRes >= kEngineLimitInches) return fallBack(c, false);
    if (c.jfifSource) {
        int64_t lines = 0;
        Result r = decodeStream(*pNi, c.src, c.srcSize, 0, &page.decoded, &page.layout, &lines);
        if (r.msg == SS_LOWMEMORY) return fallBack(c, true);
        if (r.msg != SS_SUCCESS) return r;
        page.pixels = page.decoded;
    }
    if (crop) {
        const uint32_t line = in.Line;
        const uint8_t id = out.InternalUse;
        Result r = runCropEngine(c, page);
        in.Line = line;
        out.InternalUse = id;
        if (r.msg == SS_LOWMEMORY) return fallBack(c, true);
        if (r.msg != SS_SUCCESS || r.status == ERR_BLANKPAGE) return r;
    }
    if (c.jfifOutput) {
        uint16_t mode = 0;
        Result r = encodePage(*pNi, page.pixels, page.layout, page.width, page.lines, c.quality, c.pDes,
                              c.pulDesJFIFSize, &mode);
        if (r.msg == SS_SUCCESS) out.OutMode = mode;
        return r;
    }
    return writeRaster(page.pixels, page.layout, page.width, page.lines, c.pDes,
                       outputLayout(pNi, page.layout, page.width));
}

}  // namespace

int64_t jpgKZJpegCrop(int64_t lIsContScan, int64_t lDoDirectJpegOutput, const uint8_t* pSrc, uint64_t ulSrcJFIFSize,
                      const RequestStrip& request, uint8_t** pDes, uint64_t* pulDesJFIFSize, NIDATA* pNi, void* pExtra,
                      int64_t* pStatus)
{
    JPG_LOG_JOB("In: lIsContScan=%d, lDoDirectJpegOutput=%d\n", int32_t(lIsContScan), int32_t(lDoDirectJpegOutput));
    if (pulDesJFIFSize) *pulDesJFIFSize = 0;
    WholeCrop c{pNi, pExtra, lIsContScan, pSrc, ulSrcJFIFSize, request, pDes, pulDesJFIFSize, false, false, 0, {}};
    const uint8_t* given = pDes ? *pDes : nullptr;
    const Result r = cropWholePage(c, lDoDirectJpegOutput);
    dropFailedOutput(pDes, given, r.msg);
    JPG_LOG_JOB("Out: msg=%d, lStatus=%d\n", int32_t(r.msg), int32_t(r.status));
    if (pStatus) *pStatus = r.status;
    return r.msg;
}
