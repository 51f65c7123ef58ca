// bgpScaleToRGBLCC: the page and its candidate mask at the detection resolution.
#include <algorithm>
#include <cstring>

#include "imagelib/cleanup/filter_workers.h"
#include "imagelib/colour/bgp_steps.h"
#include "imagelib/colour/bgp_tables.h"

namespace {

// Samples the page and its mask down to one small grid, giving RGB planes, LCC planes and a
// reduced mask that share coordinates. Each grid pixel takes one source pixel through lookup
// tables; nothing is averaged at that stage. Pixels outside the mask may borrow the colour of a
// nearby candidate, and the planes are then blurred in place. Grey pages carry a single plane
// through the blur and get the other two afterwards.
bool Complete(const BgpPlaneSet& s) { return s.plane[0] && s.plane[1] && s.plane[2]; }

}  // namespace

int32_t bgpScaleToRGBLCC(const BgpImage& src, const BgpPlane& mask, const BgpPlaneSet& rgb, const BgpPlaneSet& lcc,
                         const BgpPlane& reduced, int32_t planeBytesPerLine, const BgpBlur& blur,
                         int32_t* candidates)
{
    BGP_LOG(0x80000004, "In\n");
    // The count is set to 0 first and filled in only at the end, so a caller sees 0 after any
    // failure.
    if (candidates) *candidates = 0;
    if (!mask.data || !src.data || !candidates || !reduced.data || !Complete(rgb) || !Complete(lcc) ||
        (src.channels != 1 && src.channels != 3 && src.channels != 4) || uint32_t(src.sequence) > 5 ||
        src.height < 1 || src.width < 1 || src.bytesPerLine < 1 || src.xRes < 1 || src.yRes < 1 ||
        mask.height < 1 || mask.width < 1 || mask.res < 50 || mask.bytesPerLine < 1 || reduced.height < 1 ||
        reduced.width < 1 || reduced.bytesPerLine < 1 || planeBytesPerLine < 1 || reduced.res < 50) {
        BGP_WRONG_PARAMETERS();
        return kBgpWrongParameters;
    }
    int32_t pos[4] = {0, 1, 2, 0};
    bgpGetRGBChannelSequence(src.channels, src.sequence, pos);
    // Page and mask get separate tables because their resolutions may differ. The mask has one
    // resolution for both axes, while the page's rows use yRes.
    BgpTable srcCols, maskCols, srcRows, maskRows;
    int32_t rc = srcCols.Build(reduced.res, src.xRes, reduced.width, src.width);
    if (rc == kBgpSuccess) rc = maskCols.Build(reduced.res, mask.res, reduced.width, mask.width);
    if (rc == kBgpSuccess) rc = srcRows.Build(reduced.res, src.yRes, reduced.height, src.height);
    if (rc == kBgpSuccess) rc = maskRows.Build(reduced.res, mask.res, reduced.height, mask.height);
    if (rc != kBgpSuccess) return rc;

    const auto maskAt = [&](int64_t x, int64_t y) {
        return mask.data[int64_t(maskRows[y]) * mask.bytesPerLine + maskCols[x]];
    };
    const auto pixelAt = [&](int64_t x, int64_t y) {
        return src.data + int64_t(srcRows[y]) * src.bytesPerLine + int64_t(srcCols[x]) * src.channels;
    };
    // The tables reach 8 positions beyond either end.
    const int32_t gap = blur.gapFill ? std::min(blur.gapDistance, kBgpBorder) : 0;
    int32_t count = 0;
    for (int32_t y = 0; y < reduced.height; ++y) {
        for (int32_t x = 0; x < reduced.width; ++x) {
            const uint8_t m = maskAt(x, y);
            // The mask value is copied as it is, but only exactly 255 counts as a candidate. A
            // pixel that borrows a colour below keeps its own mask value and is not counted.
            reduced.data[int64_t(y) * reduced.bytesPerLine + x] = m;
            const uint8_t* px = pixelAt(x, y);
            if (m == 255) {
                ++count;
            } else {
                bool lent = false;
                // The search widens one step at a time and tries left, right, above and below at
                // each distance, so the nearest candidate along the axes wins. Without a hit the
                // pixel keeps its own colour. This keeps the blur from mixing excluded colours
                // into the edge of a candidate area.
                for (int32_t d = 1; d <= gap && !lent; ++d) {
                    const int32_t nx[4] = {x - d, x + d, x, x}, ny[4] = {y, y, y - d, y + d};
                    for (int k = 0; k < 4 && !lent; ++k)
                        if (maskAt(nx[k], ny[k]) == 255) px = pixelAt(nx[k], ny[k]), lent = true;
                }
            }
            const int64_t at = int64_t(y) * planeBytesPerLine + x;
            if (src.channels == 1) {
                lcc.plane[0][at] = rgb.plane[0][at] = px[0];
                continue;
            }
            const uint8_t colour[3] = {px[pos[0]], px[pos[1]], px[pos[2]]};
            uint8_t l[3];
            bgpRGBToLCC_8u(colour, l);
            for (int k = 0; k < 3; ++k) rgb.plane[k][at] = colour[k], lcc.plane[k][at] = l[k];
        }
    }
    if (blur.strength > 0) {
        const int planes = src.channels == 1 ? 1 : 3;
        // Both sets are blurred separately, and the loops stop calling the blur after its first
        // failure.
        for (const BgpPlaneSet* set : {&rgb, &lcc})
            for (int k = 0; k < planes && rc > 0; ++k)
                rc = KZFBlur_8u_C1(set->plane[k], set->plane[k], 0, 8, 1, reduced.width, reduced.height,
                                   planeBytesPerLine, planeBytesPerLine, blur.kernel, blur.radius, blur.strength);
        if (rc < 1) return rc;
    }
    // Filling these planes after the blur makes all three RGB planes identical to the blurred one
    // and leaves the constant 128 planes untouched by it.
    if (src.channels == 1) {
        for (int32_t y = 0; y < reduced.height; ++y) {
            const int64_t row = int64_t(y) * planeBytesPerLine;
            std::memcpy(rgb.plane[1] + row, rgb.plane[0] + row, size_t(reduced.width));
            std::memcpy(rgb.plane[2] + row, rgb.plane[0] + row, size_t(reduced.width));
            std::memset(lcc.plane[1] + row, 128, size_t(reduced.width));
            std::memset(lcc.plane[2] + row, 128, size_t(reduced.width));
        }
    }
    *candidates = count;
    BGP_LOG(0x80000004, "MSGOut: %d\n", rc);
    return rc;
}
