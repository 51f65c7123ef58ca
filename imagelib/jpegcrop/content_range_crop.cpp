// This file crops one whole page by its content range: argument checks, a private copy
// for in-place use, the detection walk and the output walk.
#include "imagelib/jpegcrop/content_range_crop.h"

#include "imagelib/services/allocator.h"
#include "imagelib/services/result_codes.h"
#include "imagelib/jpegcrop/content_range_walk.h"
#include "imagelib/jpeg/jpg_interface.h"
#include "imagelib/jpeg/jpg_jobs.h"
#include "imagelib/jpeg/jpg_log.h"
#include "imagelib/jpeg/jpg_memory.h"
#include "imagelib/jpeg/jpg_tables.h"

#include <cstring>

namespace {

// Crops a page in two passes: one reads it to find the content range, the next streams the range's
// lines into a raster or a JPEG stream. JPGQVJpegCrop checks the arguments and packs the page into
// a WholePage, whose fields cropPage and its helpers then update. If the output address equals the
// source, copyForInPlace must run before anything else, because it may turn a raster page into a
// JPEG one and so decides whether readJpegHeader is needed. Results travel in Outputs and are
// copied to the caller's addresses at the end.
constexpr uint64_t kSpareBehindStream = 4000000;
constexpr int64_t kCopyLimitInches = 32;
constexpr int64_t kInPlaceQuality = 44;  // quality 82, 2x2 sampling

using Result = ImageResult;

// The page as the crop reads it, with a private copy where the output overwrites it.
struct WholePage {
    bool jpeg;
    const uint8_t* data;
    uint64_t size;
    int32_t bits, seq, width, height, stride, xRes, yRes;
    uint8_t* copy = nullptr;  // owned, from the library allocator
    // Frees the copy on each way out, so p.data, which may point into it, must not be used after
    // the page is gone.
    ~WholePage() { FreeMemory(copy); }
};

// In-place use: the page is read from a copy, or from a JFIF stream of it when a long
// raster's copy is too big.
Result copyForInPlace(WholePage& p)
{
    if (p.jpeg) {
        // The spare bytes enlarge the allocation alone: p.size stays the stream's length, and just
        // that many bytes are copied.
        p.copy = static_cast<uint8_t*>(jpgAllocateRetryExt(p.size + kSpareBehindStream));
        if (!p.copy) {
            JPG_LOG_ERROR("Error!!Memory allocated failed, size=%u\n", uint32_t(p.size + kSpareBehindStream));
            return {SS_LOWMEMORY, ERR_LOWMEMORY};
        }
        std::memcpy(p.copy, p.data, size_t(p.size));
        p.data = p.copy;
        return {SS_SUCCESS, ERR_NONE};
    }
    const uint64_t bytes = uint64_t(p.height) * uint64_t(p.stride);
    // Whole inches, rounded down: at 200 dpi a page of 6399 lines gives 31 and is copied, one of
    // 6400 gives 32 and is encoded instead. The entry point has rejected a raster whose yRes is
    // below 1, so the division holds.
    if (p.height / p.yRes < kCopyLimitInches) {
        p.copy = static_cast<uint8_t*>(jpgAllocateRetryExt(bytes));
        if (p.copy) {
            std::memcpy(p.copy, p.data, size_t(bytes));
            p.data = p.copy;
            return {SS_SUCCESS, ERR_NONE};
        }
        // A failed copy is no error yet: control falls through to the encoder, and p.copy is still
        // null there.
        JPG_LOG_ERROR("Warning!!Memory allocated failed, convert to Jpeg.\n");
    }
    JPG_LOG_JOB("Convert RAW image into Jpeg format.\n");
    uint64_t size = 0;
    int64_t status = 0;
    const int64_t msg = jpgEncoder(p.data, &p.copy, 1, kInPlaceQuality, p.bits, p.seq, p.width, p.height, p.stride,
                                   p.xRes, p.yRes, &size, &status);
    if (msg != SS_SUCCESS) {
        JPG_LOG_ERROR("Error!!Qorvane Jpeg failed: Out=%d, Status=%d\n", int32_t(msg), int32_t(status));
        return {msg, status};
    }
    p.jpeg = true;
    p.data = p.copy;
    p.size = size;
    // From here the page is described as the stream decodes, not as the raster was laid out: a
    // 32-bit page goes on as 24-bit. The bits must be set before seq and stride, which are derived
    // from the new value.
    p.bits = p.bits == 8 ? 8 : 24;
    p.seq = p.bits == 8 ? 0 : 1;
    p.stride = p.width * (p.bits / 8);
    return {SS_SUCCESS, ERR_NONE};
}

Result readJpegHeader(WholePage& p)
{
    int64_t bits = 0, width = 0, height = 0, xRes = 0, yRes = 0, status = 0;
    const int64_t msg = jpgGetJFIFImageInfo(p.data, p.size, &bits, &width, &height, &xRes, &yRes, nullptr, nullptr,
                                            nullptr, nullptr, nullptr, &status);
    if (msg != SS_SUCCESS) return {msg, status};
    if ((bits != 8 && bits != 24 && bits != 32) || width < 1 || width > 65535 || height < 1 || height > 65535) {
        JPG_LOG_ERROR("Error!!Not supported mode: nBitsPerPixel=%d\n", int32_t(bits));
        return {SS_NOTSUPPORT, ERR_NOTSUPPORT};
    }
    p.bits = int32_t(bits), p.width = int32_t(width), p.height = int32_t(height);
    // The stream's own width, height and depth replace the caller's. The stride is that of lines
    // without padding: 1000 pixels of 24 bits give 3000.
    p.seq = bits == 8 ? 0 : 1;
    p.stride = int32_t(width * (bits / 8));
    // A resolution that the stream doesn't state leaves the caller's value in place.
    if (xRes > 0) p.xRes = int32_t(xRes);
    if (yRes > 0) p.yRes = int32_t(yRes);
    return {SS_SUCCESS, ERR_NONE};
}

struct Outputs {
    int64_t width = 0, height = 0, bytesPerLine = 0;
    uint64_t size = 0;
};

Result cropPage(int64_t lDoCrop, WholePage& p, bool inPlace, bool jpegOut, int64_t lQuality, uint8_t** pDes,
                int64_t outSeq, Outputs& o)
{
    if (inPlace) {
        Result r = copyForInPlace(p);
        if (r.msg != SS_SUCCESS) return r;
    }
    const RangeQuality q = rangeQualityOf(lQuality);
    // A negative sampling marks a quality that can't be encoded; raster output ignores the
    // quality.
    if (jpegOut && q.sampling < 0) return {SS_BITSUNSUPPORTED, ERR_ILLEGALDATA};
    // Tested after the in-place copy, since that may just have set p.jpeg.
    if (p.jpeg) {
        Result r = readJpegHeader(p);
        if (r.msg != SS_SUCCESS) return r;
    }
    if (p.seq < 0 || p.seq > 5 || outSeq < 0 || outSeq > 5) return {SS_NOTSUPPORT, ERR_BADSCANMODE};
    const PageFormat format{p.jpeg, p.bits, p.seq, p.width, p.stride};
    const PageSegment whole{p.data, p.size, p.height};
    // Without cropping, the whole page passes through the same output code as a range.
    ContentRect range{0, p.width, 0, p.height};
    if (lDoCrop) {
        // This reader serves the detection and ends with the block; the output pass below opens a
        // new one, so a JPEG page is read twice.
        PageLines lines(format, {whole});
        const int32_t r = detectContentRange(lines, format, p.height, p.xRes, p.yRes, &range);
        if (r < 1) {
            JPG_LOG_ERROR("Error!!Failed: Msg=%d\n", r);
            return {SS_ILLEGALDATA, ERR_UNKNOWNFAIL};
        }
    }
    const int32_t w = range.right - range.left, h = range.bottom - range.top;
    const int32_t srcBytes = p.bits / 8;
    if (p.bits == 8) outSeq = 0;
    const int32_t outBytes = rangeOutputBytes(srcBytes, int32_t(outSeq));
    RangeOutput out;
    // Records whether *pDes was allocated here, so that a failure frees that buffer and leaves one
    // supplied by the caller alone.
    bool allocated = false;
    int32_t r;
    if (jpegOut) {
        r = out.openJpeg(q, p.bits, p.seq, w, h, p.xRes, p.yRes);
    } else {
        // Output lines have no padding: 3 bytes and a range of 1000 columns give 3000. A buffer
        // supplied by the caller must hold h lines of this length.
        o.bytesPerLine = int64_t(outBytes) * w;
        if (!*pDes) {
            *pDes = static_cast<uint8_t*>(jpgAllocateRetryExt(uint64_t(h) * uint64_t(o.bytesPerLine)));
            if (!*pDes) {
                JPG_LOG_ERROR("Error!!Memory allocated failed, size=%u\n", uint32_t(uint64_t(h) * o.bytesPerLine));
                return {SS_LOWMEMORY, ERR_LOWMEMORY};
            }
            allocated = true;
        }
        r = out.openRaster(*pDes, int32_t(o.bytesPerLine), srcBytes, p.seq, outBytes, int32_t(outSeq), w);
    }
    PageLines lines(format, {whole});
    // Each step runs only if the one before succeeded, so r keeps the first failure for
    // rangeWalkFailure. The JPEG must be finished before it is read out, because finishJpeg sets
    // the size that readJpeg takes.
    if (r == JPGMsg_Ok) r = streamRange(lines, 0, range.top, h, range.left, srcBytes, out);
    uint32_t size = 0;
    if (r == JPGMsg_Ok && jpegOut) r = out.finishJpeg(&size);
    if (r == JPGMsg_Ok && jpegOut) r = out.readJpeg(pDes, size, &allocated);
    if (r != JPGMsg_Ok) {
        if (allocated) {
            FreeMemory(*pDes);
            *pDes = nullptr;
        }
        return rangeWalkFailure(r);
    }
    o.width = w, o.height = h, o.size = size;
    if (jpegOut) o.bytesPerLine = 0;
    return {SS_SUCCESS, ERR_NONE};
}

}  // namespace

