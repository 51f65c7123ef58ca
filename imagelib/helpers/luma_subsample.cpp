// Luminance pictures and plain subsampling on the grid anchored at the bottom right.
#include "imagelib/helpers/helper_alloc.h"
#include "imagelib/helpers/image_sampling.h"
#include "imagelib/helpers/sampling_grid.h"

namespace {

// Samples pixels of srcBytes bytes into a (width / factor) x (height / factor) picture of
// outBytes-byte pixels; convert(p, q) makes one output pixel q from source pixel p.
template <class Convert>
int32_t SampleBottomRight(const uint8_t* src, uint64_t width, uint64_t height, int32_t factor, int srcBytes,
                          int outBytes, uint8_t** out, uint64_t* outWidth, uint64_t* outHeight, Convert convert)
{
    // Checked before the unsigned casts: zero would divide by zero and a negative factor would
    // become a huge step.
    if (factor <= 0) return 0;
    // Remainders are dropped: width 10 at factor 4 gives 2 columns, which the bottom-right anchor
    // places on pixels 5 and 9.
    const uint64_t W = width / uint64_t(factor), H = height / uint64_t(factor);
    uint8_t* buffer = static_cast<uint8_t*>(AllocateZeroedArray(W * H, uint64_t(outBytes)));
    if (!buffer) return 0;
    ForEachBottomRight(width, height, uint64_t(factor), uint64_t(factor),
                       [&](uint64_t i, uint64_t j, uint64_t line, uint64_t pixel) {
                           // Source offsets use the full width and output offsets use W; both
                           // pictures are tightly packed, so a pixel index times the pixel size
                           // gives the byte offset.
                           convert(src + (line * width + pixel) * srcBytes, buffer + (i * W + j) * outBytes);
                       });
    *out = buffer;
    *outWidth = W;
    *outHeight = H;
    return 1;
}

}  // namespace

int32_t RGBImageToLuma(const uint8_t* src, uint8_t** out, uint64_t width, uint64_t height, uint64_t* outWidth,
                       uint64_t* outHeight, int32_t factor)
{
    return SampleBottomRight(src, width, height, factor, 3, 1, out, outWidth, outHeight,
                             [](const uint8_t* p, uint8_t* q) { *q = Luma(p[0], p[1], p[2]); });
}

int32_t RGBToLuma(const uint8_t* src, uint8_t** out, uint32_t width, uint32_t height)
{
    // Widened before multiplying; in 32 bits, 65536 x 65536 would wrap to 0.
    const uint64_t n = uint64_t(width) * height;
    uint8_t* buffer = AllocateZeroed<uint8_t>(n);
    if (!buffer) return 0;
    // With no padding between lines, one running index covers the whole picture.
    for (uint64_t i = 0; i < n; ++i) buffer[i] = Luma(src[3 * i], src[3 * i + 1], src[3 * i + 2]);
    *out = buffer;
    return 1;
}

int32_t SubsampleGray(const uint8_t* src, uint64_t height, uint64_t width, uint8_t** out, uint64_t* outHeight,
                      uint64_t* outWidth, int32_t factor)
{
    // The public signature takes height before width, the shared sampler width before height. Both
    // have the same type, so the compiler would not notice a swap here or in the two size outputs.
    return SampleBottomRight(src, width, height, factor, 1, 1, out, outWidth, outHeight,
                             [](const uint8_t* p, uint8_t* q) { *q = *p; });
}

int32_t SubsampleRGB(const uint8_t* src, uint64_t height, uint64_t width, uint8_t** out, uint64_t* outHeight,
                     uint64_t* outWidth, int32_t factor)
{
    // The sizes are reordered as in SubsampleGray; the lambda copies all three channels of the
    // sampled pixel, without averaging its neighbours.
    return SampleBottomRight(src, width, height, factor, 3, 3, out, outWidth, outHeight, [](const uint8_t* p, uint8_t* q) {
        q[0] = p[0];
        q[1] = p[1];
        q[2] = p[2];
    });
}
