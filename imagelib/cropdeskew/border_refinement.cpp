// The sheet's edges placed in the source image, a border at a time.
#include "imagelib/cropdeskew/border_refinement.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

constexpr int kStretches = 15;       // profiles along a border's middle
constexpr double kMiddle = 0.2;      // the border's ends left out, each side (corners, dog-ears)
constexpr int32_t kLeastStep = 24;   // paper and what lies outside it differ by at least this

// The deskewed frame of the output geometry: x' = x c + y s, y' = y c - x s.
struct Frame {
    double s, c;
    explicit Frame(double angleDegrees) : s(std::sin(-angleDegrees * 0.01745329)), c(std::cos(-angleDegrees * 0.01745329)) {}
};

class Refiner {
public:
    Refiner(const BorderSource& src, const Frame& f, double reach, double hold)
        : src_(src), f_(f), reach_(int32_t(std::ceil(reach))), hold_(std::max<int32_t>(1, int32_t(std::ceil(hold))))
    {
    }

    // The edge of one border: `across` true for top and bottom (the profile runs along y'),
    // `inward` +1 when the sheet lies towards larger values. `from`..`to` is the border's
    // extent along it. False when too few stretches show a clear edge.
    bool edge(bool across, int inward, double at, double from, double to, double* found) const
    {
        const double length = to - from;
        if (length <= 0) return false;
        const double lo = from + kMiddle * length, span = (1 - 2 * kMiddle) * length;
        const double spacing = span / kStretches;
        const int32_t half = std::max<int32_t>(1, int32_t(std::min(spacing / 2, double(reach_))));
        std::vector<double> edges;
        for (int k = 0; k < kStretches; ++k) {
            double e;
            if (stretch(across, inward, at, lo + (k + 0.5) * spacing, half, &e)) edges.push_back(e);
        }
        if (int(edges.size()) < std::max(3, kStretches / 3)) return false;
        std::nth_element(edges.begin(), edges.begin() + edges.size() / 2, edges.end());
        *found = edges[edges.size() / 2];
        return std::fabs(*found - at) <= reach_;
    }

private:
    // Mean luminance of the cells centred on (q along the profile, u along the border).
    bool cell(bool across, double q, double u, int32_t half, int32_t* mean) const
    {
        int32_t sum = 0, n = 0;
        for (int32_t j = -half; j <= half; ++j) {
            const double xd = across ? u + j : q, yd = across ? q : u + j;
            const int32_t x = int32_t(std::floor(xd * f_.c - yd * f_.s));
            const int32_t y = int32_t(std::floor(xd * f_.s + yd * f_.c));
            if (x < 0 || y < 0 || x >= src_.width || y >= src_.height) return false;
            const uint8_t* px = src_.pixels + int64_t(y) * src_.bytesPerLine + int64_t(x) * src_.layout.channels;
            sum += src_.layout.lumaRounded(px), ++n;
        }
        *mean = sum / n;
        return true;
    }

    // One profile across the border, from outside in: the first place where it rises to
    // halfway between the darkest it shows and the paper, and stays there for `hold`
    // cells after a dark stretch of more than a line's width. Looking from outside, a
    // shadow cast around the sheet, a line-pair backing or a streak is passed, and a line
    // printed near the edge is not mistaken for it.
    bool stretch(bool across, int inward, double at, double u, int32_t half, double* edge) const
    {
        // The edge is looked for within `reach` of the border; the paper's level is taken
        // beyond that, so a border the searches left deep in a cast shadow still has paper
        // to compare the shadow with.
        const int32_t n = 2 * reach_ + 1, deep = reach_ / 2 + 1;
        const int32_t first = int32_t(std::floor(at)) - inward * reach_;
        std::vector<int32_t> level(size_t(n + deep), 0);
        // Near the image's side the profile starts where the image does: a border left
        // in the backing below a sheet that reaches almost to the page's end is still
        // placed, up to the border itself.
        int32_t start = 0;
        for (int32_t i = 0; i < n + deep; ++i) {
            if (cell(across, first + inward * i + 0.5, u + 0.5, half, &level[size_t(i)])) continue;
            if (i != start || i >= reach_) return false;
            ++start;
        }
        std::vector<int32_t> paper(level.begin() + n, level.end());
        std::nth_element(paper.begin(), paper.begin() + paper.size() / 2, paper.end());
        const int32_t p = paper[paper.size() / 2];
        const int32_t drop = p - *std::min_element(level.begin() + start, level.begin() + n);
        if (drop < kLeastStep) return darkPaperEdge(level, start, n, p, first, inward, edge);
        const double halfWay = p - drop / 2.0;
        // A rim narrower than a line right at the paper: the shadow a thick card casts on a
        // bright backing. Taken only when no wider dark stretch gives an edge, so a streak
        // or a line down the backing is still passed.
        double rim = 0;
        bool rimFound = false;
        for (int32_t i = start; i + 1 < n; ++i) {
            if (level[size_t(i)] >= halfWay || level[size_t(i + 1)] < halfWay || !holds(level, i, halfWay, false))
                continue;
            const double at = first + inward * i + 0.5 + inward * Crossing(level, i, halfWay);
            // What lies outside the paper is dark for more than a line's width: a sensor
            // streak or a line down a bright backing is passed, not taken for the edge.
            int32_t k = i;
            while (k > start && i - k < 2 * hold_ && level[size_t(k - 1)] < halfWay) --k;
            if (k > start && i - k < 2 * hold_ && !striped(level, i - 2 * hold_, i, start, halfWay)) {
                if (!rimFound) rim = at, rimFound = true;
                continue;
            }
            *edge = at;
            return true;
        }
        if (rimFound) *edge = rim;
        return rimFound;
    }

