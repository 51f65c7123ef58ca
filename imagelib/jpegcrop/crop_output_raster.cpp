// This file holds the raster and stream steps that the JPEG crop's output paths share.
#include "imagelib/jpegcrop/crop_output_raster.h"

#include "imagelib/services/allocator.h"
#include "veltro/doc_info.h"
#include "veltro/deskew_crop_exports.h"
#include "veltro/jpeg_exports.h"
#include "imagelib/jpeg/jpg_log.h"
#include "imagelib/jpeg/jpg_memory.h"
#include "imagelib/jpeg/jpg_tables.h"

#include <cstring>

// Equal formats are copied row by row; otherwise each pixel's three colours pass through a small
// temporary. In place, the backward walk needs every target pixel at or behind its source pixel,
// so the target stride must not be the smaller one.
void convertRaster(const uint8_t* src, const Layout& from, uint8_t* dst, const Layout& to, int64_t width,
                   int64_t lines)
{
    if (from.bits == to.bits && from.code == to.code) {
        // Only pixel bytes are copied, not line padding: 5 pixels of 24 bits give (120 + 7) / 8 =
        // 15 bytes, even with a stride of 16.
        const uint64_t n = uint64_t((width * from.bits + 7) / 8);
        if (src == dst && from.stride == to.stride) return;
        for (int64_t y = 0; y < lines; ++y) std::memmove(dst + y * to.stride, src + y * from.stride, size_t(n));
        return;
    }
    const int64_t bs = from.bits / 8, bd = to.bits / 8;
    int32_t ps[4], pd[4];
    jpgGetRGBChannelSequence(int32_t(bs), from.code, ps);
    jpgGetRGBChannelSequence(int32_t(bd), to.code, pd);
    // The four byte positions 0 to 3 add up to 6, so the remainder is the unused one: colours at
    // 0, 1, 2 leave 3, and colours at 1, 2, 3 leave 0. It is used for four-byte targets only.
    const int pad = 6 - pd[0] - pd[1] - pd[2];
    for (int64_t y = lines - 1; y >= 0; --y) {
        const uint8_t* s = src + y * from.stride;
        uint8_t* d = dst + y * to.stride;
        for (int64_t x = width - 1; x >= 0; --x) {
            // All three colours are read before a byte is written, because in place s and d can
            // overlap within the pixel.
            const uint8_t rgb[3] = {s[x * bs + ps[0]], s[x * bs + ps[1]], s[x * bs + ps[2]]};
            if (bd == 4) d[x * 4 + pad] = 0;
            for (int c = 0; c < 3; ++c) d[x * bd + pd[c]] = rgb[c];
        }
    }
}

