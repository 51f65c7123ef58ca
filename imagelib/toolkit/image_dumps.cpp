// TIFF dumps of the toolkit and their callback slots.
#include <cstring>

#include "imagelib/services/logger.h"
#include "imagelib/toolkit/buffer_copy.h"
#include "imagelib/toolkit/debug_output.h"

namespace {

// Both slots start with a default and the setters replace null by it, so the file slot can be
// called without a null test, as the histogram plot does.
ZRImageDumpFn g_imageDump = zrDumpImageDefault;
ZRFileDumpFn g_fileDump = zrWriteFileDefault;

using TiffWriter = int64_t (*)(const void*, int32_t, int32_t, int32_t, int32_t, int32_t, uint32_t,
                               uint32_t, const char*);

// Names the file and writes it; depths other than 1, 8 and 24 and names that do not fit
// write nothing.
void WriteNamed(TiffWriter writer, const uint8_t* pixels, int32_t width, int32_t height,
                uint16_t xRes, uint16_t yRes, int32_t bits, int32_t mode, int32_t number,
                const char* name)
{
    // Bytes per row: 1-bit rows are rounded up to whole bytes, so a width of 10 takes 2; the other
    // depths have no padding.
    int32_t bytesPerLine, samples = 1;
    switch (bits) {
    case 1: bytesPerLine = (width + 7) / 8; break;
    case 8: bytesPerLine = width; break;
    case 24: bytesPerLine = width * 3; samples = 3; break;
    default: return;
    }
    char path[kDebugPathMax] = {};
    // An empty path means that no usable name could be built.
    if (!zrDebugFileName(path, mode, number, name)[0]) return;
    // The writer's result is dropped, which is why the dump functions below return 0 even when no
    // file was written.
    writer(pixels, width, height, bytesPerLine, bits, samples, xRes, yRes, path);
}

}  // namespace

int32_t zrDumpImageDefault(const uint8_t* pixels, int32_t width, int32_t height, uint16_t resolution,
                           int32_t bits, int32_t mode, int32_t number, const char* name)
{
    WriteNamed(WriteTiff, pixels, width, height, resolution, resolution, bits, mode, number, name);
    return 0;
}

// Differs from zrDumpImageDefault only in using WriteTiff2 as the writer.
int32_t zrWriteFileDefault(const uint8_t* data, int32_t width, int32_t height, uint16_t resolution,
                           int32_t bits, int32_t mode, int32_t number, const char* name)
{
    WriteNamed(WriteTiff2, data, width, height, resolution, resolution, bits, mode, number, name);
    return 0;
}

// Reads the image without a null test, so the caller must pass a valid one. Unlike the functions
// above it can pass different x and y resolutions.
int32_t zrDumpImageObject(const ZRImage* image, int32_t mode, int32_t number, const char* name)
{
    WriteNamed(WriteTiff, image->ucpData, image->iWidth, image->iHeight, image->usXResolution,
               image->usYResolution, image->ucBitsPerPixel, mode, number, name);
    return 0;
}

// Dumps an altered copy of an 8-bit plane. Only an enabled value of exactly 1 runs it, and
// dumpBuffer must not be null, since its pointer is read at once. The copy is not freed here but
// handed back through dumpBuffer.
int32_t zrDumpImage(int32_t enabled, int32_t pool, const uint8_t* source, uint8_t** dumpBuffer,
                    int32_t width, int32_t height, uint16_t resolution, uint8_t value,
                    uint8_t replacement, int32_t scale, int32_t copyMode, const char* name,
                    ZROwnerTag tag)
{
    if (enabled != 1) return ZR_ERR_EMPTY;
    // The limit on the product keeps the 32-bit byte count below from wrapping.
    if (width < 0 || height < 0 || int64_t(width) * height > INT32_MAX) return ZR_ERR_PARAM;
    const uint32_t bytes = uint32_t(width) * uint32_t(height);
    // A local pointer is passed, so the caller's pointer changes only when the copy succeeded.
    void* copy = *dumpBuffer;
    ZRResult r = zrCopyToBuffer(pool, source, bytes, &copy, copyMode, tag);
    if (r != ZR_SUCCESS) return r;
    *dumpBuffer = static_cast<uint8_t*>(copy);
    uint8_t* p = *dumpBuffer;
    // Pixels equal to value become replacement unscaled; the others are scaled in thousandths and
    // cut to 8 bits. A scale of 500 turns 200 into 100, while 2000 gives 400, stored as 144.
    for (uint32_t i = 0; i < bytes; ++i)
        p[i] = p[i] == value ? replacement : uint8_t(uint32_t(p[i]) * uint32_t(scale) / 1000u);
    zrDumpImageDefault(p, width, height, resolution, 8, 4, 0, name);
    return ZR_SUCCESS;
}

// Returns the function now installed, not the one it replaced.
ZRImageDumpFn zrSetImageDumpCallback(ZRImageDumpFn fn)
{
    g_imageDump = fn ? fn : zrDumpImageDefault;
    return g_imageDump;
}

// As above, the result is the new function; a caller who wants to restore the old one reads it
// with zrFileDumpCallback first.
ZRFileDumpFn zrSetFileDumpCallback(ZRFileDumpFn fn)
{
    g_fileDump = fn ? fn : zrWriteFileDefault;
    return g_fileDump;
}

ZRFileDumpFn zrFileDumpCallback() { return g_fileDump; }
