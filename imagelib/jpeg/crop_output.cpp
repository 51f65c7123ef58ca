// This file produces the output of a JPEG crop: a whole page (JFIF or raster) through the
// crop and deskew exports to JFIF or raster, and a collected job either as one whole
// page or block by block. The content-range crop that the image library falls back to
// for very long pages is not part of this file; such pages are refused as not supported.
#include "imagelib/jpeg/crop_jobs.h"

#include "imagelib/interface/services/allocator.h"
#include "imagelib/interface/services/result_codes.h"
#include "imagelib/jpeg/crop_engine_calls.h"
#include "imagelib/jpeg/jpeg_exports.h"
#include "imagelib/jpeg/jpg_interface.h"
#include "imagelib/jpeg/jpg_log.h"
#include "imagelib/jpeg/jpg_memory.h"

#include <cstring>

namespace {

// A page's height in whole inches must stay below this. The division drops the remainder, so at
// 300 dpi a page of 12599 lines counts as 41 and passes, while 12600 lines count as 42 and are
// refused.
constexpr int64_t kEngineLimitInches = 42;
// Bytes added behind a copied stream when copyStream allocates the block itself; a block passed in
// by the caller gets no such room from here.
constexpr uint64_t kSpareBehindStream = 4000000;
constexpr uint64_t kSpareBehindBlock = 4001024;

using Result = ImageResult;

// Splits a result into the two channels of the exports: the message is returned and the status
// goes through the pointer, which may be null.
int64_t answer(Result r, int64_t* pStatus)
{
    if (pStatus) *pStatus = r.status;
    return r.msg;
}

// A raster's layout: bits per pixel, channel-sequence code and line stride.
struct Layout {
    int64_t bits;
    int code;
    uint64_t stride;
};

// Byte positions of red, green and blue within a pixel by channel-sequence code.
void channelPositions(int code, int pos[3])
{
    // Codes 3 and 4 store blue first, and code 5 has a pad byte in front, so its colours start at
    // byte 1. A code outside 0 to 5 is read as row 1, red first.
    static const int kPos[6][3] = {{0, 1, 2}, {0, 1, 2}, {0, 1, 2}, {2, 1, 0}, {2, 1, 0}, {1, 2, 3}};
    const int* p = kPos[code >= 0 && code <= 5 ? code : 1];
    pos[0] = p[0], pos[1] = p[1], pos[2] = p[2];
}

// Copies width x lines pixels between layouts; walks backwards so that a widening
// conversion may run in place.
void convertRaster(const uint8_t* src, const Layout& from, uint8_t* dst, const Layout& to, int64_t width,
                   int64_t lines)
{
    if (from.bits == to.bits && from.code == to.code) {
        // Bytes of a line that carry pixels, rounded up: 5 pixels of 24 bits give 15. Copying this
        // count rather than the stride leaves the destination's line padding untouched and lets
        // the two strides differ.
        const uint64_t n = uint64_t((width * from.bits + 7) / 8);
        if (src == dst && from.stride == to.stride) return;
        for (int64_t y = 0; y < lines; ++y) std::memmove(dst + y * to.stride, src + y * from.stride, size_t(n));
        return;
    }
    int ps[3], pd[3];
    channelPositions(from.code, ps);
    channelPositions(to.code, pd);
    const int64_t bs = from.bits / 8, bd = to.bits / 8;
    // In place from 24 to 32 bits, pixel 1 is written to bytes 4 to 7 while pixel 0 still waits
    // unread in bytes 0 to 2. Walking forwards would overwrite pixels before they are read. The
    // order does not serve an in-place conversion to fewer bits.
    for (int64_t y = lines - 1; y >= 0; --y) {
        const uint8_t* s = src + y * from.stride;
        uint8_t* d = dst + y * to.stride;
        for (int64_t x = width - 1; x >= 0; --x) {
            // All three colours are fetched before the first write, because in place a pixel's old
            // and new bytes can overlap.
            uint8_t rgb[3] = {s[x * bs + ps[0]], s[x * bs + ps[1]], s[x * bs + ps[2]]};
            // The fourth byte of a 32-bit pixel is set to zero: byte 0 for code 5, byte 3 for the
            // other codes.
            if (bd == 4) d[x * 4 + (to.code == 5 ? 0 : 3)] = 0;
            for (int c = 0; c < 3; ++c) d[x * bd + pd[c]] = rgb[c];
        }
    }
}

// Output raster format by OutMode (gray input: gray output).
Layout outputLayout(NIDATA* pNi, const Layout& source, int64_t width)
{
    // Besides returning the layout, this settles OutMode in the caller's record, which
    // runEdgeCleanup reads later as the raster's mode. It therefore has to run before the cleanup.
    Layout out = source;
    if (source.bits == 8) {
        // The low seven bits hold the colour mode and are replaced; the higher bits of OutMode are
        // kept.
        pNi->OutImage.OutMode = uint16_t((pNi->OutImage.OutMode & ~0x7F) | kModeGray);
        out.code = kSeqPlain;
    } else {
        switch (pNi->OutImage.OutMode & 0x7F) {
        case kModeRGBPad: out.bits = 32, out.code = kSeqRGBPad; break;
        case kModePadRGB: out.bits = 32, out.code = kSeqPadRGB; break;
        case kModeRGB: out.bits = 24, out.code = kSeqRGB; break;
        default: pNi->OutImage.OutMode = uint16_t((pNi->OutImage.OutMode & ~0x7F) | kModeRGB);
        }
    }
    // Output lines are packed without padding: 101 pixels of 24 bits take 303 bytes.
    out.stride = uint64_t((width * out.bits + 7) / 8);
    return out;
}

// The depth picks the gray or the colour settings, so it must be known before this is asked.
// Compression 2 means JPEG output. The quality is written even when the answer is false.
bool jpegOutputOf(const NIDATA& ni, int64_t bits, uint8_t* quality)
{
    const NIOutImage& o = ni.OutImage;
    const bool gray = bits == 8;
    *quality = gray ? o.Gray.JPEGQuality : o.Color.JPEGQuality;
    return (gray ? o.Gray.Compression : o.Color.Compression) == 2;
}

void clearSkewAngle(void* pExtra)
{
    if (pExtra) static_cast<DocInfo*>(pExtra)->SkewedAngle = 0;
}

// Decodes a whole JFIF page into a new buffer with a private record and job.
Result decodePage(const NIDATA& caller, const uint8_t* src, uint64_t size, uint8_t** raster, Layout* layout)
{
    // The decoder writes the stream's facts into the record it gets. The copy keeps them from the
    // caller's record, and the layout is read from it below.
    NIDATA ni = caller;
    // The depth in the caller's record must already come from the stream's header, as
    // cropWholePage arranges before it calls this.
    ni.OutImage.OutMode = uint16_t(caller.InImage.BitsPerPixel == 8 ? kModeGray : kModeRGB);
    // Position 0 and line count 0 ask the decoder for the whole page from its first line.
    ni.OutImage.Jpeg.JPEGDecodePosY = ni.OutImage.Jpeg.JPEGDecodeLines = 0;
    ni.OutImage.InternalUse = 0;
    // A null block leaves the allocation to the decoder. On success the buffer passes to the
    // caller, where Page frees it.
    void* out = nullptr;
    uint64_t length = size;
    int64_t status = 0;
    int64_t msg = JpegDecoder(src, &out, &ni, &length, &status);
    int64_t resetStatus = 0;
    // Null source and destination make this the decoder's reset call. It runs after success and
    // failure alike, on the same copy because that holds the job id, and with its own status so
    // that the decoding status survives.
    JpegDecoder(nullptr, nullptr, &ni, nullptr, &resetStatus);
    // A success message with a status other than ERR_NONE also counts as failure, so a page the
    // decoder hands out with a reservation is dropped and reported as SS_ILLEGALDATA.
    if (msg != SS_SUCCESS || status != ERR_NONE) {
        FreeMemory(out);
        if (msg == SS_LOWMEMORY) JPG_LOG_ERROR("Low memory.\n");
        return {msg != SS_SUCCESS ? msg : SS_ILLEGALDATA, status};
    }
    *raster = static_cast<uint8_t*>(out);
    *layout = {ni.InImage.BitsPerPixel, ni.InImage.BitsPerPixel == 8 ? kSeqPlain : kSeqRGB, ni.InImage.BytesPerLine};
    return {SS_SUCCESS, ERR_NONE};
}

// The colour mode of a raster of this layout.
uint8_t modeOfLayout(const Layout& l)
{
    // Depth decides gray before the channel code is looked at; a colour code that is neither of
    // the two padded ones gives kModeRGB.
    if (l.bits == 8) return kModeGray;
    return l.code == kSeqRGBPad ? kModeRGBPad : l.code == kSeqPadRGB ? kModePadRGB : kModeRGB;
}

// Encodes a raster into *pDes with a private record describing it.
Result encodePage(const NIDATA& caller, const uint8_t* raster, const Layout& l, int64_t width, int64_t lines,
                  uint8_t quality, uint8_t** pDes, uint64_t* size, uint16_t* outMode)
{
    // The record describes the raster at hand, which may be decoded or cropped and so differ from
    // the source page in size, depth and stride.
    NIDATA ni = caller;
    NIInImage& in = ni.InImage;
    in.ScanMode = modeOfLayout(l);
    if (l.bits == 8) {
        ni.OutImage.OutMode = kModeGray, in.SamplePerPixel = 1;
    } else {
        ni.OutImage.OutMode = kModeRGB;
        in.SamplePerPixel = uint8_t(l.bits / 8);
    }
    in.BitsPerPixel = uint8_t(l.bits);
    // The raster pointer already stands on the first pixel. JpegEncoder adds the region's offset
    // to it, so a position left over from the caller would shift the image a second time.
    in.x = in.y = 0;
    in.Pixel = uint32_t(width);
    in.Line = uint32_t(lines);
    in.BytesPerLine = uint32_t(l.stride);
    ni.OutImage.InternalUse = 0;
    // JpegEncoder refuses a raster whose depth has a compression other than 2. Setting both spares
    // a choice by depth here, and the same holds for the quality.
    ni.OutImage.Gray.Compression = ni.OutImage.Color.Compression = 2;
    ni.OutImage.Gray.JPEGQuality = ni.OutImage.Color.JPEGQuality = quality;
    int64_t status = 0;
    int64_t msg = JpegEncoder(raster, reinterpret_cast<void**>(pDes), &ni, size, &status);
    *outMode = ni.OutImage.OutMode;
    return {msg, status};
}

// The page of a whole-page call as a raster after the crop and deskew exports.
struct Page {
    // A borrowed view of the current pixels: the caller's source, the decoded buffer or the
    // engine's image, whichever step came last. It is not freed through this pointer.
    const uint8_t* pixels = nullptr;
    Layout layout{};
    int64_t width = 0, lines = 0;
    uint8_t* decoded = nullptr;  // owned
    void* engine = nullptr;      // owned
    // Runs on every return from cropWholePage, so output must be finished by then. Pass a Page by
    // reference, since a copy would free the same buffers twice.
    ~Page()
    {
        FreeMemory(decoded);
        FreeMemory(engine);
    }
};

// Runs the crop and deskew on the page's current view and moves the view to the engine's image
// when there is one. The decoded buffer stays owned by the page until the end.
Result runCropEngine(int64_t lIsContScan, NIDATA* pNi, void* pExtra, Page& page)
{
    NIDATA ni = *pNi;
    // The engine delivers the page in its own layout, as the steps after it read it.
    ni.InImage.ScanMode = ni.OutImage.OutMode = modeOfLayout(page.layout);
    ni.InImage.BitsPerPixel = uint8_t(page.layout.bits);
    ni.InImage.Pixel = uint32_t(page.width);
    ni.InImage.Line = uint32_t(page.lines);
    ni.InImage.BytesPerLine = uint32_t(page.layout.stride);
    // The view already starts at the wanted region, so the position is cleared to keep the offset
    // from being applied twice.
    ni.InImage.x = ni.InImage.y = 0;
    int64_t status = 0, msg;
    if (lIsContScan && ni.InImage.ScanType != 0) {
        int64_t request = 0;
        // This route takes two calls: the first gets no output block, the second fetches the
        // image. Both use the same record, so what the first leaves in it reaches the second.
        msg = DeskewCropCont(page.pixels, nullptr, &ni, pExtra, &status, &request);
        if (msg == SS_SUCCESS) msg = GetDeskewCropContImage(page.pixels, &page.engine, &ni, nullptr, &status, 0);
    } else {
        msg = DeskewCrop(page.pixels, &page.engine, &ni, pExtra, &status);
    }
    if (msg != SS_SUCCESS) {
        JPG_LOG_ERROR("Error!! Out=%d, Status=%d\n", int32_t(msg), int32_t(status));
        return {msg, status};
    }
    // Of the private record only the output size goes back to the caller, and only after success.
    pNi->OutImage.ImageWidth = ni.OutImage.ImageWidth;
    pNi->OutImage.ImageHeight = ni.OutImage.ImageHeight;
    // Without an engine image the view keeps its former pixels, size and stride.
    if (page.engine) {
        // The engine's image has the page's layout at its own size.
        page.pixels = static_cast<const uint8_t*>(page.engine);
        page.width = ni.OutImage.ImageWidth;
        page.lines = ni.OutImage.ImageHeight;
        // The engine's lines are read as packed: 1001 pixels of 24 bits give 3003 bytes. The
        // stride of the page before the crop would slant the image.
        page.layout.stride = uint64_t((page.width * page.layout.bits + 7) / 8);
    }
    return {SS_SUCCESS, ERR_NONE};
}

// Works on the finished output raster, with *pDes as both source and destination. The output size
// and OutMode must be settled first, since they become the input description here.
Result runEdgeCleanup(NIDATA* pNi, uint8_t** pDes, const Layout& out)
{
    if (!pNi->OutImage.EdgeCleanup) return {SS_SUCCESS, ERR_NONE};
    JPG_LOG_JOB("Call EdgeCleanup().\n");
    NIDATA ni = *pNi;
    // The raster now has the output layout, so the output mode without its higher bits serves as
    // the scan mode.
    ni.InImage.ScanMode = uint8_t(pNi->OutImage.OutMode & 0x7F);
    ni.InImage.BitsPerPixel = uint8_t(out.bits);
    ni.InImage.SamplePerPixel = uint8_t(out.bits / 8);
    // The size comes from OutImage because a crop may have made the page differ from InImage.
    ni.InImage.Pixel = pNi->OutImage.ImageWidth;
    ni.InImage.Line = pNi->OutImage.ImageHeight;
    ni.InImage.BytesPerLine = uint32_t(out.stride);
    ni.InImage.x = ni.InImage.y = 0;
    int64_t status = 0;
    int64_t msg = EdgeCleanup(*pDes, reinterpret_cast<void**>(pDes), &ni, nullptr, &status);
    if (msg != SS_SUCCESS) {
        JPG_LOG_ERROR("Error!! Out=%d, Status=%d\n", int32_t(msg), int32_t(status));
        return {msg, status};
    }
    pNi->OutImage.ImageWidth = ni.OutImage.ImageWidth;
    pNi->OutImage.ImageHeight = ni.OutImage.ImageHeight;
    return {SS_SUCCESS, ERR_NONE};
}

// Raster output into *pDes (allocated when NULL).
Result writeRaster(const uint8_t* src, const Layout& from, int64_t width, int64_t lines, uint8_t** pDes,
                   const Layout& to)
{
    // An own block gets one line more than the image: 100 lines of 303 bytes reserve 30603. A
    // block passed in must already have room for the lines at the target stride.
    if (!*pDes) {
        *pDes = static_cast<uint8_t*>(jpgAllocateRetryExt(uint64_t(lines + 1) * to.stride));
        if (!*pDes) {
            JPG_LOG_ERROR("Low memory!! Size=%u\n", uint32_t(uint64_t(lines + 1) * to.stride));
            return {SS_LOWMEMORY, ERR_LOWMEMORY};
        }
    }
    convertRaster(src, from, *pDes, to, width, lines);
    return {SS_SUCCESS, ERR_NONE};
}

// Hands a stream on byte for byte. The reported size is the stream's length without the spare
// bytes, and source and destination must not overlap.
Result copyStream(const uint8_t* src, uint64_t size, uint64_t spare, uint8_t** pDes, uint64_t* pulDesJFIFSize)
{
    if (!*pDes) {
        *pDes = static_cast<uint8_t*>(jpgAllocateRetryExt(size + spare));
        if (!*pDes) {
            JPG_LOG_ERROR("Low memory. Size=%u\n", uint32_t(size + spare));
            return {SS_LOWMEMORY, ERR_LOWMEMORY};
        }
    }
    std::memcpy(*pDes, src, size_t(size));
    *pulDesJFIFSize = size;
    return {SS_SUCCESS, ERR_NONE};
}

// Checks come first, then the source is described, and each later step works on the Page view:
// decode, crop, then encode or write the raster. The record is updated along the way, so a failure
// can leave it partly changed; cropJobStrip passes a copy for that reason.
Result cropWholePage(int64_t lIsContScan, int64_t lDoDirectJpegOutput, const uint8_t* pSrc, uint64_t ulSrcJFIFSize,
                     const uint8_t* pSrcRequest, uint64_t ulSrcRequestJFIFSize, uint8_t** pDes,
                     uint64_t* pulDesJFIFSize, NIDATA* pNi, void* pExtra)
{
    if (!pNi) {
        JPG_LOG_ERROR("Error!!Bad value: pNi=%p\n", static_cast<void*>(pNi));
        return {SS_BITSUNSUPPORTED, ERR_NULLDESCRIPTOR};
    }
    if (pNi->OutImage.InternalUse > kKZMaxJobId) {
        JPG_LOG_ERROR("Error!!Illegal image Id: byId=%d\n", pNi->OutImage.InternalUse);
        return {SS_UNKNOWNFAIL, ERR_UNKNOWNFAIL};
    }
    if (!pSrc || !pDes) {
        JPG_LOG_ERROR("Error!!Illegal input buffer: pSrc=%p, pDes=%p\n", static_cast<const void*>(pSrc),
                      static_cast<void*>(pDes));
        return {SS_ILLEGALINPUTBUFFER, ERR_ILLEGALINPUTBUFFER};
    }
    NIInImage& in = pNi->InImage;
    const bool jfifSource = in.ScanMode & kModeJpegFlag;
    if (jfifSource) {
        if (ulSrcJFIFSize == 0 || (pSrcRequest && ulSrcRequestJFIFSize == 0)) {
            JPG_LOG_ERROR("Error!!Bad value: ulSrcJFIFSize=%u\n", uint32_t(ulSrcJFIFSize));
            return {SS_BITSUNSUPPORTED, ERR_ILLEGALDATA};
        }
        int64_t bits = 0, width = 0, height = 0, xRes = 0, yRes = 0, status = 0;
        // For a JFIF source the header overrules what the record says about size and depth; every
        // later choice builds on these values.
        int64_t msg = jpgGetJFIFImageInfo(pSrc, ulSrcJFIFSize, &bits, &width, &height, &xRes, &yRes, nullptr, nullptr,
                                          nullptr, nullptr, nullptr, &status);
        if (msg != SS_SUCCESS) {
            JPG_LOG_ERROR("Error!! Out=%d, Status=%d\n", int32_t(msg), int32_t(status));
            return {msg, status};
        }
        in.BitsPerPixel = uint8_t(bits);
        in.ScanMode = uint8_t(kModeJpegFlag | (bits == 8 ? kModeGray : kModeRGB));
        in.SamplePerPixel = uint8_t(bits / 8);
        in.x = in.y = 0;
        in.Pixel = uint32_t(width);
        in.Line = uint32_t(height);
        in.BytesPerLine = uint32_t(bits * width / 8);
        // A resolution missing from the stream keeps the record's value, which the length limit
        // below depends on.
        if (xRes > 0) in.XRes = uint16_t(xRes);
        if (yRes > 0) in.YRes = uint16_t(yRes);
    } else if ((in.ScanMode & 7) == kModeBW ||
               (in.BitsPerPixel != 8 && in.BitsPerPixel != 24 && in.BitsPerPixel != 32)) {
        JPG_LOG_ERROR("Error!!Unsupport: ScanMode=%d\n", in.ScanMode);
        return {SS_NOTSUPPORT, ERR_NOTSUPPORT};
    }
    uint8_t quality = 0;
    // Asked after the header was read, because the true depth decides between gray and colour
    // settings.
    const bool jfifOutput = jpegOutputOf(*pNi, in.BitsPerPixel, &quality);
    if (jfifOutput && !pulDesJFIFSize) {
        JPG_LOG_ERROR("Error!!Bad pointer: pulDesJFIFSize=%p\n", static_cast<void*>(pulDesJFIFSize));
        return {SS_BITSUNSUPPORTED, ERR_NULLDESCRIPTOR};
    }
    NIOutImage& out = pNi->OutImage;
    const bool crop = out.AutoCrop || out.Rotate;
    Page page;
    page.width = in.Pixel;
    page.lines = in.Line;
    if (!jfifSource) {
        // A raster source is used where it lies: the view starts at the region inside the caller's
        // page and steps by that page's full stride.
        page.pixels = pSrc + RegionOffsetOf(in);
        page.layout = {in.BitsPerPixel, in.BitsPerPixel == 8 ? kSeqPlain : ChannelSeqColor(in.ScanMode), StrideOf(in)};
    }

    // An uncropped JFIF page that may go out directly is copied without decoding. As this comes
    // before the length limit, long pages pass here too.
    if (!crop && jfifOutput && jfifSource && lDoDirectJpegOutput) {
        out.ImageWidth = in.Pixel;
        out.ImageHeight = in.Line;
        out.OutMode = uint16_t(out.OutMode | kModeJpegFlag);
        return copyStream(pSrc, ulSrcJFIFSize, kSpareBehindStream, pDes, pulDesJFIFSize);
    }
    // False only for an uncropped raster that stays a raster. That case needs neither decoder,
    // encoder nor engine, so it is free of the length limit.
    if (crop || jfifSource != jfifOutput || jfifSource) {
        // A resolution of 0 gives no height in inches and would divide by zero, so it is tested
        // first and refused.
        if (in.YRes == 0 || int64_t(in.Line) / in.YRes >= kEngineLimitInches) {
            JPG_LOG_JOB("Don't support cropping of a page of %d lines.\n", int32_t(in.Line));
            return {SS_NOTSUPPORT, ERR_NOTSUPPORT};
        }
        if (jfifSource) {
            Result r = decodePage(*pNi, pSrc, ulSrcJFIFSize, &page.decoded, &page.layout);
            if (r.msg != SS_SUCCESS) return r;
            page.pixels = page.decoded;
        }
    }
    // The uncropped size is the default; the engine replaces it when a crop runs.
    out.ImageWidth = uint32_t(page.width);
    out.ImageHeight = uint32_t(page.lines);
    if (crop) {
        Result r = runCropEngine(lIsContScan, pNi, pExtra, page);
        if (r.msg != SS_SUCCESS) return r;
    }
    if (jfifOutput) {
        uint16_t mode = 0;
        Result r = encodePage(*pNi, page.pixels, page.layout, page.width, page.lines, quality, pDes, pulDesJFIFSize, &mode);
        if (r.msg != SS_SUCCESS) return r;
        out.OutMode = mode;
        return {SS_SUCCESS, ERR_NONE};
    }
    // The target is worked out after the crop because its stride follows the final width.
    const Layout target = outputLayout(pNi, page.layout, page.width);
    Result r = writeRaster(page.pixels, page.layout, page.width, page.lines, pDes, target);
    if (r.msg != SS_SUCCESS) return r;
    return runEdgeCleanup(pNi, pDes, target);
}

// The job's geometry into the caller's record.
void describeJob(NIDATA* pNi, const JPGCrop& job)
{
    // ScanMode is left alone here, so a caller that needs it must set it separately. Depth is per
    // channel: 8 bits in 3 channels give 24 bits per pixel.
    NIInImage& in = pNi->InImage;
    in.x = in.y = 0;
    in.BitsPerPixel = uint8_t(job.nDepth * job.nChannels);
    in.SamplePerPixel = uint8_t(job.nChannels);
    in.Pixel = uint32_t(job.nImageWidth);
    in.Line = uint32_t(job.nImageHeight);
    in.BytesPerLine = uint32_t(job.nImageWidthStep);
    in.XRes = uint16_t(job.nResolutionX);
    in.YRes = uint16_t(job.nResolutionY);
}

uint8_t jobScanMode(const JPGCrop& job)
{
    uint8_t mode = job.nChannels == 1              ? kModeGray
                   : job.nChannelSeq == kSeqRGBPad ? kModeRGBPad
                   : job.nChannelSeq == kSeqPadRGB ? kModePadRGB
                                                   : kModeRGB;
    // The JPEG flag makes cropWholePage read the block as a stream; without it the block is taken
    // as raster lines.
    return uint8_t(mode | (job.bIsJpeg ? kModeJpegFlag : 0));
}

// Step 4 of the job output: the block that holds the next line, as it is.
Result handOutBlock(JPGCrop& job, uint8_t** pDes, uint64_t* pulDesJFIFSize, int64_t* plLines, NIDATA* pNi)
{
    // The first block sets the job's range to the whole image, with right and bottom inclusive: a
    // width of 2480 gives a right edge of 2479. Later calls rely on this range to find the end.
    if (job.nNowPosOfImage == 0) {
        job.nRangeTop = job.nRangeLeft = 0;
        job.nRangeRight = job.nImageWidth - 1;
        job.nRangeBottom = job.nImageHeight - 1;
        job.nRangeWidth = job.nImageWidth;
        job.nRangeHeight = job.nImageHeight;
        job.nRangeBytesPerLine = job.nImageWidthStep;
    }
    // With blocks of 100, 100 and 50 lines, position 200 skips two blocks and stops at the third
    // with top at 200. Position 150 stops at the second with top at 100, and that mismatch is
    // refused, as is a position behind the last block.
    int32_t top = 0;
    JpgImage* block = job.pFirst;
    while (block && top + block->nLines <= job.nNowPosOfImage) top += block->nLines, block = block->pNext;
    if (!block || top != job.nNowPosOfImage) {
        JPG_LOG_ERROR("Error!! Out=%d, Status=%d\n", int32_t(SS_BITSUNSUPPORTED), int32_t(ERR_ILLEGALDATA));
        return {SS_BITSUNSUPPORTED, ERR_ILLEGALDATA};
    }
    Result r{SS_SUCCESS, ERR_NONE};
    if (job.bIsJpeg) {
        r = copyStream(block->pMemory, uint64_t(block->nImageSize), kSpareBehindBlock, pDes, pulDesJFIFSize);
        pNi->OutImage.OutMode = uint16_t(pNi->OutImage.OutMode | kModeJpegFlag);
    } else {
        const Layout from{job.nDepth * job.nChannels, job.nChannelSeq, uint64_t(job.nImageWidthStep)};
        const Layout to = outputLayout(pNi, from, job.nImageWidth);
        r = writeRaster(block->pMemory, from, job.nImageWidth, block->nLines, pDes, to);
    }
    if (r.msg != SS_SUCCESS) return r;
    *plLines = block->nLines;
    // The position moves only after the block was delivered, so a failed call leaves the job at
    // the same block.
    job.nNowPosOfImage += block->nLines;
    // Success with ERR_MORESTRIPS asks the caller to come again: of 250 lines, 200 are out and 50
    // remain.
    if (job.nNowPosOfImage < job.nRangeHeight) return {SS_SUCCESS, ERR_MORESTRIPS};
    // Keeps the position at the range's height even if the blocks together hold more lines.
    job.nNowPosOfImage = job.nRangeHeight;
    return {SS_SUCCESS, ERR_NONE};
}

// Tries a job held in one block as a whole page first; otherwise, or when that fails, it delivers
// one stored block per call without cropping or re-encoding it.
Result cropJobStrip(int64_t lIsContScan, const uint8_t* pSrcRequest, uint64_t ulSrcRequestJFIFSize,
                    uint8_t** pDes, uint64_t* pulDesJFIFSize, int64_t* plDesStripHeight, NIDATA* pNi, void* pExtra)
{
    if (!pNi) return {SS_BITSUNSUPPORTED, ERR_NULLDESCRIPTOR};
    if (pNi->OutImage.InternalUse > kKZMaxJobId) return {SS_UNKNOWNFAIL, ERR_UNKNOWNFAIL};
    const uint8_t scanType = pNi->InImage.ScanType;
    if ((scanType < 1 || scanType > 3) && (pNi->OutImage.AutoCrop & 0x80)) {
        JPG_LOG_ERROR("Error!!Wrong parameters. Not support multiple FB cropping.\n");
        return {SS_NOTSUPPORT, ERR_ILLEGALDATA};
    }
    // The id was checked against the highest job id above, and that must stay ahead of this
    // lookup.
    JPGCrop& job = *jpgKZJobOf(pNi->OutImage.InternalUse);
    if (!plDesStripHeight || !pDes) {
        JPG_LOG_ERROR("Error!!Illegal input buffer: nImageStripNum=%d, pDes=%p\n", job.nImageStripNum,
                      static_cast<void*>(pDes));
        return {SS_ILLEGALINPUTBUFFER, ERR_ILLEGALINPUTBUFFER};
    }
    *plDesStripHeight = 0;
    // The whole-page route needs exactly one block, nothing handed out yet, and a known resolution
    // with a height below the limit. The resolution is tested before it divides.
    if (job.pFirst && !job.pFirst->pNext && job.nNowPosOfImage == 0 && job.nResolutionY > 0 &&
        job.nImageHeight / job.nResolutionY < kEngineLimitInches) {
        // The attempt runs on a copy, so that after a failure the block route starts from the
        // caller's own settings.
        NIDATA ni = *pNi;
        describeJob(&ni, job);
        ni.InImage.ScanMode = jobScanMode(job);
        Result r = cropWholePage(lIsContScan, job.bDirectJpegOut, job.pFirst->pMemory, uint64_t(job.pFirst->nImageSize),
                                 pSrcRequest, ulSrcRequestJFIFSize, pDes, pulDesJFIFSize, &ni, pExtra);
        if (r.msg == SS_SUCCESS) {
            describeJob(pNi, job);
            // Taken from the copy because cropWholePage may have rewritten the mode from the
            // stream's header, and describeJob does not set it.
            pNi->InImage.ScanMode = uint8_t(ni.InImage.ScanMode);
            pNi->OutImage.OutMode = ni.OutImage.OutMode;
            pNi->OutImage.ImageWidth = ni.OutImage.ImageWidth;
            pNi->OutImage.ImageHeight = ni.OutImage.ImageHeight;
            *plDesStripHeight = ni.OutImage.ImageHeight;
            return r;
        }
        JPG_LOG_JOB("Don't support long page cropping on single strip.\n");
    }
    describeJob(pNi, job);
    const int64_t bits = int64_t(job.nDepth) * job.nChannels;
    uint8_t quality = 0;
    const bool jfifOutput = jpegOutputOf(*pNi, bits, &quality);
    if (jfifOutput && !pulDesJFIFSize) {
        JPG_LOG_ERROR("Error!!Bad value: pulDesJFIFSize=%p\n", static_cast<void*>(pulDesJFIFSize));
        return {SS_BITSUNSUPPORTED, ERR_NULLDESCRIPTOR};
    }
    // Blocks go out in the kind they are stored in: a JPEG job asked for a raster is refused, as
    // is a raster job asked for JPEG. A JPEG job must also allow direct output.
    if (jfifOutput != bool(job.bIsJpeg) || (pNi->OutImage.AutoCrop & 1) || (job.bIsJpeg && !job.bDirectJpegOut)) {
        JPG_LOG_JOB("Don't support cropping or re-encoding block by block.\n");
        return {SS_NOTSUPPORT, ERR_NOTSUPPORT};
    }
    int64_t lines = 0;
    Result r = handOutBlock(job, pDes, pulDesJFIFSize, &lines, pNi);
    if (r.msg != SS_SUCCESS) return r;
    *plDesStripHeight = lines;
    // These sizes describe the whole range, while the strip height tells the lines of this block:
    // a page of 2000 lines in blocks of 500 reports 2000 here and 500 there.
    pNi->OutImage.ImageWidth = uint32_t(job.nRangeWidth);
    pNi->OutImage.ImageHeight = uint32_t(job.nRangeHeight);
    // The block was not deskewed, so an angle left in the caller's record would not belong to it.
    clearSkewAngle(pExtra);
    // The cleanup needs the complete page, so it runs only when this one block holds every line of
    // the range.
    if (!jfifOutput && lines == job.nRangeHeight) {
        const Layout to = outputLayout(pNi, {bits, job.nChannelSeq, uint64_t(job.nImageWidthStep)}, job.nImageWidth);
        Result e = runEdgeCleanup(pNi, pDes, to);
        if (e.msg != SS_SUCCESS) return e;
    }
    // Returns the block's own result, which carries ERR_MORESTRIPS while lines remain.
    return r;
}

}  // namespace

