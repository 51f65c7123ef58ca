// Missing-pixel counts over the four corner triangles of the output mask.
#include "imagelib/cropdeskew/cut_corners.h"

#include <algorithm>

#include "imagelib/cropdeskew/cdc_log.h"
#include "imagelib/cropdeskew/cdc_rounding.h"

namespace {

// Decides whether a page has a cut corner by counting mask pixels of value 0 or 128 inside a
// triangle at each corner. The detector derives the triangle and a pixel threshold from the
// expected corner size, then tries the corners in turn and stops at the first that reaches the
// threshold.
bool Missing(uint8_t m) { return m == 0 || m == 128; }

struct Triangle {
    int32_t legW, legH;
    // Legs of 100 columns and 50 rows give 4096, or 2 columns per row; at row 10 the width is 100
    // - ((1024 + 40960) >> 11) = 80.
    int64_t slope;  // columns per row, 11 fraction bits

    // The triangle's width at row j from the corner, rounded.
    int32_t widthAt(int32_t j) const { return legW - int32_t((1024 + j * slope) >> 11); }
};

int64_t MissingInCorner(const uint8_t* mask, int32_t width, int32_t height, int32_t stride, const Triangle& t,
                        bool bottom, bool right)
{
    int64_t count = 0;
    for (int32_t j = 0; j < std::min(t.legH, height); ++j) {
        // Row 0 of the triangle is the image's outermost row, so a bottom corner is walked
        // upwards.
        const uint8_t* row = mask + int64_t(bottom ? height - 1 - j : j) * stride;
        const int32_t n = t.widthAt(j);
        int32_t from = 0, to = 0;
        if (right) {
            if (n <= 0) continue;
            // A triangle wider than the image is clipped at column 0.
            from = std::max(0, width - n), to = width;
        } else {
            to = n <= 0 ? 1 : std::min(n, width);
        }
        for (int32_t x = from; x < to; ++x) count += Missing(row[x]);
    }
    return count;
}

}  // namespace

int cdcDetectOutOfDocumentCorners(int32_t* doCutCorner, const uint8_t* mask, int32_t width, int32_t height,
                                  int32_t stride, int32_t cornerW, int32_t cornerH, double ratio)
{
    CDC_LOG(kCdcLogDetail, "[%s:%d] %s In\n");
    // Cleared before the checks, so a refused call also reports no cut corner.
    if (doCutCorner) *doCutCorner = 0;
    int rc = kCdcOk;
    if (!doCutCorner || !mask || width < 1 || height < 1 || stride < width) {
        CDC_LOG(kCdcLogError, "[%s:%d] %s Error!! Wrong parameters.\n");
        rc = kCdcWrongParameters;
    } else {
        const int32_t legW = Rnd(1.1 * cornerW), legH = Rnd(1.1 * cornerH);
        // The final shift halves the rectangle to a triangle: ratio 0.5 with a 100 by 80 corner
        // gives 3880 >> 1 = 1940 pixels.
        const int64_t threshold = int64_t(ratio * 0.97 * cornerW * cornerH + 0.5) >> 1;
        // The leg test also keeps the division below from a zero height. A threshold of 0 would be
        // met by a corner with nothing missing, so such small corners are reported as uncut.
        if (legW >= 1 && legH >= 1 && threshold >= 1) {
            const Triangle t{legW, legH, int64_t(double(legW) / legH * 2048 + 0.5)};
            // Top-left, top-right, bottom-left, bottom-right.
            for (int corner = 0; corner < 4 && !*doCutCorner; ++corner)
                if (MissingInCorner(mask, width, height, stride, t, corner >= 2, corner % 2 == 1) >= threshold)
                    *doCutCorner = 1;
        }
        CDC_LOG(kCdcLogDetail, "[%s:%d] %s DoCutCorner=%d\n", *doCutCorner);
    }
    CDC_LOG(kCdcLogDetail, "[%s:%d] %s MSGOut: %d\n", rc);
    return rc;
}