    // Paper darker than a bright backing (a card printed dark to its edge): the edge is
    // where the profile, from outside in, first falls halfway from the backing to the
    // paper and stays there. Only straight off the backing: past a shadow or a lighter
    // stretch of paper the fall may be a dark print inside the sheet.
    bool darkPaperEdge(const std::vector<int32_t>& level, int32_t start, int32_t n, int32_t p, int32_t first,
                       int inward, double* edge) const
    {
        const int32_t outside = level[size_t(start)];
        if (outside - p < kLeastStep) return false;
        const double halfWay = (outside + p) / 2.0;
        bool dipped = false;
        for (int32_t i = start; i + 1 < n; ++i) {
            if (level[size_t(i)] < outside - kLeastStep)
                dipped = true;
            else if (dipped)
                return false;
            if (level[size_t(i)] <= halfWay || level[size_t(i + 1)] > halfWay || !holds(level, i, halfWay, true))
                continue;
            *edge = first + inward * i + 0.5 + inward * Crossing(level, i, halfWay);
            return true;
        }
        return false;
    }

    // Whether the cells after i stay on the paper's side of halfWay (below it for dark
    // paper) for `hold` cells or to the profile's end.
    bool holds(const std::vector<int32_t>& level, int32_t i, double halfWay, bool darkPaper) const
    {
        int32_t j = i + 1;
        const int32_t end = int32_t(level.size());
        while (j < end && j <= i + hold_ && (darkPaper ? level[size_t(j)] <= halfWay : level[size_t(j)] >= halfWay)) ++j;
        return j > i + hold_ || j == end;
    }

    // How far past cell i, as a share of a cell, the profile crosses halfWay.
    static double Crossing(const std::vector<int32_t>& level, int32_t i, double halfWay)
    {
        return (halfWay - level[size_t(i)]) / double(level[size_t(i + 1)] - level[size_t(i)]);
    }

    // A striped plate beside a border that runs along its stripes: cells first..last
    // alternate between dark and bright lines a pixel or a few wide, at least half of
    // them dark and their mean below halfway, where a single line down a bright backing
    // leaves the stretch bright.
    static bool striped(const std::vector<int32_t>& level, int32_t first, int32_t last, int32_t start, double halfWay)
    {
        if (first < start) return false;
        int32_t dark = 0;
        double sum = 0;
        for (int32_t k = first; k <= last; ++k) dark += level[size_t(k)] < halfWay, sum += level[size_t(k)];
        const int32_t cells = last - first + 1;
        return 2 * dark >= cells && sum < halfWay * cells;
    }

    const BorderSource& src_;
    const Frame& f_;
    int32_t reach_, hold_;
};

}  // namespace

namespace {

// One pass over the four borders, each profiled about its line in `was` along the extent
// the neighbouring lines of `was` give it.
int RefinePass(const Refiner& r, const BorderLines& was, BorderLines* b)
{
    int moved = 0;
    double e;
    if (r.edge(true, 1, was.top, was.left, was.right, &e)) b->top = e, moved |= 1;
    if (r.edge(false, 1, was.left, was.top, was.bottom, &e)) b->left = e, moved |= 2;
    if (r.edge(false, -1, was.right, was.top, was.bottom, &e)) b->right = e, moved |= 4;
    if (r.edge(true, -1, was.bottom, was.left, was.right, &e)) b->bottom = e, moved |= 8;
    return moved;
}

}  // namespace

int cdcRefineBorderLines(const BorderSource& source, double angleDegrees, double reach, double hold, BorderLines* lines)
{
    if (!source.pixels || !lines || source.width < 1 || source.height < 1 || reach < 1) return 0;
    const Frame f(angleDegrees);
    const Refiner r(source, f, reach, hold);
    BorderLines first = *lines;
    const int moved = RefinePass(r, *lines, &first);
    if (!moved) return 0;
    // Profiled again about the edges found, to the whole pixel: the profiles' window and
    // stretches then no longer follow where the sample's searches happened to stop, so the
    // same sheet gives the same edges whichever way its page was delivered.
    const BorderLines settled{std::round(first.top), std::round(first.left), std::round(first.right),
                              std::round(first.bottom)};
    BorderLines second = first;
    if (RefinePass(r, settled, &second) == moved) first = second;
    *lines = first;
    return moved;
}
