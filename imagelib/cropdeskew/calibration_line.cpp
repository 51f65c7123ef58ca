// The calibration-line search on a column profile of the strip's first lines, its edges
// down to the backing level, the column marks, and the fill strength from the clean rows.
#include "imagelib/cropdeskew/calibration_line.h"

#include <algorithm>
#include <cstdlib>

#include "imagelib/cropdeskew/cdc_log.h"
#include "imagelib/cropdeskew/cdc_memory.h"
#include "imagelib/cropdeskew/cdc_rounding.h"
#include "imagelib/cropdeskew/ycc_tables.h"

namespace {

// Distances as shares of the resolution, so the search scales with it: at 300, e04 is 12 columns,
// e12 36 and fillLines 480 rows.
struct Lengths {
    int32_t e01, e02, e04, e12, e20, e40, profileLines, fillLines;

    Lengths(int32_t xRes, int32_t yRes)
        : e01(Rnd(0.01 * xRes)), e02(Rnd(0.02 * xRes)), e04(Rnd(0.04 * xRes)), e12(Rnd(0.12 * xRes)),
          e20(Rnd(0.2 * xRes)), e40(Rnd(0.4 * xRes)), profileLines(Rnd(0.12 * yRes)), fillLines(Rnd(1.6 * yRes))
    {
    }
};

// The profile with e04 + 2 spare entries at each end that repeat its end values.
struct Profile {
    int32_t* base;
    int32_t spare, width;
    int32_t& operator[](int32_t x) { return base[spare + x]; }
    // Lets the line test read e04 columns to either side of a column without a bounds check; past
    // an end it then compares with the end's own value.
    void repeatEnds()
    {
        for (int32_t i = 1; i <= spare; ++i) base[spare - i] = base[spare], base[spare + width - 1 + i] = base[spare + width - 1];
    }
    void clear() { std::fill(base, base + width + 2 * spare, 0); }
};

struct Rows {
    const uint8_t** row;  // carried rows first
    int32_t count;
};

// Mean of profile[from .. to]; false when the range is empty.
bool RangeMean(Profile& p, int32_t from, int32_t to, int32_t& mean)
{
    if (to < from) return false;
    int32_t sum = 0;
    for (int32_t x = from; x <= to; ++x) sum += p[x];
    const int32_t n = to - from + 1;
    mean = (sum + n / 2) / n;
    return true;
}

// The fill strength from the rows whose band a .. b - 1 is clean backing; 0 for none.
int32_t FillStrength(const CdcYccTables& ycc, const Rows& rows, Profile& p, int32_t a, int32_t b, int32_t left,
                     int32_t right, const Lengths& l)
{
    // The line profile is overwritten here with the means of the accepted rows, so the line's
    // edges must have been found before.
    p.clear();
    const int32_t n = b - a;
    const int32_t needAlike = Rnd(0.85 * n);
    const int32_t channels = ycc.px.channels;
    int32_t used = 0;
    for (int32_t r = 0; r < rows.count; ++r) {
        const uint8_t* row = rows.row[r] + int64_t(a) * channels;
        int32_t sy = 0, sb = 0, sr = 0;
        for (int32_t i = 0; i < n; ++i) {
            const uint8_t* px = row + int64_t(i) * channels;
            sy += ycc.y(px), sb += ycc.cb(px), sr += ycc.cr(px);
        }
        const int32_t mY = (sy + n / 2) / n, mCb = (sb + n / 2) / n, mCr = (sr + n / 2) / n;
        if (mY < 80 || mY > 223 || std::abs(mCb) > 47 || std::abs(mCr) > 47) continue;
        int32_t near = 0;
        for (int32_t i = 0; i < n; ++i) {
            const uint8_t* px = row + int64_t(i) * channels;
            near += std::abs(mY - ycc.y(px)) <= 31 && std::abs(mCb - ycc.cb(px)) <= 15 && std::abs(mCr - ycc.cr(px)) <= 15;
        }
        // A row counts only when about 85 percent of the band or more lies close to the row's own
        // mean, so that content crossing the band keeps it out.
        if (near < needAlike) continue;
        for (int32_t i = 0; i < n; ++i) p[a + i] += ycc.y(row + int64_t(i) * channels);
        ++used;
    }
    // More than fillLines rows must pass, and at least 30 percent of them all: of 2000 rows, 599
    // give 29 and fail, 600 give 30. The first test also keeps used above 0 for the division
    // below.
    if (used <= l.fillLines || used * 100 / rows.count <= 29) return 0;
    for (int32_t x = a; x < b; ++x) p[x] = (p[x] + used / 2) / used;
    int32_t mIn, mL, mR;
    if (!RangeMean(p, left + l.e01, right - l.e01, mIn) || !RangeMean(p, a, left - 1, mL) ||
        !RangeMean(p, right + 1, b - 1, mR) || std::abs(mL - mR) > 17)
        return 0;
    // The fainter the line against its two sides, the higher the number. Means of 200 inside, 190
    // left and 188 right differ by 10 and 12 and give 4; with 180 on the right the 20 exceeds 17
    // and gives 3.
    const int32_t dL = mIn - mL, dR = mIn - mR, smaller = std::min(dL, dR);
    if (smaller <= 3) return 0;
    if (smaller <= 7) return 5;
    return dL <= 17 && dR <= 17 ? 4 : 3;
}

// The core of the line gets s, bands of e01 columns outwards s + 1, s + 2, ... below 8.
void WriteStrengths(uint8_t* strengths, int32_t width, int32_t left, int32_t right, int32_t e01, int32_t s)
{
    auto put = [&](int32_t from, int32_t to, int32_t v) {
        for (int32_t x = std::max(from, 0); x <= std::min(to, width - 1); ++x) strengths[x] = uint8_t(v);
    };
    const int32_t coreL = left + e01, coreR = right - e01;
    put(coreL, coreR, s);
    if (e01 <= 0) return;
    // Each band starts where the previous one ended: with left 100, e01 3 and s 4, the core starts
    // at 103, columns 100 to 102 get 5, 97 to 99 get 6 and 94 to 96 get 7.
    for (int32_t k = 1; s + k < 8; ++k) {
        put(coreL - k * e01, coreL - (k - 1) * e01 - 1, s + k);
        put(coreR + (k - 1) * e01 + 1, coreR + k * e01, s + k);
    }
}

}  // namespace

