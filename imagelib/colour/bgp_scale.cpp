// bgpScaleRGB: the work image of the background module.
#include <algorithm>
#include <vector>

#include "imagelib/colour/bgp_steps.h"
#include "imagelib/colour/bgp_tables.h"

namespace {

// Resamples a page to the work image at another resolution. bgpScaleRGB checks its arguments,
// builds one position table for columns and one for rows, turns the columns into byte offsets, and
// then fills each output row either from the nearest sample or from the mean of nine spread
// samples.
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
    // The distance between samples grows with the reduction: 1200 to 100 gives 12 / 2 = 6 pixels,
    // while 600 to 200 gives 3 / 2 = 1. The horizontal ratio serves both directions.
    const int32_t s = std::clamp((src.xRes / dstRes) / 2, 1, 8);
    const int32_t n = dstChannels;
    // Byte offsets of the three sampled columns of every output pixel (the source's edge
    // repeated), so that the rows run without bounds tests.
    std::vector<int64_t> offsets(size_t(dstWidth) * 3);
    for (int32_t x = 0; x < dstWidth; ++x)
        for (int32_t i = 0; i < 3; ++i)
            offsets[size_t(x) * 3 + i] = int64_t(ClampIndex(int64_t(cols[x]) + (i - 1) * s, src.width)) * src.channels;
    int32_t channel[3];
    // A one-channel output takes the first byte of each source pixel, whatever the channel
    // sequence says.
    for (int32_t k = 0; k < n; ++k) channel[k] = n == 1 ? 0 : pos[k];
    for (int32_t y = 0; y < dstHeight; ++y) {
        uint8_t* out = dst + int64_t(y) * dstBytesPerLine;
        const uint8_t* row[3];
        // The row index is clamped like the columns, so the top and bottom rows repeat where the
        // samples would leave the page.
        for (int32_t i = 0; i < 3; ++i)
            row[i] = src.data + int64_t(ClampIndex(int64_t(rows[y]) + (i - 1) * s, src.height)) * src.bytesPerLine;
        // Entry 1 of the three rows and offsets is the unshifted centre, which is the nearest
        // sample.
        if (plain) {
            for (int32_t x = 0; x < dstWidth; ++x)
                for (int32_t k = 0; k < n; ++k) out[x * n + k] = row[1][offsets[size_t(x) * 3 + 1] + channel[k]];
            continue;
        }
        for (int32_t x = 0; x < dstWidth; ++x) {
            const int64_t* o = &offsets[size_t(x) * 3];
            for (int32_t k = 0; k < n; ++k) {
                const int32_t c = channel[k];
                int sum = 0;
                // Nine bytes add up to at most 2295, so the mean fits a byte again.
                for (const uint8_t* r : row) sum += r[o[0] + c] + r[o[1] + c] + r[o[2] + c];
                out[x * n + k] = uint8_t(sum / 9);
            }
        }
    }
    BGP_LOG(0x80000004, "MSGOut: %d\n", kBgpSuccess);
    return kBgpSuccess;
}
