#include "tests/imagelib/croptruth/truth_oracle.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

namespace croptruth {
namespace {

constexpr int kAtCut = 4;

// An image with its rows: a piece, a page, or a patch of a page.
struct View {
    const uint8_t* px = nullptr;
    int width = 0, height = 0, channels = 1;
    size_t stride = 0;
    const uint8_t* at(int x, int y) const { return px + size_t(y) * stride + size_t(x) * size_t(channels); }
};

View ViewOf(const Piece& p) { return {p.bytes.data(), p.width, p.height, p.channels, size_t(p.width) * size_t(p.channels)}; }
View ViewOf(const SeenPage& s)
{
    const TruthPage& t = *s.truth;
    return {s.pixels->data(), t.width, t.height, t.channels, size_t(t.width) * size_t(t.channels)};
}

bool Same(const uint8_t* a, const uint8_t* b, int channels) { return std::memcmp(a, b, size_t(channels)) == 0; }

// Probe points of a needle on an n x n grid (fewer where it is smaller), nearest its
// middle first.
std::vector<std::pair<int, int>> Probes(const View& needle, int n)
{
    std::vector<std::pair<int, int>> probes;
    const int nx = std::min(n, needle.width), ny = std::min(n, needle.height);
    for (int j = 0; j < ny; ++j)
        for (int i = 0; i < nx; ++i)
            probes.emplace_back(needle.width * (2 * i + 1) / (2 * nx), needle.height * (2 * j + 1) / (2 * ny));
    const auto offMiddle = [&](const std::pair<int, int>& p) {
        return std::abs(2 * p.first - needle.width) + std::abs(2 * p.second - needle.height);
    };
    std::stable_sort(probes.begin(), probes.end(), [&](const auto& a, const auto& b) { return offMiddle(a) < offMiddle(b); });
    return probes;
}

// Where `needle` lies in `hay` as it is: the offset of its top left among those where the
// three probe points nearest its middle and at least 85 % of a grid of them match (paper's
// noise makes a wrong offset match one probe in three at most; a crop's rim may be filled
// where the backing was), the one a finer grid of probes matches best, nearest the hint
// among equals. A page through a codec is smooth enough for a neighbouring offset to match
// the coarse grid too.
bool Find(const View& needle, const View& hay, int hintX, int hintY, int* ox, int* oy)
{
    if (needle.width > hay.width || needle.height > hay.height || needle.width < 1 || needle.height < 1) return false;
    const std::vector<std::pair<int, int>> probes = Probes(needle, 12), fine = Probes(needle, 64);
    const int misses = int(probes.size()) * 15 / 100;
    const size_t strict = std::min<size_t>(3, probes.size());
    auto missed = [&](const std::vector<std::pair<int, int>>& grid, int x, int y, size_t strictOnes, int most) {
        int n = 0;
        for (size_t k = 0; k < grid.size() && n <= most; ++k) {
            const auto [px, py] = grid[k];
            if (Same(needle.at(px, py), hay.at(x + px, y + py), needle.channels)) continue;
            n = k < strictOnes ? most + 1 : n + 1;
        }
        return n;
    };
    int64_t best = -1;
    int bestMissed = 0;
    for (int y = 0; y + needle.height <= hay.height; ++y)
        for (int x = 0; x + needle.width <= hay.width; ++x) {
            if (missed(probes, x, y, strict, misses) > misses) continue;
            const int m = missed(fine, x, y, 0, int(fine.size()));
            const int64_t d = int64_t(x - hintX) * (x - hintX) + int64_t(y - hintY) * (y - hintY);
            if (best < 0 || m < bestMissed || (m == bestMissed && d < best)) best = d, bestMissed = m, *ox = x, *oy = y;
        }
    return best >= 0;
}

// The sheet's box in page pixels, clipped to the image: [x0, x1) x [y0, y1).
struct Box {
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};

void SheetCorner(const TruthPage& t, double u, double v, double* x, double* y)
{
    const Affine& m = t.toSheet;
    const double det = m.a * m.e - m.b * m.d, du = u - m.c, dv = v - m.f;
    *x = (m.e * du - m.b * dv) / det, *y = (-m.d * du + m.a * dv) / det;
}

Box VisibleSheet(const TruthPage& t)
{
    double x0 = 1e9, y0 = 1e9, x1 = -1e9, y1 = -1e9;
    for (int k = 0; k < 4; ++k) {
        double x, y;
        SheetCorner(t, k & 1 ? t.sheetWidth : 0, k & 2 ? t.sheetHeight : 0, &x, &y);
        x0 = std::min(x0, x), x1 = std::max(x1, x), y0 = std::min(y0, y), y1 = std::max(y1, y);
    }
    return {std::max(0, int(std::lround(x0))), std::max(0, int(std::lround(y0))), std::min(t.width, int(std::lround(x1))),
            std::min(t.height, int(std::lround(y1)))};
}

bool FullyInside(const TruthPage& t)
{
    for (int k = 0; k < 4; ++k) {
        double x, y;
        SheetCorner(t, k & 1 ? t.sheetWidth : 0, k & 2 ? t.sheetHeight : 0, &x, &y);
        if (x < 1 || y < 1 || x > t.width - 1 || y > t.height - 1) return false;
    }
    return true;
}

bool StripHasSheet(const TruthPage& t, int first, int end)
{
    for (int y = std::max(0, first); y < std::min(end, t.height); ++y)
        for (int x = 0; x < t.width; ++x)
            if (t.label(x, y) >= kPaper) return true;
    return false;
}

void Add(Verdict* v, Kind kind, int side, int64_t amount, std::string detail)
{
    v->findings.push_back({kind, side, amount, std::move(detail)});
}

std::string Px(int64_t n) { return std::to_string(n) + " px"; }

// The angle the first piece of the sheet reports.
void JudgeAngle(const TruthPage& t, const std::vector<const Piece*>& pieces, const Allowances& a, Verdict* v)
{
    for (const Piece* piece : pieces) {
        const Piece& p = *piece;
        if (!p.hasAngle) continue;
        v->angleKnown = true;
        v->angleError = p.angle - t.angle;
        const bool measurable = t.ShowsEdge(kTop) || t.ShowsEdge(kLeft) || t.ShowsEdge(kRight) || t.ShowsEdge(kBottom);
        if (measurable && std::fabs(v->angleError) > a.angle)
            Add(v, Kind::kAngle, -1, std::lround(std::fabs(v->angleError) * 100),
                "found " + std::to_string(p.angle) + " for " + std::to_string(t.angle) + " degrees");
        return;
    }
}

// Content pixels in reach of the crop: past the trim from every edge the image shows.
bool InScope(const TruthPage& t, int x, int y, int allowance) { return t.EdgeDistance(x, y) >= allowance; }

// An upright sheet whose pieces were each found in the page as they are.
struct Placed {
    const Piece* piece;
    int x, y;
};

void JudgeByPlace(const SeenPage& seen, const std::vector<Placed>& placed, const Allowances& a, Verdict* v)
{
    const TruthPage& t = *seen.truth;
    const View page = ViewOf(seen);
    const int allowance = a.trim + a.rounding;
    // Content lost, by where it lies against the pieces.
    int64_t lost[5] = {}, depth[5] = {};
    const int top = placed.front().y, bottom = placed.back().y + placed.back().piece->height;
    for (int y = 0; y < t.height; ++y)
        for (int x = 0; x < t.width; ++x) {
            if (LevelOf(t.label(x, y)) < 0) continue;
            bool kept = false, rowCovered = false;
            int side = -1, far = 0;
            for (const Placed& p : placed) {
                if (y < p.y || y >= p.y + p.piece->height) continue;
                rowCovered = true;
                if (x >= p.x && x < p.x + p.piece->width) {
                    kept = Same(ViewOf(*p.piece).at(x - p.x, y - p.y), page.at(x, y), t.channels);
                    if (!kept) side = kAtCut, far = 0;
                } else {
                    side = x < p.x ? kLeft : kRight, far = x < p.x ? p.x - x : x - (p.x + p.piece->width) + 1;
                }
            }
            if (kept || !InScope(t, x, y, allowance)) continue;
            if (!rowCovered) side = y < top ? kTop : y >= bottom ? kBottom : kAtCut, far = y < top ? top - y : y >= bottom ? y - bottom + 1 : 0;
            ++lost[side];
            depth[side] = std::max<int64_t>(depth[side], far);
        }
    for (int s = 0; s < 5; ++s)
        if (lost[s])
            Add(v, Kind::kContentLost, s, lost[s],
                Px(lost[s]) + (s == kAtCut ? " at a cut or altered" : ", " + Px(depth[s]) + " deep at the " + SideName(s)));
    // The crop's sides against the sheet's.
    const Box sheet = VisibleSheet(t);
    auto judgeSide = [&](int side, int sheetAt, int cropAt, int outward) {
        const int in = (cropAt - sheetAt) * outward;  // > 0: backing kept, < 0: sheet cut
        const bool shows = t.ShowsEdge(side);
        if (shows && in > a.backing) Add(v, Kind::kBackingKept, side, in, Px(in) + " of backing at the " + SideName(side));
        const int cutAllowed = shows ? allowance : a.rounding;
        if (-in > cutAllowed) Add(v, Kind::kSheetCut, side, -in, Px(-in) + " of the sheet cut at the " + SideName(side));
    };
    judgeSide(kTop, sheet.y0, top, -1);
    judgeSide(kBottom, sheet.y1, bottom, 1);
    int left = placed.front().x, right = left + placed.front().piece->width;
    for (const Placed& p : placed) left = std::max(left, p.x), right = std::min(right, p.x + p.piece->width);
    int leftOut = placed.front().x, rightOut = leftOut + placed.front().piece->width;
    for (const Placed& p : placed) leftOut = std::min(leftOut, p.x), rightOut = std::max(rightOut, p.x + p.piece->width);
    judgeSide(kLeft, sheet.x0, leftOut, -1);
    judgeSide(kRight, sheet.x1, rightOut, 1);
    if (left != leftOut) judgeSide(kLeft, sheet.x0, left, -1);
    if (right != rightOut) judgeSide(kRight, sheet.x1, right, 1);
    for (size_t k = 1; k < placed.size(); ++k) {
        const int gap = placed[k].y - (placed[k - 1].y + placed[k - 1].piece->height);
        if (gap != 0)
            Add(v, Kind::kSheetCut, kAtCut, std::abs(gap),
                Px(std::abs(gap)) + (gap > 0 ? " of rows lost" : " of rows repeated") + " between pieces " +
                    std::to_string(k - 1) + " and " + std::to_string(k) + " (page row " + std::to_string(placed[k].y) + ")");
    }
}

// How far a crop turned by the angle's error (at most the tolerance) cuts into the sheet
// at the far end of its longest side.
int Wedge(const TruthPage& t, double angleError, const Allowances& a)
{
    const double turn = std::min(std::fabs(angleError), a.angle) * 3.14159265358979 / 180;
    return int(std::ceil(std::max(t.sheetWidth, t.sheetHeight) * std::tan(turn)));
}

// Content pixels 2 px or more inside their item, past the trim and 2 px off the image's
// border, per level: what an exact deskew keeps.
std::vector<int64_t> CoreCounts(const TruthPage& t, int allowance)
{
    std::vector<int64_t> n(t.levels.size(), 0);
    for (int y = 2; y < t.height - 2; ++y)
        for (int x = 2; x < t.width - 2; ++x) {
            const uint8_t l = t.label(x, y);
            if (!(l & kCoreFlag) || LevelOf(l) < 0 || !InScope(t, x, y, allowance + 2)) continue;
            ++n[size_t(LevelOf(l))];
        }
    return n;
}

std::vector<int64_t> LevelCounts(const TruthPage& t, const Piece& p)
{
    std::vector<int64_t> n(t.levels.size(), 0);
    const size_t count = size_t(p.width) * size_t(p.height);
    for (size_t i = 0; i < count; ++i) {
        const uint8_t* px = &p.bytes[i * size_t(p.channels)];
        for (size_t k = 0; k < t.levels.size(); ++k)
            if (std::equal(px, px + p.channels, t.levels[k].begin())) {
                ++n[k];
                break;
            }
    }
    return n;
}

void JudgeCounts(const TruthPage& t, const std::vector<int64_t>& core, const std::vector<int64_t>& got, Verdict* v)
{
    int64_t lost[5] = {};
    for (size_t k = 0; k < core.size(); ++k) {
        const int64_t missing = core[k] - got[k];
        if (missing <= core[k] / 50 + 4) continue;
        const int edge = t.levelEdge[k];
        lost[edge < 0 ? kAtCut : t.PageSideOf(edge)] += missing;
    }
    for (int s = 0; s < 5; ++s)
        if (lost[s])
            Add(v, Kind::kContentLost, s, lost[s],
                Px(lost[s]) + " fewer of the " + (s == kAtCut ? std::string("inner text") : std::string(SideName(s)) + " edge's") +
                    " content levels than the sheet's core");
}

// A sheet wholly inside the image whose crop was judged by counts: the crop's size against
// the sheet's.
void JudgeSize(const TruthPage& t, int width, int height, const Allowances& a, double angleError, Verdict* v)
{
    if (!FullyInside(t)) return;
    double ux, uy, ox, oy;
    SheetCorner(t, 0, 0, &ox, &oy);
    SheetCorner(t, t.sheetWidth, 0, &ux, &uy);
    const bool alongX = std::fabs(ux - ox) > std::fabs(uy - oy);
    const int sheetW = alongX ? t.sheetWidth : t.sheetHeight, sheetH = alongX ? t.sheetHeight : t.sheetWidth;
    const double turn = std::fabs(angleError) * 3.14159265358979 / 180;
    const int slackW = 2 * (a.trim + a.rounding) + int(sheetH * turn) + 1, slackH = 2 * (a.trim + a.rounding) + int(sheetW * turn) + 1;
    const int keptW = 2 * a.backing + int(sheetH * turn) + 1, keptH = 2 * a.backing + int(sheetW * turn) + 1;
    const std::string size = "cropped " + std::to_string(width) + "x" + std::to_string(height) + " for a " +
                             std::to_string(sheetW) + "x" + std::to_string(sheetH) + " sheet" +
                             (t.upright ? " (upright, but the crop is no piece of the page as it is)" : "");
    if (width - sheetW > keptW) Add(v, Kind::kBackingKept, -1, width - sheetW, size);
    else if (height - sheetH > keptH) Add(v, Kind::kBackingKept, -1, height - sheetH, size);
    if (sheetW - width > slackW) Add(v, Kind::kSheetCut, -1, sheetW - width, size);
    else if (sheetH - height > slackH) Add(v, Kind::kSheetCut, -1, sheetH - height, size);
}

}  // namespace

const char* EngineName(Engine e) { return e == Engine::kPlain ? "plain" : "carrier"; }

const char* KindName(Kind k)
{
    static const char* const names[] = {"failed_call", "content_lost", "sheet_cut",          "backing_kept",
                                        "angle",       "strips_differ", "backing_strip_page", "turn_differs",
                                        "coded_differs"};
    return names[int(k)];
}

Allowances AllowancesFor(Engine engine, int dpi)
{
    Allowances a;
    a.trim = engine == Engine::kCarrier ? (dpi * 2 + 99) / 100 : 0;
    a.rounding = (dpi + 99) / 100 + 1;
    a.backing = (dpi * 3 + 99) / 100 + (dpi + 99) / 100;
    return a;
}

Verdict JudgePieces(const SeenPage& seen, const std::vector<Piece>& pieces, Engine engine)
{
    const TruthPage& t = *seen.truth;
    const Allowances a = AllowancesFor(engine, t.dpi);
    Verdict v;
    std::vector<const Piece*> sheetPieces;
    for (const Piece& p : pieces) {
        if (p.msg < 0) {
            Add(&v, Kind::kFailedCall, -1, 0,
                "answered " + std::to_string(p.msg) + " / " + std::to_string(p.status) + " for rows " +
                    std::to_string(p.firstRow) + "-" + std::to_string(p.endRow));
            continue;
        }
        if (!StripHasSheet(t, p.firstRow, p.endRow)) {
            if (p.HasImage())
                Add(&v, Kind::kBackingStripPage, -1, int64_t(p.width) * p.height,
                    "rows " + std::to_string(p.firstRow) + "-" + std::to_string(p.endRow) + " of backing handed out as a " +
                        std::to_string(p.width) + "x" + std::to_string(p.height) + " page");
            continue;
        }
        if (p.HasImage()) sheetPieces.push_back(&p);
    }
    JudgeAngle(t, sheetPieces, a, &v);
    if (sheetPieces.empty()) {
        Add(&v, Kind::kFailedCall, -1, 0, "no image of the sheet");
        return v;
    }
    // An upright sheet the engine turned is resampled: judged by counts, as a turned one.
    bool turned = false;
    for (const Piece* p : sheetPieces) turned = turned || (p->hasAngle && p->angle != 0);
    std::vector<Placed> placed;
    if (t.upright && !turned) {
        const View page = ViewOf(seen);
        const Box sheet = VisibleSheet(t);
        int hintY = sheet.y0;
        for (const Piece* p : sheetPieces) {
            int x = 0, y = 0;
            if (!Find(ViewOf(*p), page, sheet.x0, std::max(hintY, p->firstRow), &x, &y)) break;
            placed.push_back({p, x, y});
            hintY = y + p->height;
        }
    }
    if (!placed.empty() && placed.size() == sheetPieces.size()) {
        JudgeByPlace(seen, placed, a, &v);
        return v;
    }
    int width = 0, height = 0;
    for (const Piece* p : sheetPieces) width = std::max(width, p->width), height += p->height;
    JudgeSize(t, width, height, a, v.angleKnown ? v.angleError : 0.2, &v);
    if (!seen.exact) return v;  // a codec's levels are no longer the sheet's
    std::vector<int64_t> got(t.levels.size(), 0);
    for (const Piece* p : sheetPieces) {
        const std::vector<int64_t> n = LevelCounts(t, *p);
        for (size_t k = 0; k < n.size(); ++k) got[k] += n[k];
    }
    JudgeCounts(t, CoreCounts(t, a.trim + a.rounding + Wedge(t, v.angleKnown ? v.angleError : a.angle, a)), got, &v);
    return v;
}

Verdict JudgeMerged(const TruthPage& front, const TruthPage& rear, const Piece& merged, bool vertical, Engine)
{
    // The merge crops both sides through the carrier-sheet engine whatever the carrier
    // check says: its trims hold on either setting.
    const Allowances a = AllowancesFor(Engine::kCarrier, front.dpi);
    Verdict v;
    if (!merged.HasImage()) {
        Add(&v, Kind::kFailedCall, -1, 0, "answered " + std::to_string(merged.msg) + " / " + std::to_string(merged.status));
        return v;
    }
    // The merge resamples even an upright sheet (levels a step or two off): its content is
    // counted, both sides' together.
    const int reach = a.trim + a.rounding + Wedge(front, a.angle, a);
    std::vector<int64_t> core = CoreCounts(front, reach);
    const std::vector<int64_t> rearCore = CoreCounts(rear, reach);
    for (size_t k = 0; k < core.size(); ++k) core[k] += rearCore[k];
    JudgeCounts(front, core, LevelCounts(front, merged), &v);
    // Its size: the sheet's twice along the merge, once across it.
    if (!front.upright && !FullyInside(front)) return v;
    const Box box = VisibleSheet(front);
    const int sheetW = front.upright ? box.x1 - box.x0 : front.sheetWidth;
    const int sheetH = front.upright ? box.y1 - box.y0 : front.sheetHeight;
    const int alongSheet = vertical ? sheetH : sheetW, acrossSheet = vertical ? sheetW : sheetH;
    const int along = vertical ? merged.height : merged.width, across = vertical ? merged.width : merged.height;
    const int cut = 2 * (a.trim + a.rounding) + reach, kept = 2 * a.backing + reach;
    const std::string size = std::to_string(merged.width) + "x" + std::to_string(merged.height) + " merged for a " +
                             std::to_string(sheetW) + "x" + std::to_string(sheetH) + " sheet" + (vertical ? " (one above the other)" : "");
    if (along < 2 * alongSheet - 2 * cut || across < acrossSheet - cut)
        Add(&v, Kind::kSheetCut, -1, std::max(2 * alongSheet - along, acrossSheet - across), size);
    if (along > 2 * alongSheet + 2 * kept || across > acrossSheet + kept)
        Add(&v, Kind::kBackingKept, -1, std::max(along - 2 * alongSheet, across - acrossSheet), size);
    return v;
}

void CompareStacked(const TruthPage& page, const std::vector<Piece>& pieces, const Piece& whole, Verdict* v)
{
    if (!whole.HasImage()) return;
    std::vector<uint8_t> stacked;
    int width = -1, height = 0;
    std::string heights;
    for (const Piece& p : pieces) {
        if (!p.HasImage() || !StripHasSheet(page, p.firstRow, p.endRow)) continue;
        // The call that hands the page out tells the page's angle, not a strip's.
        if (p.hasAngle && whole.hasAngle && p.angle != whole.angle)
            Add(v, Kind::kStripsDiffer, kAtCut, 0,
                "angle " + std::to_string(p.angle) + " told with the piece of rows " + std::to_string(p.firstRow) +
                    "-" + std::to_string(p.endRow) + ", the whole page's " + std::to_string(whole.angle));
        if (width >= 0 && p.width != width) width = -2;
        if (width != -2) width = p.width;
        height += p.height;
        heights += (heights.empty() ? "" : "+") + std::to_string(p.height);
        stacked.insert(stacked.end(), p.bytes.begin(), p.bytes.end());
    }
    if (width == whole.width && height == whole.height && stacked == whole.bytes) return;
    std::string detail = "pieces " + (width == -2 ? std::string("of several widths") : std::to_string(width)) + " x (" +
                         heights + ") against the whole page's " + std::to_string(whole.width) + "x" +
                         std::to_string(whole.height);
    if (width == whole.width) {
        const size_t row = size_t(width) * size_t(whole.channels);
        size_t r = 0;
        while (r < size_t(std::min(height, whole.height)) &&
               std::equal(&stacked[r * row], &stacked[r * row] + row, &whole.bytes[r * row]))
            ++r;
        detail += ", first differing row " + std::to_string(r);
    }
    Add(v, Kind::kStripsDiffer, kAtCut, std::abs(height - whole.height) + std::abs(std::max(width, 0) - whole.width), detail);
}

namespace {

// The whole page's crop seen in the turned page's frame.
struct TurnedView {
    View whole;
    bool transposed;
    int width() const { return transposed ? whole.height : whole.width; }
    int height() const { return transposed ? whole.width : whole.height; }
    const uint8_t* at(int x, int y) const { return transposed ? whole.at(y, x) : whole.at(whole.width - 1 - x, y); }
};

// Pixels of `t` that differ from `w` with `t`'s (x, y) on `w`'s (x + dx, y + dy), over
// their overlap; -1 when they do not overlap.
int64_t DifferAt(const View& t, const TurnedView& w, int dx, int dy)
{
    const int x0 = std::max(0, -dx), x1 = std::min(t.width, w.width() - dx);
    const int y0 = std::max(0, -dy), y1 = std::min(t.height, w.height() - dy);
    if (x0 >= x1 || y0 >= y1) return -1;
    int64_t differ = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) differ += !Same(t.at(x, y), w.at(x + dx, y + dy), t.channels);
    return differ;
}

}  // namespace

