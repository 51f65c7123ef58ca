// bgpDetectDocThreshold and KZBGPAutoThreshold: the threshold between document content
// and paper, the lowest left foot among the dominant peaks of a 100-dpi histogram.
#include <algorithm>
#include <vector>

#include "imagelib/colour/bgp_histogram.h"
#include "imagelib/colour/bgp_steps.h"
#include "imagelib/colour/bgp_tables.h"

namespace {

// Finds a grey level by sampling the page on a coarse grid, blurring the histogram of the samples
// and removing its peaks one after another. Each peak within the limits offers its left foot, and
// the lowest foot becomes the threshold. KZBGPAutoThreshold is the outer call: it sorts bad input
// into separate return codes, passes the page on with fixed settings, and writes the caller's
// results only on success.
constexpr int32_t kBins = 256, kMargin = 32;

bool ValidPage(const BgpImage& s, int32_t bits)
{
    // The unsigned cast also rejects a negative sequence.
    return s.data && bits == 8 && (s.channels == 1 || s.channels == 3 || s.channels == 4) &&
           uint32_t(s.sequence) <= 5 && s.height >= 1 && s.width >= 1 && s.xRes >= 50 && s.bytesPerLine >= 1 &&
           s.yRes >= 50;
}

}  // namespace

int32_t bgpDetectDocThreshold(const BgpDocThreshold& a, const BgpImage& src, int32_t bits, int32_t* found,
                              uint8_t* threshold)
{
    BGP_LOG(0x80000004, "In\n");
    const int32_t res = a.analysisRes;
    if (!found || !threshold || !ValidPage(src, bits) || res < 50) {
        BGP_WRONG_PARAMETERS();
        return kBgpWrongParameters;
    }
    // The grid size is truncated: 2480 pixels at 300 dpi and an analysis resolution of 100 give
    // 826 samples.
    const int32_t n = int32_t(double(res) * src.width / src.xRes), m = int32_t(double(res) * src.height / src.yRes);
    int32_t got = 0;
    uint8_t level = a.defaultThreshold;
    // A page smaller than one grid cell has no samples: nothing found.
    if (n >= 1 && m >= 1) {
        BgpTable cols, rows;
        int32_t rc = cols.Build(res, src.xRes, n, src.width);
        if (rc == kBgpSuccess) rc = rows.Build(res, src.yRes, m, src.height);
        if (rc != kBgpSuccess) return rc;
        int32_t pos[4] = {0, 1, 2, 0};
        bgpGetRGBChannelSequence(src.channels, src.sequence, pos);
        std::vector<int32_t> hist(kBins + 2 * kMargin, 0), smooth(kBins + 2 * kMargin, 0);
        // A floor of -1 lets level 0 in. With the flag set, samples at or below floorValue are
        // left out of the histogram.
        const int32_t floor = a.floorFlag ? a.floorValue : -1;
        for (int32_t y = 0; y < m; ++y) {
            const uint8_t* row = src.data + int64_t(rows[y]) * src.bytesPerLine;
            for (int32_t x = 0; x < n; ++x) {
                const uint8_t* px = row + int64_t(cols[x]) * src.channels;
                // The second channel counts double: 100, 200, 60 gives 560 >> 2 = 140. pos
                // supplies the byte offsets for the page's channel order.
                const int32_t v = src.channels == 1 ? px[0] : (px[pos[0]] + 2 * px[pos[1]] + px[pos[2]]) >> 2;
                if (v > floor) ++hist[size_t(kMargin + v)];
            }
        }
        rc = bgpGaussianBlur(hist.data() + kMargin, smooth.data() + kMargin, kBins, kMargin, 8, true, 0);
        if (rc < 1) return rc;
        int32_t* h = smooth.data() + kMargin;
        const double area = double(res) * res;
        // The minima scale with the samples in a square inch: at resolution 100 the first two are
        // 300 and 50.
        BgpPeakQuery q{int32_t(0.03 * area + 0.5), int32_t(0.005 * area + 0.5), int32_t(a.peakRatio * area + 0.5),
                       15};
        // This is the whole grid, including samples the floor left out, so the percentages below
        // refer to the page and not to the histogram.
        const int64_t samples = int64_t(n) * m;
        int64_t removed = 0;
        int32_t accepted = 1;
        // Each round clears the peak it found, so the loop ends with the histogram at the latest.
        for (int32_t round = 0; round < kBins; ++round) {
            BgpPeakInfo peak;
            rc = bgpGetCOIInfo(h, kBins, q, &peak);
            if (rc < 1) return rc;
            if (!peak.found) break;
            const int32_t p = peak.position;
            for (int32_t b = std::max(p - peak.leftWidth, 0); b < std::min(p + peak.rightWidth, kBins); ++b) {
                removed += h[b];
                h[b] = 0;
            }
            const int64_t pct = removed * 100 / samples;
            // accepted starts at 1, so this stops only once a foot has been taken. If a first peak
            // of 50 percent was accepted and a second brings the total to 92, the second is
            // ignored; a single peak of 95 percent is still examined.
            if (pct >= 90 && accepted > 1) break;
            if (p < a.upperLimit && p >= a.lowerLimit && p - peak.leftWidth >= a.minRise) {
                const uint8_t foot = uint8_t(std::clamp(p - peak.leftWidth, 0, 255));
                // The first foot replaces the default even when it is higher. Peaks at 230 and 120
                // with left widths 20 and 30 offer 210 and 90, and 90 stays.
                if (!got || foot < level) level = foot;
                got = 1;
                ++accepted;
            }
            // This test comes after the foot is taken, so the peak that passes 60 percent still
            // counts.
            if (pct >= 60) break;
        }
    }
    *found = got;
    *threshold = level;
    BGP_LOG(0x80000005, "Do get threshold: %d\n", got);
    BGP_LOG(0x80000005, "Threshold: %d\n", level);
    BGP_LOG(0x80000004, "MSGOut: %d\n", kBgpSuccess);
    return kBgpSuccess;
}

