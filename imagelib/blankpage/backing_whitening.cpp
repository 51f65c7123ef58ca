// Whitening stage of the histogram method: a mask of the paper's side of the valley,
// cleaned of dots; walkers from every edge paint the backing before the paper white,
// then the bands above and below the paper.
#include <algorithm>
#include <vector>

#include "imagelib/blankpage/blank_page_work.h"
#include "imagelib/helpers/binary_mask.h"
#include "imagelib/services/logger.h"
#include "imagelib/services/result_codes.h"

namespace {

// Thumbnails smaller than this put the centre columns and the bands outside.
constexpr int32_t kMinWidth = 41, kMinHeight = 17;

bool BackingAgrees(const BlankPageWork& work)
{
    return (work.BackLevel <= 127 && work.backingColour < 128) || (work.BackLevel > 127 && work.backingColour >= 128);
}

// 255 on the paper's side of the valley, 0 on the backing's; the last sample stays 0.
void MakePaperMask(BlankPageWork& work, std::vector<uint8_t>& mask)
{
    const int32_t w = work.nThumbWidth, h = work.nThumbHeight;
    const int32_t valley = work.ValleyLevel, paper = work.PaperLevel, back = work.BackLevel;
    const bool paperIsUpper = paper == work.SecondPeakLevel;
    work.nMaxHistIndex = paperIsUpper ? paper : work.FirstPeakLevel;
    const bool brightBacking = back > 180 && paper > 180 && back > paper;
    const bool paperDarker = (paper < back && back <= 127) || (paper <= back && back > 127);
    const int64_t size = int64_t(w) * h;
    for (int64_t j = 0; j + 1 < size; ++j) {
        const int32_t v = work.pThumb[j];
        const int64_t row = j / w;
        bool on;
        if (paperIsUpper)
            on = v >= valley;
        else if (brightBacking)
            on = v < valley && row > 19 && row < h - 19;
        else if (paperDarker)
            on = v < valley;
        else
            on = v >= valley;
        mask[size_t(j)] = on ? 255 : 0;
    }
}

// Changes along a row and a column: a plain sheet on backing shows at most two in each.
// The middle row and column, or with `anyThird` any of the lines at a third, half and two
// thirds, so that a mark across the middle does not hide the outline.
bool SimpleOutline(const std::vector<uint8_t>& mask, int32_t w, int32_t h, bool anyThird)
{
    auto rowSimple = [&](int32_t r) {
        int32_t n = 0;
        for (int32_t c = 1; c < w; ++c) n += mask[size_t(r) * w + c] != mask[size_t(r) * w + c - 1];
        return n <= 2;
    };
    auto columnSimple = [&](int32_t c) {
        int32_t n = 0;
        for (int32_t r = 1; r < h; ++r) n += mask[size_t(r) * w + c] != mask[size_t(r - 1) * w + c];
        return n <= 2;
    };
    if (!anyThird) return rowSimple(h / 2) && columnSimple(w / 2);
    return (rowSimple(h / 3) || rowSimple(h / 2) || rowSimple(2 * h / 3)) &&
           (columnSimple(w / 3) || columnSimple(w / 2) || columnSimple(2 * w / 3));
}

// One line of walkers: M(i, k) reads the mask at step k of line i and cross offset i,
// white(i, k) paints the thumbnail. Walkers come from both ends of each line and stop
// at the paper's edge, or `reach(i, end)` steps from their end (0 the start, 1 the end).
template <class Mask, class White, class Reach>
void WalkLines(int32_t lines, int32_t length, Mask&& M, White&& white, Reach&& reach)
{
    for (int32_t i = 0; i < lines; ++i) {
        bool stopA = false, stopB = false;
        const int32_t reachA = reach(i, 0), reachB = reach(i, 1);
        for (int32_t k = 0; k < length; ++k) {
            const int32_t b = length - 1 - k;
            stopA |= k > reachA;
            stopB |= k > reachB;
            if (i == 0 || i == lines - 1 || k <= 1 || k >= length - 2) {
                white(i, k);
                white(i, b);
            } else {
                // A walker stops where the backing it came through ends: it went on past the
                // paper and painted whatever dark lay further along the line, a mark too.
                if (!stopA) {
                    if (M(i, k) == 0 && M(i, k + 1) == 0) {
                        white(i, k);
                    } else {
                        if (M(i - 1, k - 1) == 0 && M(i, k - 1) == 0 && M(i + 1, k - 1) == 0 && M(i, k) == 0 &&
                            M(i, k + 1) == 255 &&
                            (M(i - 1, k + 1) == 255 || M(i - 1, k + 2) == 255 || M(i, k + 2) == 255 ||
                             M(i + 1, k + 1) == 255 || M(i + 1, k + 2) == 255))
                            white(i, k);
                        stopA = true;
                    }
                }
                if (!stopB) {
                    if (M(i, b) == 0 && M(i, b - 1) == 0) {
                        white(i, b);
                    } else {
                        if (M(i - 1, b + 1) == 0 && M(i, b + 1) == 0 && M(i + 1, b + 1) == 0 && M(i, b) == 0 &&
                            M(i, b - 1) == 255 &&
                            (M(i - 1, b - 1) == 255 || M(i - 1, b - 2) == 255 || M(i, b - 2) == 255 ||
                             M(i + 1, b - 1) == 255 || M(i + 1, b - 2) == 255))
                            white(i, b);
                        stopB = true;
                    }
                }
            }
            if (stopA && stopB) break;
        }
    }
}

// A sample of the backing turns white, and is marked painted when it lay on the backing's
// side of the valley: ink the mask's rows took for a light backing is no backing.
void Paint(BlankPageWork& work, int64_t j)
{
    const bool darkSide = work.pThumb[j] < work.ValleyLevel;
    if (darkSide == (work.BackLevel < work.PaperLevel)) work.painted[size_t(j)] = 1;
    work.pThumb[j] = 255;
}

// Whether the walkers painted row r between columns 17 and w - 18. Paper that is white
// itself (a 1-bit page's) is not painted: read as such, it turned the top 17 and the
// bottom 15 rows white, and the marks in them with them.
bool RowHasWhite(const BlankPageWork& work, int32_t r)
{
    const uint8_t* row = work.painted.data() + int64_t(r) * work.nThumbWidth;
    for (int32_t c = 17; c <= work.nThumbWidth - 18; ++c)
        if (row[c]) return true;
    return false;
}

// Rows above the last painted row of the top 17, and from the first painted row of the
// bottom 15, turn white.
void WhitenBands(BlankPageWork& work)
{
    const int32_t w = work.nThumbWidth, h = work.nThumbHeight;
    if (w - 17 <= 17) return;
    int32_t top = 0;
    for (int32_t r = 0; r <= 16; ++r)
        if (RowHasWhite(work, r)) top = r;
    for (int32_t r = 0; r <= top; ++r)
        for (int32_t c = 0; c < w; ++c) Paint(work, int64_t(r) * w + c);
    for (int32_t r = h - 15; r < h; ++r) {
        if (!RowHasWhite(work, r)) continue;
        for (int32_t y = r; y < h; ++y)
            for (int32_t c = 0; c < w; ++c) Paint(work, int64_t(y) * w + c);
        break;
    }
}

}  // namespace

