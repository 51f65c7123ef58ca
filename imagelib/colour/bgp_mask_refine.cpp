// Mask refinements of the colour detection: a colour whose pixels are mostly edges is
// relabelled as texture, and a target colour grows into a neighbouring colour.
#include <algorithm>
#include <cstring>

#include "imagelib/colour/bgp_detect.h"

namespace {

// Relabels pixels in a mask of colour numbers, either a whole colour at once or only where it
// touches another. The texture check measures how much of a colour lies on its own boundary and
// then rewrites that colour. The dilation lets a target colour take over adjoining pixels of one
// other colour, one pixel deep per call. Both report what they found through pointers and share
// the argument check and the logged exit.
bool MaskArgumentsOk(const uint8_t* mask, const uint8_t* out, int32_t width, int32_t height, int32_t maskStride,
                     int32_t outStride)
{
    return mask && out && width >= 1 && height >= 1 && width <= maskStride && width <= outStride;
}

int32_t Leave(int32_t rc)
{
    BGP_LOG(0x80000005, "MSGOut: %d\n", rc);
    return rc;
}

}  // namespace

int32_t bgpCheckTexture(const uint8_t* mask, uint8_t* out, uint8_t value, uint8_t replacement, int32_t width,
                        int32_t height, float threshold, int32_t maskStride, int32_t outStride, int32_t* textured,
                        int32_t* pixels)
{
    BGP_LOG(0x80000005, "In\n");
    if (!MaskArgumentsOk(mask, out, width, height, maskStride, outStride) || !textured || !pixels) {
        BGP_WRONG_PARAMETERS();
        return Leave(kBgpWrongParameters);
    }
    int64_t count = 0, edges = 0;
    for (int32_t y = 0; y < height; ++y) {
        const uint8_t* p = mask + int64_t(y) * maskStride;
        for (int32_t x = 0; x < width; ++x) {
            if (p[x] != value) continue;
            ++count;
            // A pixel counts once however many of its four neighbours differ. The test also reads
            // one pixel beyond each side, so the mask needs a readable border. A lone 3 by 3 block
            // has 8 edge pixels of 9, a share of 0.89.
            edges += p[x - maskStride] != value || p[x + maskStride] != value || p[x - 1] != value || p[x + 1] != value;
        }
    }
    // The count test comes first so that an absent colour does not divide by zero; such a colour
    // is not texture.
    const bool isTexture = count > 0 && threshold < float(edges) / float(count);
    *textured = isTexture;
    *pixels = int32_t(count);
    return Leave(bgpMaskFillValue(mask, out, width, height, maskStride, outStride, value,
                                  isTexture ? replacement : value));
}

// Only recoloured pixels are written, so a separate output must already hold the rest of the mask.
int32_t bgpDilateTargetColor(const uint8_t* mask, uint8_t* out, uint8_t changeable, uint8_t target, int32_t width,
                             int32_t height, int32_t maskStride, int32_t outStride, int32_t* changed)
{
    BGP_LOG(0x80000005, "In\n");
    if (!MaskArgumentsOk(mask, out, width, height, maskStride, outStride) || !changed) {
        BGP_WRONG_PARAMETERS();
        return Leave(kBgpWrongParameters);
    }
    // Three horizontally dilated rows (above, here, below), each a flag per column; the
    // row below is made before the row here is written, so the output may be the mask.
    const uint64_t size = 3 * uint64_t(width);
    auto* rows = static_cast<uint8_t*>(bgpAllocateRetry(nullptr, size));
    if (!rows) {
        BGP_NO_MEMORY(size);
        return Leave(kBgpNoMemory);
    }
    const auto dilateRow = [&](int32_t y, uint8_t* flags) {
        const uint8_t* p = mask + int64_t(y) * maskStride;
        for (int32_t x = 0; x < width; ++x)
            flags[x] = p[std::max(x - 1, 0)] == target || p[x] == target || p[std::min(x + 1, width - 1)] == target;
    };
    uint8_t *above = rows, *here = rows + width, *below = rows + 2 * int64_t(width);
    // Row 0 also stands in for the missing row above it, as the last row does for the one below.
    dilateRow(0, here);
    std::memcpy(above, here, size_t(width));
    int64_t count = 0;
    for (int32_t y = 0; y < height; ++y) {
        if (y + 1 < height)
            dilateRow(y + 1, below);
        else
            std::memcpy(below, here, size_t(width));
        const uint8_t* p = mask + int64_t(y) * maskStride;
        uint8_t* o = out + int64_t(y) * outStride;
        for (int32_t x = 0; x < width; ++x) {
            // Each flag already covers left and right, so joining three rows tests all eight
            // neighbours.
            if (p[x] != changeable || !(above[x] | here[x] | below[x])) continue;
            o[x] = target;
            count += changeable != target;
        }
        // The two swaps move each row up by one and leave the oldest buffer as below, to be
        // overwritten next.
        std::swap(above, here);
        std::swap(here, below);
    }
    bgpFreeScratch(rows);
    *changed = int32_t(count);
    return Leave(kBgpSuccess);
}