int64_t JPGQVJpegCrop(int64_t lNumThreads, int64_t lDoCrop, int64_t lDoInputJpeg, const uint8_t* pSrc,
                      uint64_t ulJpegSizeSrc, int64_t lBitsPerPixel, int64_t lChannelSeq, int64_t lSrcWidth,
                      int64_t lSrcHeight, int64_t lSrcBytesPerLine, int64_t lXResolution, int64_t lYResolution,
                      int64_t lDoOutputJpeg, int64_t lQuality, uint8_t** pDes, uint64_t* pulJpegSizeDes,
                      int64_t lDesRGBChannelSeq, int64_t* plDesWidth, int64_t* plDesHeight,
                      int64_t* plDesBytesPerLine, int64_t* pStatus)
{
    JPG_LOG_JOB("In: lNumThreads=%d\n", int32_t(lNumThreads));
    // Without pStatus there is nowhere to put a status, so nothing else is checked or written.
    if (!pStatus) return SS_BITSUNSUPPORTED;
    Result r{SS_SUCCESS, ERR_NONE};
    if (!pDes || !pSrc || !plDesWidth || !pulJpegSizeDes || !plDesBytesPerLine || !plDesHeight) {
        r = {SS_BITSUNSUPPORTED, ERR_NULLDESCRIPTOR};
    } else if (lNumThreads < 1 || (lDoInputJpeg && ulJpegSizeSrc == 0)) {
        // The thread count is checked and logged but isn't passed on to the crop.
        r = {SS_BITSUNSUPPORTED, ERR_ILLEGALDATA};
    } else if (!lDoInputJpeg && lBitsPerPixel != 8 && lBitsPerPixel != 24 && lBitsPerPixel != 32) {
        JPG_LOG_ERROR("Error!!Qorvane Jpeg unsupported: Out=%d, Status=%d\n", int32_t(SS_NOTSUPPORT),
                      int32_t(ERR_BITSUNSUPPORTED));
        *pStatus = ERR_BITSUNSUPPORTED;
        // Leaves before the outputs are written, whereas the failures handled through r go on to
        // the assignments at the end.
        return SS_NOTSUPPORT;
    } else if (!lDoInputJpeg && (lSrcHeight < 1 || lSrcWidth < 1 || lSrcWidth > 65535 || lSrcHeight > 0x7FFFFFFF ||
                                 lSrcBytesPerLine < lSrcWidth * (lBitsPerPixel / 8) || lYResolution < 1)) {
        r = {SS_BITSUNSUPPORTED, ERR_ILLEGALDATA};
    }
    Outputs o;
    if (r.msg == SS_SUCCESS) {
        WholePage page{lDoInputJpeg != 0, pSrc, ulJpegSizeSrc, int32_t(lBitsPerPixel), int32_t(lChannelSeq),
                       int32_t(lSrcWidth), int32_t(lSrcHeight), int32_t(lSrcBytesPerLine), int32_t(lXResolution),
                       int32_t(lYResolution)};
        r = cropPage(lDoCrop, page, *pDes == pSrc, lDoOutputJpeg != 0, lQuality, pDes, lDesRGBChannelSeq, o);
    }
    if (r.msg != SS_SUCCESS) JPG_LOG_ERROR("Error!!Qorvane Jpeg failed: Out=%d, Status=%d\n", int32_t(r.msg),
                                           int32_t(r.status));
    // The null tests are needed because a call rejected for a missing address gets here too. After
    // such a failure width, height and size are 0, as cropPage sets them just before it succeeds.
    if (plDesWidth) *plDesWidth = o.width;
    if (plDesHeight) *plDesHeight = o.height;
    if (plDesBytesPerLine) *plDesBytesPerLine = o.bytesPerLine;
    if (pulJpegSizeDes) *pulJpegSizeDes = o.size;
    JPG_LOG_JOB("Out: plDesWidth[0]=%d\n", int32_t(o.width));
    JPG_LOG_JOB("Out: plDesHeight[0]=%d\n", int32_t(o.height));
    JPG_LOG_JOB("MSGOut: %d\n", int32_t(r.msg));
    *pStatus = r.status;
    return r.msg;
}
