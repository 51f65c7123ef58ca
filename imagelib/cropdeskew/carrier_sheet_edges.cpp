// Sheet edges in the edge map. Lines step with a 12-bit fixed-point slope and whole
// runs are cleared with memset; only the level check reads single pixels.
#include "imagelib/cropdeskew/carrier_sheet_edges.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "imagelib/cropdeskew/carrier_skew_frame.h"
#include "imagelib/cropdeskew/cdc_log.h"

namespace {

// Edges that belong to the carrier sheet are wiped from the edge map, so that a later search meets
// the document's borders instead. cdcsCSRemoveEdge turns the skew angle into one fixed-point slope
// and clears the top, left, right and, on request, bottom regions along lines of that slope, with
// EdgePlane clipping each run to the image. cdcsCheckCSBackground leaves the map alone: it
// compares mean luminance beside the left and right borders with the sheet level and only ever
// lowers the caller's flags.
struct EdgePlane {
    const uint8_t* lum;
    uint8_t* edge;
    int W, H, lumStep, edgeStep;
    int64_t E;  // slope in 1/4096

    // Adding 2048, half of 4096, rounds to the nearest row. With E = 71, a column 1000 to the
    // right gives (71000 + 2048) >> 12 = 17 rows down. The product is 64-bit so that wide images
    // cannot overflow it.
    int rowAt(int x0, int y0, int x) const { return y0 + int((int64_t(x - x0) * E + 2048) >> 12); }
    // The opposite sign makes this line perpendicular to the one of rowAt: with E = 71, going 1000
    // rows down moves it 17 columns to the left.
    int columnAt(int x0, int y0, int y) const { return x0 - int((int64_t(y - y0) * E + 2048) >> 12); }
    // Clears columns [from, to] of row y, clipped to the plane.
    void clear(int y, int from, int to) const
    {
        if (y < 0 || y >= H) return;
        // A run wholly outside ends with from above to, as 120 to 130 on a width of 100 becomes
        // 120 to 99, and clears nothing. Callers may therefore pass unclipped columns.
        from = std::max(from, 0), to = std::min(to, W - 1);
        if (from <= to) std::memset(edge + int64_t(y) * edgeStep + from, 0, size_t(to - from + 1));
    }
    void clearRows(int from, int to) const
    {
        for (int y = std::max(from, 0); y <= std::min(to, H - 1); ++y) clear(y, 0, W - 1);
    }
    // Edge directions on ground of the sheet's level are the sheet's own texture.
    void dropSheetLevel(int y, int x, int level, int levelDiff) const
    {
        uint8_t& e = edge[int64_t(y) * edgeStep + x];
        // Only the two bits of 0x30 are removed; 0xCF keeps the other six. The comparison is
        // strict: with level 200 and difference 32, a pixel of 169 loses its bits and one of 168
        // keeps them.
        if ((e & 0x30) && std::abs(level - lum[int64_t(y) * lumStep + x]) < levelDiff) e &= 0xCF;
    }
    // Everything on one side of the line through (x0, y0): above it or, with below, under it.
    void clearBeyondLine(int x0, int y0, bool below, double angle) const
    {
        // The rows at the two image sides bound a wedge. Rows beyond it are cleared whole, and
        // those inside are cut by the loop: with yL = 40 and yR = 50, clearing above takes rows 0
        // to 40 at once.
        const int yL = rowAt(x0, y0, 0), yR = rowAt(x0, y0, W - 1);
        if (below)
            clearRows(std::max(std::max(yL, yR) - 1, 0), H - 1);
        else
            clearRows(0, std::min(std::min(yL, yR), H - 1));
        // Where the line crosses a row, the part of the row on the cleared side goes.
        const bool toEnd = (angle <= 0) != below;
        // An angle of 0 or less makes the line fall to the right, so on a crossed row the part
        // above the line lies to the right of the crossing; clearing below reverses this. Columns
        // are taken in pairs from both ends inwards, and an odd width merely visits the middle one
        // twice.
        for (int j = 1; j <= (W + 1) / 2; ++j) {
            for (int x : {j - 1, W - j}) {
                if (toEnd)
                    clear(rowAt(x0, y0, x), x, W - 1);
                else
                    clear(rowAt(x0, y0, x), 0, x);
            }
        }
    }
};

}  // namespace