void CompareTurned(Turn turn, const Piece& t, const Piece& whole, Engine engine, int dpi, Verdict* v)
{
    if (!t.HasImage() || !whole.HasImage()) return;
    const bool transposed = turn == Turn::kTransposed;
    const TurnedView w{ViewOf(whole), transposed};
    // The carrier-sheet engine trims the top and bottom and not the sides: on the
    // transpose its crop runs on past the whole crop's top and bottom trims, left and
    // right, and stops short of its side edges by the trims, above and below.
    const int s = engine == Engine::kCarrier && transposed ? AllowancesFor(engine, dpi).trim + 1 : 0;
    const int wider = t.width - w.width(), shorter = w.height() - t.height;
    int64_t differ = -1;
    if (wider >= 0 && wider <= 2 * s && shorter >= 0 && shorter <= 2 * s) {
        for (int dx = -std::min(s, wider); dx <= 0 && differ != 0; ++dx)
            for (int dy = 0; dy <= std::min(s, shorter) && differ != 0; ++dy) {
                const int64_t d = DifferAt(ViewOf(t), w, dx, dy);
                if (d >= 0 && (differ < 0 || d < differ)) differ = d;
            }
        if (differ == 0) return;
    }
    Add(v, Kind::kTurnDiffers, -1, differ > 0 ? differ : std::abs(wider) + std::abs(shorter),
        std::string(transposed ? "transposed" : "mirrored") + " page cropped to " + std::to_string(t.width) + "x" +
            std::to_string(t.height) + ", the page to " + std::to_string(whole.width) + "x" + std::to_string(whole.height) +
            (differ > 0 ? ", " + std::to_string(differ) + " pixels differ" : std::string()));
}

void CompareCoded(const Piece& decoded, const Piece& raster, Verdict* v)
{
    if (!raster.HasImage()) return;
    if (!decoded.HasImage() || decoded.width != raster.width || decoded.height != raster.height) {
        Add(v, Kind::kCodedDiffers, -1, 0,
            "JFIF output " + std::to_string(decoded.width) + "x" + std::to_string(decoded.height) + " for the raster's " +
                std::to_string(raster.width) + "x" + std::to_string(raster.height));
        return;
    }
    int64_t sum = 0;
    for (size_t i = 0; i < raster.bytes.size(); ++i) sum += std::abs(int(decoded.bytes[i]) - int(raster.bytes[i]));
    const size_t n = raster.bytes.size();
    if (sum > int64_t(n))
        Add(v, Kind::kCodedDiffers, -1, sum / int64_t(n),
            "JFIF output decoded off the raster output coded alike by " + std::to_string(double(sum) / double(n)) +
                " levels on average");
}

std::string Describe(const Finding& f) { return std::string(KindName(f.kind)) + ": " + f.detail; }

}  // namespace croptruth
