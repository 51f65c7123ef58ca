// Information points, the clean-peak discount, the level image and the grouping.
#include "imagelib/blankpage/information_points.h"

#include <cstdlib>

#include "imagelib/helpers/histogram_peaks.h"
#include "imagelib/services/logger.h"

namespace {

// Finds sharp brightness steps in the thumbnail and gathers them into clusters. CollectInfoPoints
// builds a histogram of the interior samples while TestSample and Record mark the map and fill the
// shared list; it may then reset the count to 0. CollectLevelPoints derives a two-level image from
// the same thumbnail and overwrites that list from entry 0, so earlier entries must be used before
// it runs. GroupInfoPoints reads both list and map and writes labels into the map, so
// CollectInfoPoints must have sized the map first.
void Record(const BlankPageWork& work, InfoPoints& points, int64_t j, int32_t r, int32_t c)
{
    points.map[size_t(j)] = 255;
    // With nMaxNumInfo = 100, entries 0 to 100 are written, so the list needs 101 records. Later
    // points only raise the count and stay 255 in the map, like samples without information.
    if (points.numInfo <= work.nMaxNumInfo) {
        work.pInfoList[points.numInfo].nX = c;
        work.pInfoList[points.numInfo].nY = r;
        points.map[size_t(j)] = 0;
    }
    ++points.numInfo;
}

bool Plain(int32_t v) { return v != 0 && v != 255; }

// The horizontal and vertical contrast tests of the sample at j (row r, column c), which
// has all eight neighbours. Unless the page is saturated, a sample by a white one (the
// painted-out backing, clipped paper) gives no point and a sample gives at most one.
void TestSample(const BlankPageWork& work, InfoPoints& points, int64_t j, int32_t r, int32_t c)
{
    const uint8_t* t = work.pThumb;
    const int32_t w = work.nThumbWidth, contrast = work.nInfoContrast, v = t[j];
    const int32_t ul = t[j - w - 1], u = t[j - w], ur = t[j - w + 1], l = t[j - 1], rt = t[j + 1];
    const int32_t dl = t[j + w - 1], dn = t[j + w], dr = t[j + w + 1];
    // On a saturated page both tests run, so one sample can take two list entries with the same
    // position and count twice.
    if (work.IsSaturated) {
        if (std::abs(v - rt) > contrast) Record(work, points, j, r, c);
        if (std::abs(v - dn) > contrast) Record(work, points, j, r, c);
        return;
    }
    // The right neighbour is missing here because the tests below check it themselves: the first
    // refuses 0 and 255, the second only 255.
    const bool whiteAround = ul == 255 || u == 255 || ur == 255 || l == 255 || dl == 255 || dn == 255 || dr == 255;
    if (Plain(v) && Plain(rt) && !whiteAround && std::abs(v - rt) > contrast) {
        Record(work, points, j, r, c);
        return;
    }
    if (Plain(v) && Plain(dn) && !whiteAround && rt != 255 && std::abs(v - dn) > contrast)
        Record(work, points, j, r, c);
}

// The count of the histogram's tail beyond the main peak on the ink's side; empty
// tails answer -1.
int32_t TailCount(const int32_t* h, const BlankPageWork& work, int32_t mode, int32_t rightWidth, int32_t leftWidth)
{
    int32_t from, to;
    if (work.PaperLevel > 128) {
        const int32_t d = mode - leftWidth;
        // The gap keeps the peak's own slope out of the sum: mode 200 with leftWidth 20 gives d =
        // 180 and sums levels 0 to 169.
        if (d >= 11) {
            from = 0, to = d - 11;
        } else if (d >= 1 && d <= 9) {
            from = 0, to = d - 1;
        } else {
            return -1;
        }
    } else {
        const int32_t d = mode + rightWidth;
        if (d <= 245) {
            from = d + 10, to = 255;
        } else if (d <= 255) {
            from = d, to = 255;
        } else {
            return -1;
        }
    }
    int32_t sum = 0;
    for (int32_t i = from < 0 ? 0 : from; i <= to; ++i) sum += h[i];
    return sum;
}

}  // namespace