int64_t jpgKZJpegCrop(int64_t lIsContScan, int64_t lDoDirectJpegOutput, const uint8_t* pSrc, uint64_t ulSrcJFIFSize,
                      const uint8_t* pSrcRequest, uint64_t ulSrcRequestJFIFSize, int64_t,
                      uint8_t** pDes, uint64_t* pulDesJFIFSize, NIDATA* pNi, void* pExtra, int64_t* pStatus)
{
    JPG_LOG_JOB("In: lIsContScan=%d, lDoDirectJpegOutput=%d\n", int32_t(lIsContScan), int32_t(lDoDirectJpegOutput));
    // Cleared before any check, so an early refusal reports no stream; with raster output it stays
    // 0.
    if (pulDesJFIFSize) *pulDesJFIFSize = 0;
    Result r = cropWholePage(lIsContScan, lDoDirectJpegOutput, pSrc, ulSrcJFIFSize, pSrcRequest, ulSrcRequestJFIFSize,
                             pDes, pulDesJFIFSize, pNi, pExtra);
    JPG_LOG_JOB("Out: msg=%d, lStatus=%d\n", int32_t(r.msg), int32_t(r.status));
    return answer(r, pStatus);
}

// To be called again while the status is ERR_MORESTRIPS, since the job remembers its position
// between calls. A non-null *pDes is written into, so a block kept from an earlier call must also
// fit the next strip.
int64_t jpgKZJpegCropStrip(int64_t lIsContScan, const uint8_t* pSrcRequest, uint64_t ulSrcRequestJFIFSize, int64_t,
                           uint8_t** pDes, uint64_t* pulDesJFIFSize, int64_t* plDesStripHeight, NIDATA* pNi,
                           void* pExtra, int64_t* pStatus)
{
    if (pulDesJFIFSize) *pulDesJFIFSize = 0;
    Result r = cropJobStrip(lIsContScan, pSrcRequest, ulSrcRequestJFIFSize, pDes, pulDesJFIFSize, plDesStripHeight,
                            pNi, pExtra);
    JPG_LOG_JOB("Out: msg=%d, lStatus=%d\n", int32_t(r.msg), int32_t(r.status));
    return answer(r, pStatus);
}