// Gray sources override whatever mode was asked for. The OutMode bits above 0x7F survive each
// rewrite, as they are not part of the format.
Layout outputLayout(NIDATA* pNi, const Layout& source, int64_t width)
{
    Layout out = source;
    if (source.bits == 8) {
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
    // Lines are packed without alignment: 101 pixels of 24 bits give a stride of 303.
    out.stride = uint64_t((width * out.bits + 7) / 8);
    return out;
}

// The quality byte is handed out even when the result is false; 8 bits pick the gray settings,
// other depths the colour ones.
bool jpegOutputOf(const NIDATA& ni, int64_t bits, uint8_t* quality)
{
    const NIOutImage& o = ni.OutImage;
    const bool gray = bits == 8;
    *quality = gray ? o.Gray.JPEGQuality : o.Color.JPEGQuality;
    return (gray ? o.Gray.Compression : o.Color.Compression) == 2;
}

// Inverse of the mode switch in outputLayout; a sequence that is neither padded form counts as
// kModeRGB.
uint8_t modeOfLayout(const Layout& l)
{
    if (l.bits == 8) return kModeGray;
    return l.code == kSeqRGBPad ? kModeRGBPad : l.code == kSeqPadRGB ? kModePadRGB : kModeRGB;
}

// The cast is unchecked, so a non-null pointer must really point at a DocInfo.
void clearSkewAngle(void* pExtra)
{
    if (pExtra) static_cast<DocInfo*>(pExtra)->SkewedAngle = 0;
}

// The decoder writes its facts into the copied record, so the caller's stays as it was. The three
// results are set on success only, and the buffer then belongs to the caller. *decoded is the
// smaller of request and image: 200 lines asked of a 150-line image give 150, and so does 0.
ImageResult decodeStream(const NIDATA& caller, const uint8_t* src, uint64_t size, int64_t lines, uint8_t** raster,
                         Layout* layout, int64_t* decoded)
{
    NIDATA ni = caller;
    ni.OutImage.OutMode = uint16_t(caller.InImage.BitsPerPixel == 8 ? kModeGray : kModeRGB);
    ni.OutImage.Jpeg.JPEGDecodePosY = 0;
    // No stream has more lines than 16 bits count: a longer strip is the whole page (0).
    ni.OutImage.Jpeg.JPEGDecodeLines = lines > 0 && lines <= UINT16_MAX ? uint16_t(lines) : 0;
    ni.OutImage.InternalUse = 0;
    void* out = nullptr;
    uint64_t length = size;
    int64_t status = 0;
    const int64_t msg = JpegDecoder(src, &out, &ni, &length, &status);
    int64_t resetStatus = 0;
    // The private job ends here whether or not decoding worked, while ni still holds it. The
    // separate status keeps the decoder's own status for the test below.
    JpegDecoder(nullptr, nullptr, &ni, nullptr, &resetStatus);
    // Either code alone means failure; a successful message with a bad status is reported as
    // SS_ILLEGALDATA, so callers can test the message only.
    if (msg != SS_SUCCESS || status != ERR_NONE) {
        FreeMemory(out);
        if (msg == SS_LOWMEMORY) JPG_LOG_ERROR("Low memory.\n");
        return {msg != SS_SUCCESS ? msg : SS_ILLEGALDATA, status};
    }
    *raster = static_cast<uint8_t*>(out);
    *layout = {ni.InImage.BitsPerPixel, ni.InImage.BitsPerPixel == 8 ? kSeqPlain : kSeqRGB, ni.InImage.BytesPerLine};
    *decoded = lines > 0 && lines < int64_t(ni.InImage.Line) ? lines : int64_t(ni.InImage.Line);
    return {SS_SUCCESS, ERR_NONE};
}

ImageResult encodePage(const NIDATA& caller, const uint8_t* raster, const Layout& l, int64_t width, int64_t lines,
                       uint8_t quality, uint8_t** pDes, uint64_t* size, uint16_t* outMode)
{
    NIDATA ni = caller;
    NIInImage& in = ni.InImage;
    in.ScanMode = modeOfLayout(l);
    // The stream is gray or RGB whatever the raster's channel order, which the encoder learns from
    // ScanMode.
    ni.OutImage.OutMode = l.bits == 8 ? kModeGray : kModeRGB;
    in.SamplePerPixel = uint8_t(l.bits / 8);
    in.BitsPerPixel = uint8_t(l.bits);
    in.x = in.y = 0;
    in.Pixel = uint32_t(width);
    in.Line = uint32_t(lines);
    in.BytesPerLine = uint32_t(l.stride);
    ni.OutImage.InternalUse = 0;
    // Gray and colour settings are both filled, so the result does not depend on which pair
    // applies to the raster's depth.
    ni.OutImage.Gray.Compression = ni.OutImage.Color.Compression = 2;
    ni.OutImage.Gray.JPEGQuality = ni.OutImage.Color.JPEGQuality = quality;
    int64_t status = 0;
    const int64_t msg = JpegEncoder(raster, reinterpret_cast<void**>(pDes), &ni, size, &status);
    *outMode = ni.OutImage.OutMode;
    return {msg, status};
}

ImageResult writeRaster(const uint8_t* src, const Layout& from, int64_t width, int64_t lines, uint8_t** pDes,
                        const Layout& to)
{
    // A buffer given by the caller must hold lines x to.stride bytes. An allocated one has room
    // for one line more: 100 lines of 300 bytes take 30300.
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

// The size of a given buffer is not checked here, so it must hold at least size bytes. The length
// is stored only once the copy is done.
ImageResult copyStream(const uint8_t* src, uint64_t size, uint64_t spare, uint8_t** pDes, uint64_t* pulDesJFIFSize)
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

void dropFailedOutput(uint8_t** pDes, const uint8_t* given, int64_t msg)
{
    // Only a negative message counts as failure. A non-null given means the buffer came from the
    // caller, who keeps it even then.
    if (msg >= 0 || !pDes || given || !*pDes) return;
    FreeMemory(*pDes);
    *pDes = nullptr;
}

ImageResult runEdgeCleanup(NIDATA* pNi, uint8_t** pDes, const Layout& out)
{
    if (!pNi->OutImage.EdgeCleanup) return {SS_SUCCESS, ERR_NONE};
    JPG_LOG_JOB("Call EdgeCleanup().\n");
    // The copy describes the finished output as the clean-up's input, since pNi's InImage need not
    // match it. OutMode, ImageWidth and ImageHeight must therefore be set before this call.
    NIDATA ni = *pNi;
    ni.InImage.ScanMode = uint8_t(pNi->OutImage.OutMode & 0x7F);
    ni.InImage.BitsPerPixel = uint8_t(out.bits);
    ni.InImage.SamplePerPixel = uint8_t(out.bits / 8);
    ni.InImage.Pixel = pNi->OutImage.ImageWidth;
    ni.InImage.Line = pNi->OutImage.ImageHeight;
    ni.InImage.BytesPerLine = uint32_t(out.stride);
    ni.InImage.x = ni.InImage.y = 0;
    int64_t status = 0;
    const int64_t msg = EdgeCleanup(*pDes, reinterpret_cast<void**>(pDes), &ni, nullptr, &status);
    if (msg != SS_SUCCESS) {
        JPG_LOG_ERROR("Error!! Out=%d, Status=%d\n", int32_t(msg), int32_t(status));
        return {msg, status};
    }
    // The clean-up may change the size, so the new one goes back to the caller's record, on
    // success only.
    pNi->OutImage.ImageWidth = ni.OutImage.ImageWidth;
    pNi->OutImage.ImageHeight = ni.OutImage.ImageHeight;
    return {SS_SUCCESS, ERR_NONE};
}
