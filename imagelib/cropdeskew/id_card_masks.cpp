// Colour masks and their morphology for the identity-card checks.
#include "imagelib/cropdeskew/id_card_masks.h"

#include "imagelib/cropdeskew/cdc_log.h"
#include "imagelib/cropdeskew/mask_morphology.h"

namespace {

constexpr uint8_t kRed = 0x10;
constexpr uint8_t kDark = 0x40;
// cdcGetRGBChEdges tests: 0 colourful or out of range, 1 red and 2 green dominant.
constexpr int32_t kColourful = 0, kRedDominant = 1, kGreenDominant = 2;

// Fixes what all three tests share: three bytes per pixel, the sample's own geometry and a lower
// bound of 0. Callers vary the test, the flag bit, the threshold and the upper bound.
int Mark(const IdCardMaskPlanes& p, uint8_t* mask, int32_t test, uint8_t flag, int32_t threshold, uint8_t high)
{
    return cdcGetRGBChEdges(p.rgb, mask, 3, p.w, p.h, p.rgbStride, p.stride, test, flag, threshold, 0, high);
}

// Dilations then erosions of one flag, in place.
int Close(const IdCardMaskPlanes& p, uint8_t* mask, uint8_t flag, int32_t dilations, int32_t erosions)
{
    // Dilation has to come first: it bridges gaps between marked pixels, and the erosions then
    // shrink the grown outline. With 5 and 4, or 10 and 7, fewer erosions than dilations leave the
    // areas somewhat larger than before. A failed dilation skips the erosion and passes its code
    // on.
    const int rc = cdcDilateMask(mask, mask, p.w, p.h, p.stride, p.stride, flag, dilations);
    return rc == kCdcOk ? cdcErodeMask(mask, mask, p.w, p.h, p.stride, p.stride, flag, erosions) : rc;
}

}  // namespace

int cdcIdCardRedMask(const IdCardMaskPlanes& p, uint8_t* mask)
{
    const int rc = Mark(p, mask, kRedDominant, kRed, 80, 255);
    return rc == kCdcOk ? Close(p, mask, kRed, 5, 4) : rc;
}

int cdcIdCardBlackMask(const IdCardMaskPlanes& p, uint8_t* source, uint8_t* pattern)
{
    // Colourful or bright pixels, inverted: the dark colourless ones.
    int rc = Mark(p, source, kColourful, kDark, 60, 56);
    if (rc != kCdcOk) return rc;
    // The exclusive-or flips the dark bit alone and leaves the other bits of each byte as they
    // were.
    for (int32_t y = 0; y < p.h; ++y)
        for (int32_t x = 0; x < p.w; ++x) source[int64_t(y) * p.stride + x] ^= kDark;
    // The erosion writes to pattern, so source keeps the uneroded marks for the final selection.
    rc = cdcErodeMask(source, pattern, p.w, p.h, p.stride, p.stride, kDark, 1);
    if (rc == kCdcOk) rc = cdcRemoveImageBorder(pattern, pattern, p.w, p.h, p.stride, p.stride, kDark, 0);
    if (rc == kCdcOk) rc = Mark(p, pattern, kGreenDominant, kDark, 36, 255);
    if (rc == kCdcOk) rc = Close(p, pattern, kDark, 10, 7);
    // Source gets the same green marking as pattern did, as the selection below can only take
    // pixels away from source.
    if (rc == kCdcOk) rc = Mark(p, source, kGreenDominant, kDark, 36, 255);
    if (rc != kCdcOk) return rc;
    for (int32_t y = 0; y < p.h; ++y)
        for (int32_t x = 0; x < p.w; ++x) {
            const int64_t i = int64_t(y) * p.stride + x;
            // Clears the whole byte, not just the dark bit, so other flags in source are lost here
            // too.
            if (!(pattern[i] & kDark)) source[i] = 0;
        }
    return Close(p, source, kDark, 7, 7);
}
