// Quarter and half turns with a mode conversion; the pad byte is written (0 from RGB).
#include "imagelib/services/allocator.h"
#include "imagelib/utilkit/kit_geometry_ops.h"
#include "imagelib/utilkit/kit_output.h"
#include "imagelib/utilkit/kit_pixels.h"

#include <cstring>

namespace {

// Turns an image by walking the output in row order and fetching each pixel from its source
// position, converting the mode on the way. The three exported functions differ only in the Turn
// they pass to Rotate. With out given, the result goes to the resolved buffer; without it, a
// temporary holds the result until it is copied back over src.
enum class Turn { kLeft, kHalf, kRight };

int Rotate(uint8_t* src, int width, int height, int srcMode, int dstMode, uint8_t** out, Turn turn)
{
    const int sb = ikBytesPerPixel(srcMode), db = ikBytesPerPixel(dstMode);
    if (!sb || !db) return kKitBadMode;
    // In place, the result must take exactly the bytes of the source, so the mode cannot change.
    if (!out && srcMode != dstMode) return kKitBadMode;
    const uint64_t bytes = ikPixels(width, height) * uint64_t(db);
    uint8_t* temp = nullptr;
    uint8_t* dst;
    if (out) {
        dst = ikResolveOutput(src, out, bytes, false);
    } else {
        // At least one byte is requested, so an empty image does not ask for a zero-sized block.
        temp = static_cast<uint8_t*>(AllocateMemory(nullptr, bytes ? bytes : 1, 0));
        dst = temp;
    }
    if (!dst) return kKitLowMemory;
    const int64_t outWidth = turn == Turn::kHalf ? width : height;
    const int64_t outHeight = turn == Turn::kHalf ? height : width;
    for (int64_t r = 0; r < outHeight; ++r) {
        for (int64_t x = 0; x < outWidth; ++x) {
            int64_t sx, sy;
            // For a 4 by 3 image, output pixel (0, 0) reads source (3, 0) for left, (0, 2) for
            // right and (3, 2) for half.
            if (turn == Turn::kLeft) sx = width - 1 - r, sy = x;
            else if (turn == Turn::kRight) sx = r, sy = height - 1 - x;
            else sx = width - 1 - x, sy = height - 1 - r;
            ikConvertPixel(src + (sy * width + sx) * sb, srcMode, dst + (r * outWidth + x) * db,
                           dstMode, true);
        }
    }
    // Copied only after the last read, as writing into src earlier would destroy pixels still
    // needed. After a quarter turn the caller must treat src as height pixels wide and width rows
    // high.
    if (temp) {
        std::memcpy(src, temp, bytes);
        FreeMemory(temp);
    }
    return 0;
}

}  // namespace

int ikRotate90Left(uint8_t* src, int width, int height, int srcMode, int dstMode, uint8_t** out)
{
    return Rotate(src, width, height, srcMode, dstMode, out, Turn::kLeft);
}

int ikRotate180(uint8_t* src, int width, int height, int srcMode, int dstMode, uint8_t** out)
{
    return Rotate(src, width, height, srcMode, dstMode, out, Turn::kHalf);
}

int ikRotate90Right(uint8_t* src, int width, int height, int srcMode, int dstMode, uint8_t** out)
{
    return Rotate(src, width, height, srcMode, dstMode, out, Turn::kRight);
}