void cdcDetectBGCalibrationLine(int32_t doFill, const uint8_t* carried, const uint8_t* strip, uint8_t* flags,
                                uint16_t* map, uint8_t* rowMarks, uint8_t* strengths, int32_t depth,
                                int32_t channels, int32_t channelSeq, int32_t width, int32_t height,
                                int32_t carriedCount, int32_t step, int32_t xResolution, int32_t yResolution,
                                int32_t backgroundVal, int32_t lumDiff)
{
    CDC_LOG(kCdcLogCall, "[%s:%d] %s In\n");
    auto out = [] { CDC_LOG(kCdcLogCall, "[%s:%d] %s Out\n"); };
    const Lengths l(xResolution, yResolution);
    const int32_t D = lumDiff + 16, centre = width >> 1, bg = backgroundVal;
    if (!carried || carriedCount < 0) carriedCount = 0;
    CdcPixelLayout px;
    // These limits let the code below index without checks: the search and the edge walk leave the
    // centre by less than e40 + e20 columns, and the profile needs profileLines rows in the strip.
    if (!flags || !strip || !map || width < 1 || height < 1 || step < 1 || D <= 7 || centre <= l.e12 ||
        centre <= l.e40 + l.e04 + l.e20 || height <= l.profileLines ||
        width < int32_t(float(xResolution) * 0.8f + 0.5f) || height < int32_t(float(yResolution) * 0.8f + 0.5f) ||
        cdcPixelLayoutOf(depth, channels, channelSeq, px) != kCdcOk || int64_t(step) < int64_t(width) * channels)
        return out();
    const CdcYccTables ycc(px);
    const int32_t rowCount = carriedCount + height;
    auto* rowTable = static_cast<const uint8_t**>(cdcAllocateRetry(nullptr, uint64_t(rowCount) * sizeof(void*)));
    const int32_t spare = l.e04 + 2;
    auto* profileMem = static_cast<int32_t*>(cdcAllocateRetry(nullptr, uint64_t(width + 2 * spare) * 4));
    // From here on each exit goes through release, which frees both buffers and logs the end.
    auto release = [&] {
        cdcFree(profileMem, "pnBgLineMem");
        cdcFree(rowTable, "pSrcLine");
        out();
    };
    if (!rowTable || !profileMem) return release();
    // Carried and strip rows are separate blocks; the table gives them one index, carried rows
    // first.
    for (int32_t i = 0; i < carriedCount; ++i) rowTable[i] = carried + int64_t(i) * step;
    for (int32_t i = 0; i < height; ++i) rowTable[carriedCount + i] = strip + int64_t(i) * step;

    CDC_LOG(kCdcLogDetail, "[%s:%d] %s Get background value.\n");
    Profile p{profileMem, spare, width};
    p.clear();
    for (int32_t y = 0; y < l.profileLines; ++y) {
        const uint8_t* row = strip + int64_t(y) * step;
        for (int32_t x = 0; x < width; ++x) p[x] += ycc.y(row + int64_t(x) * channels);
    }
    for (int32_t x = 0; x < width; ++x) p[x] = (p[x] + l.profileLines / 2) / l.profileLines;
    p.repeatEnds();

    CDC_LOG(kCdcLogDetail, "[%s:%d] %s Detect calibration line.\n");
    // With bg 180 and lumDiff 20, D is 36: a column must reach 216 and differ by 36 or more from
    // the column e04 away on at least one side.
    auto isLine = [&](int32_t c) {
        return p[c] >= bg + D && (std::abs(p[c] - p[c + l.e04]) >= D || std::abs(p[c] - p[c - l.e04]) >= D);
    };
    int32_t c = -1;
    for (int32_t i = 0; i < l.e40 && c < 0; ++i) {
        if (isLine(centre - i)) c = centre - i;
        else if (isLine(centre + i)) c = centre + i;
    }
    const int32_t inner = l.e01 + l.e04 + l.e12;
    // Lower than the level that finds the line, so that its sloping flanks are kept: for bg 180
    // and lumDiff 20, 196 against 216.
    const int32_t edgeLevel = Rnd(0.8 * lumDiff) + bg;
    if (c < inner || c >= width - inner) return release();
    int32_t left = -1, right = -1;
    for (int32_t k = 1; k <= l.e20 && left < 0; ++k)
        if (p[c - k] < edgeLevel) left = std::max(0, c - k + 1);
    if (left < 0 || left < centre - l.e20) return release();
    for (int32_t k = 1; k <= l.e20 && right < 0; ++k)
        if (p[c + k] < edgeLevel) right = std::min(c + k - 1, width - 1);
    if (right < 0 || right >= centre + l.e20) return release();
    const int32_t w = right - left + 1;
    if (w >= 2 * l.e12) return release();

    const int32_t markFrom = std::max(0, left - l.e01), markTo = std::min(width - 1, right + l.e01);
    for (int32_t x = markFrom; x <= markTo; ++x) flags[x] = 0;
    CDC_LOG(kCdcLogDetail, "[%s:%d] %s Check POIPos.\n");
    const int32_t reach = l.e04 + l.e12;
    for (int32_t x = markFrom; x <= markTo; ++x) {
        if (flags[x]) continue;
        int32_t found = -1;
        // The nearest column still flagged replaces the cleared one, the right one on a tie. With
        // 95 to 110 cleared and 94 and 111 flagged, column 102 maps to 94 and 103 to 111.
        for (int32_t d = 1; d < reach && found < 0; ++d) {
            if (x + d < width && flags[x + d]) found = x + d;
            else if (x - d >= 0 && flags[x - d]) found = x - d;
        }
        // Columns are taken left to right, so the left neighbour's entry is already settled when
        // it is copied for want of a flagged column within reach.
        if (found >= 0) map[x] = uint16_t(found);
        else if (x > 0) map[x] = map[x - 1];
    }

    const int32_t a = left - l.e12, b = right + 1 + l.e12;
    if (doFill && w >= l.e02 && a >= 0 && b < width && rowCount >= l.fillLines && rowMarks && strengths) {
        const int32_t s = FillStrength(ycc, Rows{rowTable, rowCount}, p, a, b, left, right, l);
        if (s > 0) {
            // rowMarks points at the strip's first row, so the caller must provide carriedCount
            // entries before it. Without a strength, marks and strengths stay as they were.
            std::fill(rowMarks - carriedCount, rowMarks + height, uint8_t(255));
            WriteStrengths(strengths, width, left, right, l.e01, s);
        }
    }
    release();
}