int32_t KZBGPAutoThreshold(const uint8_t* pSrc, int32_t bits, int32_t channels, int32_t sequence, int32_t width,
                           int32_t height, int32_t bytesPerLine, int32_t xRes, int32_t yRes, int32_t floorFlag,
                           int32_t floorValue, int32_t* pFound, int32_t* pThreshold)
{
    BGP_LOG(0x80000003, "In\n");
    int32_t rc = kBgpSuccess;
    // The order of the tests decides the code returned when several things are wrong: missing
    // pointers or resolutions first, then unsupported formats, then sizes and floor, then page
    // extent.
    if (!pThreshold || !pFound || xRes <= 0 || !pSrc || yRes <= 0) {
        BGP_WRONG_PARAMETERS();
        rc = kBgpWrongParameters;
    } else if (bits != 8 || (channels != 1 && channels != 3 && channels != 4) || xRes < 50 ||
               uint32_t(sequence) > 5 || yRes < 50) {
        BGP_LOG(0x80000001, "Error!! Not support mode.\n");
        rc = kBgpNotSupported;
    } else if (height <= 0 || width <= 0 || int64_t(channels) * width > bytesPerLine ||
               (floorFlag && (floorValue < 0 || floorValue > 255))) {
        BGP_WRONG_PARAMETERS();
        rc = kBgpWrongParameters;
    } else if (width < xRes || height < yRes || width > 65535 || height > 65535) {
        // A page under one inch in either direction ends here, and so does one with a side above
        // 65535 pixels.
        BGP_LOG(0x80000001, "Too small document.\n");
        rc = kBgpTooSmall;
    } else {
        const BgpImage page{pSrc, channels, sequence, width, height, bytesPerLine, xRes, yRes};
        int32_t found = 0;
        uint8_t level = 127;
        // Only the floor comes from the caller. Locals receive the results, so a failure leaves
        // pFound and pThreshold as they were.
        rc = bgpDetectDocThreshold({floorFlag != 0, floorValue, 0.2, 100, 127, 256, 0, 0}, page, 8, &found, &level);
        if (rc == kBgpSuccess) {
            *pFound = found;
            *pThreshold = level;
            BGP_LOG(0x80000004, "Do get threshold: %d\n", found);
            BGP_LOG(0x80000004, "Threshold: %d\n", level);
        }
    }
    BGP_LOG(0x80000003, "MSGOut: %d\n", rc);
    return rc;
}