void CollectInfoPoints(const BlankPageWork& work, InfoPoints& points)
{
    const int32_t w = work.nThumbWidth, h = work.nThumbHeight;
    const int64_t size = int64_t(w) * h;
    const uint8_t* t = work.pThumb;
    points.map.assign(size_t(size), 0);
    if (size > 0) points.map[0] = 255;
    int32_t hist[256] = {};
    int32_t modeLevel = 0, modeCount = 0;
    for (int64_t j = 1; j + 1 < size; ++j) {
        points.map[size_t(j)] = 255;
        const int32_t r = int32_t(j / w), c = int32_t(j % w);
        if (!IsInterior(r, c, w, h)) continue;
        const int32_t v = t[j];
        // The mode is taken before the smoothing below, which therefore cannot move it; on a tie
        // the level that reached the count first stays.
        if (++hist[v] > modeCount) {
            modeCount = hist[v];
            modeLevel = v;
        }
        TestSample(work, points, j, r, c);
    }

    // Flattens single-level spikes in place, sparing the two known peaks: counts 60, 100, 80
    // become 60, 70, 80. Going upwards, each level is compared with a lower neighbour that may
    // already be smoothed.
    for (int i = 1; i <= 254; ++i) {
        if (i == work.FirstPeakLevel || i == work.SecondPeakLevel) continue;
        if (hist[i + 1] < hist[i] && hist[i - 1] < hist[i] && hist[i + 1] > 50 && hist[i - 1] > 50)
            hist[i] = (hist[i - 1] + hist[i + 1]) >> 1;
    }
    MDBG(1, "", "", "[%s:%d] NumInfo = %d\n", VeltroSourceName(__FILE__), __LINE__, points.numInfo);

    int32_t symmetric = 0, tail = 0;
    // Only a full list is worth discounting; with fewer points, a saturated page or user above 60
    // the count stands and tail stays 0.
    if (points.numInfo >= work.nMaxNumInfo && !work.IsSaturated && work.user <= 60) {
        int32_t rightWidth = 0, leftWidth = 0;
        HistogramPeakWidth(hist, points.numInfo, &symmetric, &rightWidth, &leftWidth);
        tail = TailCount(hist, work, modeLevel, rightWidth, leftWidth);
        const bool small = tail < 30;  // an empty tail (-1) is small
        // Both widths must be nonzero. The discount resets only the count; the map marks and list
        // entries stay as they are.
        if (rightWidth && leftWidth &&
            ((symmetric && tail <= 49) || (small && std::abs(rightWidth - leftWidth) <= 16)))
            points.numInfo = 0;
    }
    MDBG(1, "", "", "[%s:%d] IsSymmetry = %d\n", VeltroSourceName(__FILE__), __LINE__, symmetric);
    MDBG(1, "", "", "[%s:%d] Temp = %d\n", VeltroSourceName(__FILE__), __LINE__, tail < 0 ? 0 : tail);
    MDBG(1, "", "", "[%s:%d] NumInfo = %d\n", VeltroSourceName(__FILE__), __LINE__, points.numInfo);
    MDBG_IMG(0, points.map.data(), w, h, w, 2, 200, 200, "blank_Info.tif");
}