int32_t WhitenBacking(BlankPageWork& work, bool anyThird)
{
    MDBG(1, "", "", "[%s:%d] PaperLevel = %d\n", VeltroSourceName(__FILE__), __LINE__, work.PaperLevel);
    MDBG(1, "", "", "[%s:%d] BackLevel = %d\n", VeltroSourceName(__FILE__), __LINE__, work.BackLevel);
    MDBG(1, "", "", "[%s:%d] ValleyLevel = %d\n", VeltroSourceName(__FILE__), __LINE__, work.ValleyLevel);
    const int32_t w = work.nThumbWidth, h = work.nThumbHeight;
    if (!work.WhiteningPermitted || !BackingAgrees(work) || w < kMinWidth || h < kMinHeight) return kStageGoOn;

    std::vector<uint8_t> mask(size_t(w) * h), spare(size_t(w) * h);
    work.painted.resize(size_t(w) * h, 0);
    MakePaperMask(work, mask);
    MDBG_IMG(0, mask.data(), w, h, w, 2, 50, 50, "blank_BW_by_back.tif");
    // Backing narrower than about 2.5 mm is no backing: a rule or a stroke as dark as it, a
    // few samples wide on the thumbnail, joined it. Taken in millimetres, as the thumbnail
    // holds 50 to 100 samples an inch (3 x 3 steps dropped a line of 1.5 mm at 50 dpi only).
    const int32_t steps = MmToPixels(1.0, work.resolution / work.scale);
    for (int32_t k = 0; k < steps; ++k) {
        BinaryErode3x3(mask.data(), w, h, spare.data(), w, h, 0);
        mask.swap(spare);
    }
    for (int32_t k = 0; k < steps + 2; ++k) {
        BinaryDilate3x3(mask.data(), w, h, spare.data(), w, h, 0);
        mask.swap(spare);
    }
    // The outline is judged on the cleaned mask: single samples of shaded paper, dust or a
    // streak across every line looked at kept a blank sheet's backing on the thumbnail.
    if (!SimpleOutline(mask, w, h, anyThird)) return kStageGoOn;

    uint8_t* thumb = work.pThumb;
    auto at = [&](int32_t r, int32_t c) { return mask[size_t(r) * w + c]; };
    // A dark backing stands clear of the paper on the thumbnail itself, and reaches the edge:
    // a walker goes no further than the dark samples from its end, and the two samples the
    // cleaning widened the backing by. The widening joined a mark a few samples off the edge
    // of a sheet that fills the scan to the backing, and the walkers painted it out.
    const bool darkBacking = work.BackLevel <= 127 && work.PaperLevel > work.BackLevel;
    auto runFrom = [&](int32_t lines, int32_t length, auto&& sample) {
        std::vector<int32_t> run(size_t(lines) * 2, length);
        if (!darkBacking) return run;
        for (int32_t i = 0; i < lines; ++i) {
            int32_t a = 0, b = 0;
            while (a < length && sample(i, a) < work.ValleyLevel) ++a;
            while (b < length && sample(i, length - 1 - b) < work.ValleyLevel) ++b;
            run[size_t(i) * 2] = a + 1;
            run[size_t(i) * 2 + 1] = b + 1;
        }
        return run;
    };
    const std::vector<int32_t> rowRuns = runFrom(h, w, [&](int32_t r, int32_t c) { return thumb[int64_t(r) * w + c]; });
    const std::vector<int32_t> columnRuns = runFrom(w, h, [&](int32_t c, int32_t r) { return thumb[int64_t(r) * w + c]; });
    WalkLines(
        h, w, [&](int32_t r, int32_t k) { return at(r, k); }, [&](int32_t r, int32_t k) { Paint(work, int64_t(r) * w + k); },
        [&](int32_t r, int32_t end) { return rowRuns[size_t(r) * 2 + size_t(end)]; });
    MDBG_IMG(0, thumb, w, h, w, 2, 50, 50, "blank_fill.tif");
    WalkLines(
        w, h, [&](int32_t c, int32_t k) { return at(k, c); }, [&](int32_t c, int32_t k) { Paint(work, int64_t(k) * w + c); },
        [&](int32_t c, int32_t end) { return columnRuns[size_t(c) * 2 + size_t(end)]; });
    MDBG_IMG(0, thumb, w, h, w, 2, 50, 50, "blank_fill2.tif");
    WhitenBands(work);
    work.BackingWhitened = true;
    MDBG_IMG(0, thumb, w, h, w, 2, 50, 50, "blank_fill3.tif");
    return kStageGoOn;
}
