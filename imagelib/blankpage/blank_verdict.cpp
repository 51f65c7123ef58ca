// The verdict of the histogram method: classes of information points judged by the
// density of edges in their boxes, on the page itself (full-resolution route) or on
// the level image of a dark page (level route).
#include <algorithm>
#include <cstdlib>
#include <utility>

#include "imagelib/blankpage/blank_page.h"
#include "imagelib/blankpage/information_points.h"
#include "imagelib/services/logger.h"
#include "imagelib/services/result_codes.h"

namespace {

constexpr int32_t kBlank = 1, kNotBlank = 0;

int32_t Clamp(int32_t v, int32_t lo, int32_t hi) { return v < lo ? lo : (v > hi ? hi : v); }

struct EdgeLines {
    int32_t rows = 0, columns = 0;
};

// Lines a in [a0, a1) with at least 4 steps above `step` between s(a, b) and s(a, b + gap),
// b in [b0, b1). A pair whose first sample lies above brightLimit does not count, so
// paper texture brighter than that gives no steps while the edges of ink on it do. With
// `distinctEdges`, neighbouring steps are one edge: a soft rim steps over several pixels;
// and a pair counts when either sample is dark enough, so a stroke gives both its edges
// (a short line of small letters crosses a column only two or three times).
template <class Sample>
int32_t CountEdgeLinesAlong(Sample&& s, int32_t a0, int32_t a1, int32_t b0, int32_t b1, int32_t step,
                            int32_t brightLimit, int32_t gap, bool distinctEdges = false)
{
    int32_t lines = 0;
    for (int32_t a = a0; a < a1; ++a) {
        int32_t steps = 0;
        bool last = false;
        for (int32_t b = b0; b < b1 && steps < 4; ++b) {
            const int32_t v = s(a, b), next = s(a, b + gap);
            const bool here = (distinctEdges ? std::min(v, next) : v) <= brightLimit && std::abs(v - next) > step;
            steps += here && !(distinctEdges && last);
            last = here;
        }
        lines += steps >= 4;
    }
    return lines;
}

// Edge rows and edge columns of the box [x0, x1) x [y0, y1).
template <class Sample>
EdgeLines CountEdgeLines(Sample&& s, int32_t x0, int32_t x1, int32_t y0, int32_t y1, int32_t step, int32_t brightLimit,
                         int32_t gap = 1, bool distinctEdges = false)
{
    EdgeLines e;
    e.rows = CountEdgeLinesAlong([&](int32_t y, int32_t x) { return s(x, y); }, y0, y1, x0, x1, step, brightLimit, gap,
                                 distinctEdges);
    e.columns = CountEdgeLinesAlong(s, x0, x1, y0, y1, step, brightLimit, gap, distinctEdges);
    return e;
}

// The optics spread an ink edge over more pixels the finer the scan, so the steps are
// taken between pixels 1/300 in apart (neighbours up to 599 dpi): a faint stroke at
// 600 dpi steps as far as at 300 dpi.
int32_t EdgeGap(const BlankPageWork& work) { return work.scale / 6 > 1 ? work.scale / 6 : 1; }

// The page's luminance at (x, y), as its thumbnail reads it at every depth (for a 1-bit
// page 255 for a set bit and 0 for a clear one), every position clamped into the page.
struct PageSampler {
    const BlankPageWork& work;
    int32_t operator()(int32_t x, int32_t y) const
    {
        return work.page(Clamp(x, 0, work.width - 1), Clamp(y, 0, work.height - 1));
    }
    int32_t avgV(int32_t x, int32_t y) const
    {
        return ((*this)(x, y) + (*this)(x, y + 1) + (*this)(x, y + 2) + (*this)(x, y + 3)) >> 2;
    }
    int32_t avgH(int32_t x, int32_t y) const
    {
        return ((*this)(x, y) + (*this)(x + 1, y) + (*this)(x + 2, y) + (*this)(x + 3, y)) >> 2;
    }
};

struct PageBox {
    int32_t x0, y0, x1, y1, wd, ht, qW, qH;
};

// The box of a class on the page, `across` page pixels taller each way, kept inside the
// interior's margin (25 thumbnail samples from each side).
PageBox BoxOnPage(const BlankPageWork& work, const InfoData& cls, int32_t across = 0)
{
    const int32_t m = 25 * work.scale;
    const Blob samples = PageBoxOfSamples(work, cls.nMinX, cls.nMinY, cls.nMaxX, cls.nMaxY);
    PageBox b;
    b.x0 = samples.x0 - 5;
    b.x0 = b.x0 < m ? m : b.x0;
    b.y0 = samples.y0 - 5 - across;
    b.y0 = b.y0 < m ? m : b.y0;
    b.x1 = samples.x1 + 7;
    if (b.x1 >= work.width - m) b.x1 = work.width - 1 - m;
    b.y1 = samples.y1 + 7 + across;
    if (b.y1 >= work.height - m) b.y1 = work.height - 1 - m;
    b.wd = std::abs(b.x0 - b.x1);
    b.ht = std::abs(b.y0 - b.y1);
    b.qW = (b.wd >> 2) + 1;
    b.qH = (b.ht >> 2) + 1;
    return b;
}

// 1 for a thin strip along the left or right edge, 2 along the top or bottom, whose
// inside matches the paper while the outside differs; 0 otherwise.
int32_t StripState(const BlankPageWork& work, const PageSampler& s, const PageBox& b)
{
    const int32_t w10 = work.Width10mm, w5 = work.Width5mm, last = work.width - 1, bottom = work.height - 1;
    auto differs = [&](int32_t out, int32_t in) {
        return std::abs(out - in) > 10 && std::abs(in - work.PaperLevel) <= 9;
    };
    int32_t state = 0;
    const int32_t r = b.y0 + 2 * b.qH, c = b.x0 + 2 * b.qW;
    if (b.x0 < w10 && b.wd < w5 && b.ht > w10 &&
        differs(s.avgV(b.x0 - w5 < 0 ? 0 : b.x0 - w5, r), s.avgV(b.x1 + w10 > last ? last : b.x1 + w10, r)))
        state = 1;
    if (b.x1 > last - w10 && b.wd < w5 && b.ht > w10 &&
        differs(s.avgV(b.x1 + w5 > last ? last : b.x1 + w5, r), s.avgV(b.x0 - w10 < 0 ? 0 : b.x0 - w10, r)))
        state = 1;
    if (b.y0 < w10 && b.ht < w5 && b.wd > w10 &&
        differs(s.avgH(c, b.y0 - w5 < 0 ? 0 : b.y0 - w5), s.avgH(c, b.y1 + w10 > bottom ? bottom : b.y1 + w10)))
        state = 2;
    if (b.y1 > bottom - w10 && b.ht < w5 && b.wd > w10 &&
        differs(s.avgH(c, b.y1 + w5 > bottom ? bottom : b.y1 + w5), s.avgH(c, b.y0 - w10 < 0 ? 0 : b.y0 - w10)))
        state = 2;
    return state;
}

// A mark of strokes in the page box [x0, x1) x [y0, y1): 1 mm of lines that cross two
// strokes one way and some the other way. A speck of dust or a hole crosses one edge in and
// one out; steps are taken 1/150 in apart, as a soft pencil edge ramps over pixels.
bool StrokesInBox(const BlankPageWork& work, const PageSampler& s, int32_t x0, int32_t y0, int32_t x1, int32_t y1)
{
    const EdgeLines e = CountEdgeLines(s, x0, x1, y0, y1, work.nEdgeStep, 240, std::max(work.scale / 3, 1), true);
    return std::max(e.rows, e.columns) >= work.MinWidth && std::min(e.rows, e.columns) >= 1;
}

// Classes of fewer points than the verdict counts (a page number at 150 dpi, a faint
// note: the thumbnail resolves them into a few samples), or all the classes that did not
// keep the page (most), are judged on the page itself, widened by 2.5 mm each side along
// the line and across it within the margin: the thumbnail samples one row in `scale`, so a
// line split by the interior's edge, or its mirror, may leave points on a few rows only.
bool ClassesHoldMark(const BlankPageWork& work, const Grouping& g, int32_t most = 14)
{
    const PageSampler s{work};
    const int32_t grow = work.Width5mm / 2;
    for (int32_t k = 1; k <= g.classes; ++k) {
        const InfoData& cls = work.pClassList[k];
        if (cls.nNum < 2 || cls.nNum > most) continue;
        PageBox b = BoxOnPage(work, cls, grow);
        b.x0 = std::max(b.x0 - grow, 0);
        b.x1 = std::min(b.x1 + grow, work.width - 1);
        b.wd = b.x1 - b.x0;
        if (StripState(work, s, b) || int64_t(b.wd) * b.ht <= work.AreaTH) continue;
        if (StrokesInBox(work, s, b.x0, b.y0, b.x1, b.y1)) return true;
    }
    return false;
}

// A punched hole (page_marks.h) filling a class's box keeps no page.
bool IsPunchHole(const BlankPageWork& work, const InfoData& cls)
{
    const Blob b = PageBoxOfSamples(work, cls.nMinX, cls.nMinY, cls.nMaxX, cls.nMaxY);
    return IsPunchedHole(b, work.page, work.resolution, work.nInfoContrast, false);
}

int32_t FullResolutionRoute(const BlankPageWork& work, InfoPoints& points)
{
    const int32_t numInfo = points.numInfo;
    MDBG(kDebugTrace, "", "", "NumInfo = %ld\t\n", long(numInfo));
    // A saturated page is judged by its classes like any other, whatever its count of points:
    // a page number on clipped-white paper gives fewer points than the allowance, and the
    // specks of a 1-bit page more, as many as the thumbnail's grid happens to hit.
    if (numInfo <= 14)
        return numInfo && ClassesHoldMark(work, GroupInfoPoints(work, points, numInfo, false)) ? kNotBlank : kBlank;
    if (numInfo > work.nMaxNumInfo) return kNotBlank;
    const Grouping g = GroupInfoPoints(work, points, numInfo, true);
    MDBG_IMG(0, points.map.data(), work.nThumbWidth, work.nThumbHeight, work.nThumbWidth, 2, 200, 200,
             "blank_pInfoArea3.tif");
    MDBG(kDebugTrace, "", "", "InfoDataClassNumMax = %ld\t\n", long(g.largestCount));
    // Dot removal may have dropped every point of a faint mark: it is looked for undropped
    // too, at any size, as the count never saw it (a page number's thin strokes whose
    // points chain in twos are dropped whole).
    if (g.largestCount <= 14)
        return ClassesHoldMark(work, g) ||
                       ClassesHoldMark(work, GroupInfoPoints(work, points, numInfo, false), numInfo)
                   ? kNotBlank
                   : kBlank;

    const PageSampler s{work};
    int64_t area = 0;
    // Judges one class; `first` for the largest. Every class is held to the page's density
    // scale: a mark beside a larger group (a sheet edge left on the page) is content too.
    auto passes = [&](const InfoData& cls, bool first) {
        if (IsPunchHole(work, cls)) return false;
        const PageBox b = BoxOnPage(work, cls);
        const int32_t state = StripState(work, s, b);
        const EdgeLines e = CountEdgeLines(s, b.x0, b.x1, b.y0, b.y1, work.nEdgeStep, 240, EdgeGap(work));
        // A box is dense when a quarter of its lines are edge lines and it is over 4 mm
        // across them. A line of small text is less than 4 mm tall, so it also counts when
        // at least 1 mm of edge lines runs each way (a sheet edge or a streak steps one way).
        const bool denseColumns = e.columns >= b.qW && b.qW >= work.MinWidth;
        const bool denseRows = e.rows >= b.qH && b.qH >= work.MinWidth;
        const bool inkBothWays = e.rows >= work.MinWidth && e.columns >= work.MinWidth;
        if (state == 1) return denseColumns;
        if (state == 2) return denseRows;
        const bool dense = denseColumns || denseRows || (inkBothWays && (e.columns >= b.qW || e.rows >= b.qH));
        const int64_t boxArea = int64_t(b.wd) * b.ht;
        if (first)
            area = boxArea;
        else if (dense)
            area += boxArea;
        bool pass = false;
        if (dense && area > work.AreaTH && area > 0) {
            const double factor = work.nDensityScale;
            pass = int64_t(double(cls.nNum) / double(area) * factor) >= 1;
        }
        if (first && !pass && !dense) area = 0;
        return pass;
    };
    if (passes(work.pClassList[g.largest], true)) return kNotBlank;
    for (int32_t k = 1; k <= g.classes; ++k) {
        const InfoData& cls = work.pClassList[k];
        if (cls.nNum != g.largestCount && cls.nNum > 9 && passes(cls, false)) return kNotBlank;
    }
    // Many tones are content (a photo, coloured blocks); a shadow's few-sample peaks are not.
    if (work.NumOfPeak > 3 && work.TonePeaks > 3) return kNotBlank;
    return ClassesHoldMark(work, g, g.largestCount) ? kNotBlank : kBlank;
}

bool DenseOnLevelImage(const BlankPageWork& work, const InfoPoints& points, const InfoData& cls)
{
    const int32_t w = work.nThumbWidth, h = work.nThumbHeight;
    int32_t x0 = cls.nMinX - 3, y0 = cls.nMinY - 3, x1 = cls.nMaxX + 3, y1 = cls.nMaxY + 3;
    x0 = x0 < 25 ? 25 : x0;
    y0 = y0 < 25 ? 25 : y0;
    if (x1 >= w - 25) x1 = w - 26;
    if (y1 >= h - 25) y1 = h - 26;
    auto level = [&](int32_t x, int32_t y) {
        return int32_t(points.level[size_t(Clamp(y, 0, h - 1)) * w + Clamp(x, 0, w - 1)]);
    };
    const EdgeLines e = CountEdgeLines(level, x0, x1, y0, y1, work.nEdgeStep, 255);
    return e.columns >= (std::abs(x0 - x1) >> 2) + 1 || e.rows >= (std::abs(y0 - y1) >> 2) + 1;
}

int32_t LevelRoute(const BlankPageWork& work, InfoPoints& points)
{
    const int32_t numInfo = points.numInfo;
    if (work.IsSaturated) return numInfo <= 20 ? kBlank : kNotBlank;
    if (numInfo <= 14) return kBlank;
    if (numInfo > work.nMaxNumInfo) return kNotBlank;
    const Grouping g = GroupInfoPoints(work, points, numInfo, false);
    if (g.largestCount <= 14) return kBlank;
    if (DenseOnLevelImage(work, points, work.pClassList[g.largest])) return kNotBlank;
    for (int32_t k = 1; k <= g.classes; ++k) {
        const InfoData& cls = work.pClassList[k];
        if (cls.nNum != g.largestCount && cls.nNum > 19 && DenseOnLevelImage(work, points, cls)) return kNotBlank;
    }
    return kBlank;
}

// The whitening's painted samples and their neighbours, as page pixels: the backing beside
// the sheet and the sheet's outline against it hold no mark.
bool OnPaintedBacking(const BlankPageWork& work, int32_t x, int32_t y)
{
    if (!work.BackingWhitened) return false;
    const int32_t s = work.scale, w = work.nThumbWidth, rows = work.thumbRows;
    const int32_t c = w - 1 - (work.width - 1 - x + s / 2) / s, r = rows - 1 - (work.height - 1 - y + s / 2) / s;
    for (int32_t dy = -2; dy <= 2; ++dy)
        for (int32_t dx = -2; dx <= 2; ++dx) {
            const int32_t cc = Clamp(c + dx, 0, w - 1), rr = Clamp(r + dy, 0, rows - 1);
            if (rr >= work.nThumbHeight || work.painted[size_t(rr) * w + cc]) return true;
        }
    return false;
}

int32_t RouteVerdict(BlankPageWork& work, InfoPoints& points)
{
    MDBG(kDebugTrace, "", "", "nMaxHistIndex = %ld\t\n", long(work.nMaxHistIndex));
    if (work.nMaxHistIndex <= 59) {
        CollectLevelPoints(work, points);
        if (points.levelCount >= points.numInfo) {
            points.numInfo = points.levelCount;
            MDBG(kDebugTrace, "", "", "NumInfo = %ld\t\t\n", long(points.numInfo));
            return LevelRoute(work, points);
        }
    }
    return FullResolutionRoute(work, points);
}

}  // namespace

int32_t InformationVerdict(BlankPageWork& work)
{
    InfoPoints points;
    CollectInfoPoints(work, points);
    const int32_t verdict = RouteVerdict(work, points);
    if (verdict != kBlank || work.nThumbWidth <= 0 || work.thumbRows <= 0) return verdict;
    // The thumbnail samples one pixel in `scale`, and a stroke between its samples leaves no
    // point: a page it calls blank is looked at whole, on its own pixels.
    const bool mark = HasMarkBeyondMargin(work.page, work.resolution, MarkContrast(work.user),
                                          [&](int32_t x, int32_t y) { return OnPaintedBacking(work, x, y); });
    return mark ? kNotBlank : kBlank;
}
