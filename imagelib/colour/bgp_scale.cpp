// bgpScaleRGB: the work image of the background module.
#include <algorithm>

#include "imagelib/colour/bgp_steps.h"
#include "imagelib/colour/bgp_tables.h"

namespace {

bool ValidSource(const BgpImage& s, int32_t bits)
{
    return s.data && bits == 8 && (s.channels == 1 || s.channels == 3 || s.channels == 4) &&
           uint32_t(s.sequence) <= 5 && s.height >= 1 && s.width >= 1 && s.bytesPerLine >= 1;
}

}  // namespace

int32_t bgpScaleRGB(const BgpImage& src, uint8_t* dst, int32_t bits, int32_t dstChannels, int32_t dstSequence,
                    int32_t dstWidth, int32_t dstHeight, int32_t dstBytesPerLine, int32_t dstRes, bool plain)
{
    BGP_LOG(0x80000004, "In\n");
    if (!dst || !ValidSource(src, bits) || (dstChannels != 1 && dstChannels != 3) || uint32_t(dstSequence) > 1 ||
        dstWidth < 1 || dstHeight < 1 || dstBytesPerLine < 1 || dstRes < 50 || src.xRes < 1 || src.yRes < 1) {
        BGP_WRONG_PARAMETERS();
        return kBgpWrongParameters;
    }
    int32_t pos[4] = {0, 1, 2, 0};
    bgpGetRGBChannelSequence(src.channels, src.sequence, pos);
    BgpTable cols, rows;
    int32_t rc = cols.Build(dstRes, src.xRes, dstWidth, src.width);
    if (rc == kBgpSuccess) rc = rows.Build(dstRes, src.yRes, dstHeight, src.height);
    if (rc != kBgpSuccess) return rc;
    const int32_t s = std::clamp((src.xRes / dstRes) / 2, 1, 8);
    const int32_t n = dstChannels;
    const auto at = [&](int64_t c, int64_t r) {
        return src.data + int64_t(ClampIndex(r, src.height)) * src.bytesPerLine +
               int64_t(ClampIndex(c, src.width)) * src.channels;
    };
    for (int32_t y = 0; y < dstHeight; ++y) {
        uint8_t* out = dst + int64_t(y) * dstBytesPerLine;
        const int32_t r = rows[y];
        for (int32_t x = 0; x < dstWidth; ++x) {
            const int32_t c = cols[x];
            for (int32_t k = 0; k < n; ++k) {
                const int32_t p = n == 1 ? 0 : pos[k];
                if (plain) {
                    out[x * n + k] = at(c, r)[p];
                    continue;
                }
                int sum = 0;
                for (int dy = -s; dy <= s; dy += s)
                    for (int dx = -s; dx <= s; dx += s) sum += at(c + dx, r + dy)[p];
                out[x * n + k] = uint8_t(sum / 9);
            }
        }
    }
    BGP_LOG(0x80000004, "MSGOut: %d\n", kBgpSuccess);
    return kBgpSuccess;
}