void cdcsCSRemoveEdge(const uint8_t* pLum, uint8_t* pEdgeMap, int nWidth, int nHeight, int nLumBytesPerLine,
                      int nEdgeBytesPerLine, double dAngle, int nResolution, int nDoCropLeft, int nDoCropRight,
                      int nDoCropBottom, const int32_t* pnBorderX, const int32_t* pnBorderY, int nMarkLX, int nMarkLY,
                      int nMarkRX, int nMarkRY, int nDoCheckLevel, int nLevel, int nLevelDiff)
{
    CDC_LOG(kCdcLogCall, "[%s:%d] %s In\n");
    if (!pLum || !pEdgeMap || !pnBorderX || !pnBorderY || nWidth <= 0 || nHeight <= 0) {
        CDC_LOG(kCdcLogCall, "[%s:%d] %s Out\n");
        return;
    }
    // The angle is in degrees and its sign is turned: -1 degree gives tan(0.01745) * 4096, about
    // 71.
    const EdgePlane p{pLum, pEdgeMap, nWidth, nHeight, nLumBytesPerLine, nEdgeBytesPerLine,
                      Rnd(std::tan(-dAngle * 0.01745329) * 4096)};
    // At a resolution of 200 these are 8, 16 and 40 pixels.
    const int g4 = Rnd(0.04 * nResolution), g8 = Rnd(0.08 * nResolution), g20 = Rnd(0.2 * nResolution);
    const int half = nWidth / 2;

    // The line is moved down by g4, so the border's own edge is cleared along with what lies above
    // it.
    p.clearBeyondLine(pnBorderX[0], pnBorderY[0] + g4, false, dAngle);

    // The pattern's end is carried along the skewed side to the border's row, and the one further
    // inside wins.
    const int xL = std::max(p.columnAt(nMarkLX, nMarkLY, pnBorderY[1]), pnBorderX[1]);
    // A cropped side is cleared to a little inside the line, an uncropped one only well outside
    // it: at resolution 200, xL = 300 gives 316 or 260.
    const int baseL = nDoCropLeft ? xL + g8 : xL - g20;
    for (int y = 0; y < nHeight; ++y) {
        const int n = p.columnAt(baseL, pnBorderY[1], y);
        // Where the line has left the image the row is skipped, level check included.
        if (n < 0) continue;
        p.clear(y, 0, n);
        // Stops before the middle column, where the right-hand loop ends, so the two checks do not
        // overlap.
        if (nDoCheckLevel)
            for (int x = n + 1; x < half; ++x) p.dropSheetLevel(y, x, nLevel, nLevelDiff);
    }

    // Mirror of the left side: here the smaller column is the inner one.
    const int xR = std::min(p.columnAt(nMarkRX, nMarkRY, pnBorderY[2]), pnBorderX[2]);
    const int baseR = nDoCropRight ? xR - g8 : xR + g20;
    for (int y = 0; y < nHeight; ++y) {
        const int n = p.columnAt(baseR, pnBorderY[2], y);
        if (n >= nWidth) continue;
        p.clear(y, n, nWidth - 1);
        if (nDoCheckLevel)
            for (int x = std::min(std::max(n, 0) - 1, nWidth - 1); x >= half; --x)
                p.dropSheetLevel(y, x, nLevel, nLevelDiff);
    }

    // Moved up by g4, so that the bottom border's own edge goes as well.
    if (nDoCropBottom) p.clearBeyondLine(pnBorderX[3], pnBorderY[3] - g4, true, dAngle);
    CDC_LOG(kCdcLogCall, "[%s:%d] %s Out\n");
}

namespace {
// Integer mean of up to length pixels of line y from x stepping by dir; false when none.
bool windowMean(const CDCInfo& info, int y, int x, int dir, int length, int* mean)
{
    int sum = 0, count = 0;
    for (int i = 0; i < length; ++i, x += dir) {
        // Columns off the image are left out of both sum and count, so they do not darken the
        // mean. The row is not tested here; checkBorder keeps it in range.
        if (x < 0 || x >= info.SampleWidth) continue;
        sum += info.pSmpImageLum[int64_t(y) * info.nSmpWidthStep + x];
        ++count;
    }
    // Without a mean the caller leaves its flag unchanged.
    if (count == 0) return false;
    *mean = sum / count;
    return true;
}

// Looks at up to five rows from the border point down, and a single deviating row is enough to
// clear a flag. For the left border (inward 1) at column 100 with gap 12 and length 10, the inner
// window is columns 112 to 121 and the outer one 88 down to 79.
void checkBorder(const CDCInfo& info, int x0, int y0, int inward, int level, int levelDiff, int gap, int length,
                 int* doCheck, int* doCheckOut)
{
    for (int y = std::max(y0, 0); y <= y0 + 4 && y < info.SampleHeight; ++y) {
        int mean = 0;
        if (windowMean(info, y, x0 + inward * gap, inward, length, &mean) && std::abs(mean - level) >= levelDiff)
            *doCheck = 0;
        if (doCheckOut && windowMean(info, y, x0 - inward * gap, -inward, length, &mean) &&
            std::abs(mean - level) >= levelDiff)
            *doCheckOut = 0;
    }
}
}  // namespace

void cdcsCheckCSBackground(const CDCInfo* pCDCInfo, int nDoCheck, int nLevel, int nLevelDiff, int* pnDoCheckLeft,
                           int* pnDoCheckRight, int* pnDoCheckOutLeft, int* pnDoCheckOutRight, int nGap, int nLength)
{
    CDC_LOG(kCdcLogCall, "[%s:%d] %s In\n");
    if (nDoCheck && pCDCInfo && pCDCInfo->pSmpImageLum) {
        const CroppingInfo& c = pCDCInfo->CroppingInfo;
        // A side whose flag is already 0 is not measured at all, and its out flag then stays as
        // given.
        if (pnDoCheckLeft && *pnDoCheckLeft)
            checkBorder(*pCDCInfo, c.nBorderPos_L_X, c.nBorderPos_L_Y, 1, nLevel, nLevelDiff, nGap, nLength,
                        pnDoCheckLeft, pnDoCheckOutLeft);
        if (pnDoCheckRight && *pnDoCheckRight)
            checkBorder(*pCDCInfo, c.nBorderPos_R_X, c.nBorderPos_R_Y, -1, nLevel, nLevelDiff, nGap, nLength,
                        pnDoCheckRight, pnDoCheckOutRight);
    }
    CDC_LOG(kCdcLogCall, "[%s:%d] %s Out\n");
}