void CollectLevelPoints(const BlankPageWork& work, InfoPoints& points)
{
    const int32_t w = work.nThumbWidth, h = work.nThumbHeight;
    const int64_t size = int64_t(w) * h;
    const int32_t limit = work.nMaxHistIndex > 10 ? work.nMaxHistIndex - 10 : 50;
    // Fixed-point stretch with 10 fraction bits, mapping limit to about 255. For nMaxHistIndex 59,
    // limit is 49 and gain 5328, so level 43 gives 223 and turns white while 42 gives 218 and
    // stays black.
    const int32_t gain = int32_t(255.0 / limit * 1024);
    points.level.assign(size_t(size), 0);
    for (int64_t j = 0; j + 1 < size; ++j) {
        const int32_t v = work.pThumb[j];
        points.level[size_t(j)] = (v >= limit || ((v * gain) >> 10) >= 221) ? 255 : 0;
    }
    MDBG_IMG(0, points.level.data(), w, h, w, 2, 200, 200, "blank_level.tif");
    points.levelCount = 0;
    for (int64_t j = 1; j + 1 < size; ++j) {
        const int32_t r = int32_t(j / w), c = int32_t(j % w);
        if (!IsInterior(r, c, w, h)) continue;
        // Levels are only 0 or 255, so for a contrast from 0 to 254 each change towards the right
        // neighbour counts; changes between rows are not looked at.
        if (std::abs(int32_t(points.level[size_t(j)]) - points.level[size_t(j + 1)]) <= work.nInfoContrast) continue;
        if (points.levelCount <= work.nMaxNumInfo) {
            work.pInfoList[points.levelCount].nX = c;
            work.pInfoList[points.levelCount].nY = r;
        }
        ++points.levelCount;
    }
}

// The caller must keep count within the entries really stored, not the running total. Each point
// may open its own class, so pClassList needs count + 1 records.
Grouping GroupInfoPoints(const BlankPageWork& work, InfoPoints& points, int32_t count, bool removeDots)
{
    const int32_t w = work.nThumbWidth;
    const int32_t reach = work.W_dif8 > work.H_dif8 ? work.W_dif8 : work.H_dif8;
    InfoData* classes = work.pClassList;
    Grouping g;
    auto at = [&](int32_t x, int32_t y) -> uint8_t& { return points.map[size_t(y) * w + x]; };
    for (int32_t i = 0; i < count; ++i) {
        const int32_t x = work.pInfoList[i].nX, y = work.pInfoList[i].nY;
        if (removeDots) {
            int32_t sum = 0, whites = 0;
            for (int32_t dy = -1; dy <= 1; ++dy)
                for (int32_t dx = -1; dx <= 1; ++dx)
                    if (dx || dy) {
                        sum += at(x + dx, y + dy);
                        whites += at(x + dx, y + dy) == 255;
                    }
            if (whites == 8) {
                at(x, y) = 255;
                continue;
            }
            // Seven neighbours at 255 and one at 0 make 1785, six and two make 1530. Clearing the
            // whole 3 x 3 block also erases the partner's mark, so that point meets the cleared
            // map when its turn comes.
            if (sum == 1785 || sum == 1530) {
                for (int32_t dy = -1; dy <= 1; ++dy)
                    for (int32_t dx = -1; dx <= 1; ++dx) at(x + dx, y + dy) = 255;
                continue;
            }
        }
        // The first class within reach wins, not the nearest, and distance is taken from the
        // class's first point, which never moves. With reach 20 and a start at (100, 100), (110,
        // 105) joins at distance 15 and (115, 110) at 25 does not.
        int32_t k = 1;
        while (k <= g.classes && std::abs(x - classes[k].nX) + std::abs(y - classes[k].nY) >= reach) ++k;
        InfoData& cls = classes[k];
        if (k > g.classes) {
            g.classes = k;
            cls = {1, x, y, x, y, x, y};
        } else {
            ++cls.nNum;
            cls.nMinX = x < cls.nMinX ? x : cls.nMinX;
            cls.nMinY = y < cls.nMinY ? y : cls.nMinY;
            cls.nMaxX = x > cls.nMaxX ? x : cls.nMaxX;
            cls.nMaxY = y > cls.nMaxY ? y : cls.nMaxY;
        }
        // Class 1 is written as 30. The byte wraps from class 24 on (260 becomes 4), but the value
        // is even and so never reads as 255, the mark for no information.
        at(x, y) = uint8_t(10 * k + 20);
        if (cls.nNum > g.largestCount) {
            g.largestCount = cls.nNum;
            g.largest = k;
        }
    }
    return g;
}
