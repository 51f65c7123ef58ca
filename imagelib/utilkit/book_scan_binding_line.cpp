// The binding line: dark points sampled along 128 columns and 128 rows, and the line
// through two of them that most samples of its family agree with.
#include <cmath>
#include <cstdlib>

#include "imagelib/utilkit/book_scan.h"

namespace {

constexpr int kSamples = 128;
constexpr int kBorder = 8;
constexpr int kLeastSupport = 8;

// One sample: pixels p(0) .. p(n - 1) along a column or row; the rule picks a position.
// Rules 0 and 1: the end of the longest run of darkening steps (downward or upward);
// rule 2: the darkest non-zero pixel, none on an even stretch. -1 when nothing qualifies.
template <class Pixel>
int SamplePosition(int rule, int n, Pixel p)
{
    int found = -1;
    if (rule == 2) {
        int darkest = 256, brightest = 0;
        for (int i = kBorder; i <= n - 1 - kBorder; ++i) {
            const int v = p(i);
            if (v && v < darkest) darkest = v, found = i;
            if (v > brightest) brightest = v;
        }
        return darkest < brightest ? found : -1;
    }
    int run = 0, best = 0;
    const bool down = rule == 0;
    const int first = down ? kBorder : n - kBorder, last = down ? n - 1 - kBorder : kBorder + 1;
    const int step = down ? 1 : -1;
    for (int i = first; down ? i <= last : i >= last; i += step) {
        if (p(i) < p(i - step)) {
            if (++run > best) best = run, found = i;
        } else {
            run = 0;
        }
    }
    return found;
}

struct Family {
    int position[kSamples];  // sampled column (or row) of each sample
    int found[kSamples];     // the row (or column) found there, -1 for none
};

// Best line of one family; rows = false for column samples (points (position, found)).
int BestLine(const Family& f, bool rows, int w, int h, BSCLine* best)
{
    int bestSupport = 0;
    for (int d = 1; d < kSamples; ++d)
        for (int i = d; i < kSamples; ++i) {
            if (f.found[i - d] < 0 || f.found[i] < 0) continue;
            BSCLine l;
            const int x1 = rows ? f.found[i - d] : f.position[i - d], y1 = rows ? f.position[i - d] : f.found[i - d];
            const int x2 = rows ? f.found[i] : f.position[i], y2 = rows ? f.position[i] : f.found[i];
            ikLineThroughPoints(x1, y1, x2, y2, &l);
            const int64_t a = l.a, b = l.b, c = l.c;
            // The line must cross the two opposite edges inside the image.
            if (rows) {
                if (!a) continue;
                const int64_t top = -c / a, bottom = ((1 - int64_t(h)) * b - c) / a;
                if (top < 0 || top >= w || bottom < 0 || bottom >= w) continue;
            } else {
                if (!b) continue;
                const int64_t left = -c / b, right = ((1 - int64_t(w)) * a - c) / b;
                if (left < 0 || left >= h || right < 0 || right >= h) continue;
            }
            // A binding has a page either side: it crosses the middle half of the image.
            if (rows) {
                const int64_t middle = (-b * (h / 2) - c) / a;
                if (middle < w / 4 || middle > w - w / 4) continue;
            } else {
                const int64_t middle = (-a * (w / 2) - c) / b;
                if (middle < h / 4 || middle > h - h / 4) continue;
            }
            const int64_t tolerance = 3 * int64_t(std::sqrt(double(a * a + b * b)));
            int support = 0, firstHalf = 0;
            for (int k = 0; k < kSamples; ++k) {
                const int64_t x = rows ? f.found[k] : f.position[k], y = rows ? f.position[k] : f.found[k];
                if (std::llabs(a * x + b * y + c) < tolerance) ++support, firstHalf += k < kSamples / 2;
            }
            // ... and runs the length of the page: dark points along one half only are
            // some other edge (a backdrop's, a column of text), and no binding.
            if (firstHalf < kLeastSupport / 2 || support - firstHalf < kLeastSupport / 2) continue;
            if (support > bestSupport) bestSupport = support, *best = l;
        }
    return bestSupport;
}

}  // namespace

int32_t bscDetectBindingLine(const uint8_t* image, int32_t w, int32_t h, BSCLine* line)
{
    // Smaller images repeat sample positions, and a pair in one column has no slope.
    if (!image || !line || w < kSamples || h < kSamples) return -1;
    Family columns, rows;
    for (int k = 0; k < kSamples; ++k) {
        const int x = int((int64_t(k) * w) >> 7), y = int((int64_t(k) * h) >> 7);
        columns.position[k] = x;
        rows.position[k] = y;
        columns.found[k] = SamplePosition(k % 3, h, [&](int i) { return image[int64_t(i) * w + x]; });
        const uint8_t* row = image + int64_t(y) * w;
        rows.found[k] = SamplePosition(k % 3, w, [&](int i) { return row[i]; });
    }
    BSCLine flat{}, steep{};
    const int flatSupport = BestLine(columns, false, w, h, &flat);
    const int steepSupport = BestLine(rows, true, w, h, &steep);
    if (flatSupport < kLeastSupport && steepSupport < kLeastSupport) return -1;
    *line = steepSupport >= flatSupport ? steep : flat;
    line->steep = steepSupport >= flatSupport ? 1 : 0;
    return 0;
}

int32_t bscConsensusLine(const int32_t* points, int32_t n, int64_t tolerance, BSCLine* line)
{
    int32_t best = 0;
    for (int32_t i = 0; points && line && i < n; ++i)
        for (int32_t j = i + 1; j < n; ++j) {
            const int32_t x1 = points[2 * i], y1 = points[2 * i + 1];
            const int32_t x2 = points[2 * j], y2 = points[2 * j + 1];
            if (x1 == x2 && y1 == y2) continue;
            BSCLine l;
            ikLineThroughPoints(x1, y1, x2, y2, &l);
            const int64_t a = l.a, b = l.b, c = l.c;
            const double limit = std::floor(std::sqrt(double(a * a + b * b)) * 128.0 * double(tolerance));
            int32_t support = 0;
            for (int32_t k = 0; k < n; ++k)
                if (double(std::llabs(a * points[2 * k] + b * points[2 * k + 1] + c) * 128) < limit) ++support;
            if (support > best) {
                best = support;
                *line = l;
                if (2 * int64_t(support) > n) return best;
            }
        }
    return best;
}

int32_t bscSideOfLine(int32_t x, int32_t y, const BSCLine* line)
{
    const int64_t v = int64_t(line->a) * x + int64_t(line->b) * y + line->c;
    const int64_t r = line->steep ? line->c - 1024 * int64_t(line->a) : line->c - 1024 * int64_t(line->b);
    const int64_t s = v * r;
    if (s > 0) return line->steep ? 3 : 1;
    if (s < 0) return line->steep ? 4 : 2;
    return 0;
}
