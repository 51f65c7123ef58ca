#include "tests/imagelib/blankpage/truth_page.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "tests/pages/synth/page_random.h"

namespace blank_truth {
namespace {

using pelvox::synth::PageRandom;

constexpr double kPi = 3.141592653589793;

// ---- geometry ----

struct Box {
    double x0 = 1e9, y0 = 1e9, x1 = -1e9, y1 = -1e9;
    bool Empty() const { return x1 < x0; }
    double Across() const { return Empty() ? 0 : std::max(x1 - x0, y1 - y0); }
    void Add(double x, double y)
    {
        x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
    }
    void Add(const Box& b)
    {
        if (!b.Empty()) Add(b.x0, b.y0), Add(b.x1, b.y1);
    }
};

Box Bounds(const Shape& s)
{
    Box b;
    switch (s.kind) {
    case Shape::kRect: b.Add(s.x0, s.y0), b.Add(s.x1, s.y1); break;
    case Shape::kDisc: b.Add(s.x0 - s.size, s.y0 - s.size), b.Add(s.x0 + s.size, s.y0 + s.size); break;
    case Shape::kRing: {
        const double r = s.size + s.thick / 2;
        b.Add(s.x0 - r, s.y0 - r), b.Add(s.x0 + r, s.y0 + r);
        break;
    }
    case Shape::kSegment: {
        const double h = s.size / 2;
        b.Add(std::min(s.x0, s.x1) - h, std::min(s.y0, s.y1) - h);
        b.Add(std::max(s.x0, s.x1) + h, std::max(s.y0, s.y1) + h);
        break;
    }
    }
    return b;
}

bool InArc(const Shape& s, double x, double y)
{
    if (s.to - s.from >= 2 * kPi) return true;
    double a = std::atan2(y - s.y0, x - s.x0);  // clockwise from the right, y pointing down
    while (a < s.from) a += 2 * kPi;
    return a <= s.to;
}

double SegmentDistance(const Shape& s, double x, double y)
{
    const double dx = s.x1 - s.x0, dy = s.y1 - s.y0, len2 = dx * dx + dy * dy;
    double t = len2 > 0 ? ((x - s.x0) * dx + (y - s.y0) * dy) / len2 : 0;
    t = std::clamp(t, 0.0, 1.0);
    return std::hypot(x - s.x0 - t * dx, y - s.y0 - t * dy);
}

// Whether the shape holds the point, grown by `grow` all round.
bool Holds(const Shape& s, double x, double y, double grow)
{
    switch (s.kind) {
    case Shape::kRect: return x >= s.x0 - grow && x <= s.x1 + grow && y >= s.y0 - grow && y <= s.y1 + grow;
    case Shape::kDisc: return std::hypot(x - s.x0, y - s.y0) <= s.size + grow;
    case Shape::kRing:
        return std::abs(std::hypot(x - s.x0, y - s.y0) - s.size) <= s.thick / 2 + grow && InArc(s, x, y);
    case Shape::kSegment: return SegmentDistance(s, x, y) <= s.size / 2 + grow;
    }
    return false;
}

bool Near(const Box& a, const Box& b, double gap)
{
    return a.x0 - gap <= b.x1 && b.x0 - gap <= a.x1 && a.y0 - gap <= b.y1 && b.y0 - gap <= a.y1;
}

// Each box's group: the least index among the boxes `gap` or less from it, and from those
// in turn.
std::vector<size_t> NearGroups(const std::vector<Box>& boxes, double gap)
{
    std::vector<size_t> group(boxes.size());
    for (size_t i = 0; i < boxes.size(); ++i) group[i] = i;
    for (bool joined = true; joined;) {
        joined = false;
        for (size_t i = 0; i < boxes.size(); ++i)
            for (size_t j = 0; j < boxes.size(); ++j)
                if (group[j] < group[i] && Near(boxes[i], boxes[j], gap)) group[i] = group[j], joined = true;
    }
    return group;
}

// The bounds of the largest connected part of the piece lying `inset` or more inside every
// edge: a ring cut by the margin leaves two tips, and an n cut below its bar two stems,
// each a mark of its own.
Box InnerPart(const Piece& p, double inset, double w, double h)
{
    const double lo = inset, hiX = w - inset, hiY = h - inset;
    std::vector<Box> parts;  // each shape's part inside
    bool rects = true;
    Box all;
    for (const Shape& s : p.shapes) {
        const Box b = Bounds(s);
        const double x0 = std::max(b.x0, lo), y0 = std::max(b.y0, lo), x1 = std::min(b.x1, hiX), y1 = std::min(b.y1, hiY);
        if (x1 < x0 || y1 < y0) continue;
        Box in;
        in.Add(x0, y0), in.Add(x1, y1);
        parts.push_back(in), all.Add(in);
        rects &= s.kind == Shape::kRect;
    }
    Box largest;
    if (rects) {  // rectangles are their boxes: those that overlap are one part
        const std::vector<size_t> group = NearGroups(parts, 0);
        for (size_t g = 0; g < parts.size(); ++g) {
            Box b;
            for (size_t i = 0; i < parts.size(); ++i)
                if (group[i] == g) b.Add(parts[i]);
            if (b.Across() > largest.Across()) largest = b;
        }
        return largest;
    }
    if (all.Empty()) return largest;
    const double step = 0.02;
    const int nx = int((all.x1 - all.x0) / step) + 1, ny = int((all.y1 - all.y0) / step) + 1;
    std::vector<uint8_t> held(size_t(nx) * ny);
    for (int j = 0; j < ny; ++j)
        for (int i = 0; i < nx; ++i)
            for (const Shape& s : p.shapes)
                if (Holds(s, all.x0 + i * step, all.y0 + j * step, 0)) {
                    held[size_t(j) * nx + i] = 1;
                    break;
                }
    std::vector<int> stack;
    for (size_t start = 0; start < held.size(); ++start) {
        if (!held[start]) continue;
        Box part;
        held[start] = 0;
        stack.assign(1, int(start));
        while (!stack.empty()) {
            const int k = stack.back();
            stack.pop_back();
            const int i = k % nx, j = k / nx;
            part.Add(all.x0 + i * step, all.y0 + j * step);
            for (int dj = -1; dj <= 1; ++dj)
                for (int di = -1; di <= 1; ++di) {
                    const int u = i + di, v = j + dj;
                    if (u < 0 || v < 0 || u >= nx || v >= ny || !held[size_t(v) * nx + u]) continue;
                    held[size_t(v) * nx + u] = 0;
                    stack.push_back(v * nx + u);
                }
        }
        if (part.Across() > largest.Across()) largest = part;
    }
    return largest;
}

Box PieceBounds(const Piece& p)
{
    Box b;
    for (const Shape& s : p.shapes) b.Add(Bounds(s));
    return b;
}

Box MarkBounds(const Mark& m)
{
    Box b;
    for (const Piece& p : m.pieces) b.Add(PieceBounds(p));
    return b;
}

// Whether a piece runs along an edge of the page, as the backing beside a sheet does.
bool AlongAnEdge(const Box& b, double w, double h)
{
    const double touch = 0.5, along = 1.5;
    return ((b.y0 <= touch || b.y1 >= h - touch) && b.x1 - b.x0 >= along) ||
           ((b.x0 <= touch || b.x1 >= w - touch) && b.y1 - b.y0 >= along);
}

Truth JudgePiece(const Piece& p, double w, double h, bool likeBacking)
{
    if (PieceBounds(p).Across() <= kSpeckMm) return Truth::kBlank;
    if (InnerPart(p, kMarginMm - kMarginBandMm, w, h).Empty()) return Truth::kBlank;
    if (likeBacking) return Truth::kEither;
    if (InnerPart(p, kMarginMm + kMarginBandMm, w, h).Across() >= kMarkMm) return Truth::kContent;
    return Truth::kEither;
}

// A clump is one mark as wide as its specks together: it counts when it lies wholly past
// the margin's band and is large enough, not when it lies within the margin or is no
// wider than 1 mm (the smallest mark less its band and a pixel's growth each side).
Truth JudgeClump(const Mark& m, double w, double h)
{
    const Box b = MarkBounds(m);
    if (b.Empty() || b.Across() <= 1.0) return Truth::kBlank;
    const double far = kMarginMm + kMarginBandMm, near = kMarginMm - kMarginBandMm;
    if (b.x1 <= near || b.y1 <= near || b.x0 >= w - near || b.y0 >= h - near) return Truth::kBlank;
    const bool inside = b.x0 >= far && b.y0 >= far && b.x1 <= w - far && b.y1 <= h - far;
    return inside && b.Across() >= kMarkMm ? Truth::kContent : Truth::kEither;
}

// ---- marks ----

// Lengths along an edge and inward from it, mapped onto the page.
struct EdgeFrame {
    int edge;  // 0 top, 1 bottom, 2 left, 3 right
    double w, h;
    double Length() const { return edge < 2 ? w : h; }
    double Depth() const { return edge < 2 ? h : w; }
    void Map(double u, double v, double* x, double* y) const
    {
        switch (edge) {
        case 0: *x = u, *y = v; break;
        case 1: *x = u, *y = h - v; break;
        case 2: *x = v, *y = u; break;
        default: *x = w - v, *y = u; break;
        }
    }
    Shape Rect(double u0, double v0, double u1, double v1) const
    {
        double xa, ya, xb, yb;
        Map(u0, v0, &xa, &ya), Map(u1, v1, &xb, &yb);
        return {Shape::kRect, std::min(xa, xb), std::min(ya, yb), std::max(xa, xb), std::max(ya, yb), 0, 0, 0, 0};
    }
    Shape Segment(double u0, double v0, double u1, double v1, double width) const
    {
        Shape s{Shape::kSegment, 0, 0, 0, 0, width, 0, 0, 0};
        Map(u0, v0, &s.x0, &s.y0), Map(u1, v1, &s.x1, &s.y1);
        return s;
    }
    Shape Ring(double u, double v, double r, double thick, double from, double to) const
    {
        Shape s{Shape::kRing, 0, 0, 0, 0, r, thick, from, to};
        Map(u, v, &s.x0, &s.y0);
        return s;
    }
    Shape Disc(double u, double v, double r) const
    {
        Shape s{Shape::kDisc, 0, 0, 0, 0, r, 0, 0, 0};
        Map(u, v, &s.x0, &s.y0);
        return s;
    }
};

const char* const kEdgeNames[] = {"top", "bottom", "left", "right"};

// Distances from an edge, most of them about the margin.
double Distance(PageRandom& r, double room)
{
    const double p = r.Uniform();
    double d;
    if (p < 0.45)
        d = r.Uniform(0, 10);
    else if (p < 0.8)
        d = r.Uniform(kMarginMm - kMarginBandMm - 1, kMarginMm + kMarginBandMm + 2);
    else
        d = r.Uniform(0, room);
    return std::clamp(d, 0.0, std::max(room, 0.0));
}

Rgb Ink(PageRandom& r, int darkest, int lightest)
{
    if (r.Chance(0.5)) {
        const uint8_t v = uint8_t(darkest + r.Below(lightest - darkest + 1));
        return {v, v, v};
    }
    for (;;) {
        const Rgb c{uint8_t(r.Below(220)), uint8_t(r.Below(160)), uint8_t(r.Below(240))};
        const uint8_t px[3] = {c.r, c.g, c.b};
        const int l = Luma(px);
        if (l >= darkest && l <= lightest) return c;
    }
}

// A glyph of `gh` x `gw` with strokes `t`, its corner at (u, v) of the frame.
Piece Glyph(const EdgeFrame& f, PageRandom& r, double u, double v, double gw, double gh, double t)
{
    Piece p;
    auto rect = [&](double a0, double b0, double a1, double b1) { p.shapes.push_back(f.Rect(u + a0, v + b0, u + a1, v + b1)); };
    switch (r.Below(6)) {
    case 0:  // like an 8
        rect(0, 0, t, gh), rect(gw - t, 0, gw, gh);
        rect(0, 0, gw, t), rect(0, gh / 2 - t / 2, gw, gh / 2 + t / 2), rect(0, gh - t, gw, gh);
        break;
    case 1:  // like an n: two stems and a bar
        rect(0, 0, t, gh), rect(gw - t, 0, gw, gh), rect(0, 0, gw, t);
        break;
    case 2:  // like a 1
        rect(gw / 2 - t / 2, 0, gw / 2 + t / 2, gh);
        break;
    case 3: {  // like an o
        const double rad = std::min(gw, gh) / 2 - t / 2;
        p.shapes.push_back(f.Ring(u + gw / 2, v + gh / 2, std::max(rad, t), t, 0, 2 * kPi));
        break;
    }
    case 4:  // like an x
        p.shapes.push_back(f.Segment(u + t / 2, v + t / 2, u + gw - t / 2, v + gh - t / 2, t));
        p.shapes.push_back(f.Segment(u + gw - t / 2, v + t / 2, u + t / 2, v + gh - t / 2, t));
        break;
    default:  // like a 7
        rect(0, 0, gw, t);
        p.shapes.push_back(f.Segment(u + gw - t / 2, v + t / 2, u + gw / 3, v + gh - t / 2, t));
        break;
    }
    return p;
}

// A line of glyphs, or a page number, its near side `d` from the edge.
void GlyphLine(Mark& m, const EdgeFrame& f, PageRandom& r, double d, bool number)
{
    const bool large = !number && r.Chance(0.4);
    const double gh = large ? r.Uniform(4, 9) : r.Uniform(2.0, 3.2);
    const double gw = gh * r.Uniform(0.5, 0.75), t = large ? r.Uniform(0.35, 1.1) : r.Uniform(0.2, 0.35);
    const double gap = gh * r.Uniform(0.15, 0.5);
    int n = number ? 1 + r.Below(3) : 2 + r.Below(14);
    const double room = f.Length() - 2;
    while (n > 1 && n * gw + (n - 1) * gap > room) --n;
    const double len = n * gw + (n - 1) * gap;
    const double u0 = number && r.Chance(0.6) ? (f.Length() - len) / 2 : r.Uniform(1, std::max(1.0, f.Length() - 1 - len));
    const double v = std::min(d, f.Depth() - gh);
    for (int i = 0; i < n; ++i) m.pieces.push_back(Glyph(f, r, u0 + i * (gw + gap), v, gw, gh, t));
    char text[96];
    std::snprintf(text, sizeof text, "%s of %d %s glyphs %.2f x %.2f mm (strokes %.2f) %.2f mm from the %s edge",
                  number ? "page number" : "line", n, large ? "large" : "small", gw, gh, t, v, kEdgeNames[f.edge]);
    m.kind = text;
}

void Rule(Mark& m, const EdgeFrame& f, PageRandom& r, double d)
{
    const double t = r.Uniform(0.15, 1.0);
    char text[96];
    if (r.Chance(0.6)) {  // along the edge
        const double len = r.Uniform(3, f.Length());
        const double u0 = r.Uniform(0, f.Length() - len), v = std::min(d, f.Depth() - t);
        m.pieces.push_back({{f.Rect(u0, v, u0 + len, v + t)}});
        std::snprintf(text, sizeof text, "rule %.1f mm long, %.2f thick, %.2f mm from the %s edge", len, t, v,
                      kEdgeNames[f.edge]);
    } else {  // a tick running inward
        const double len = std::min(r.Uniform(0.3, 30), f.Depth() - d), u = r.Uniform(1, f.Length() - 1);
        m.pieces.push_back({{f.Rect(u, d, u + t, d + std::max(len, 0.1))}});
        std::snprintf(text, sizeof text, "tick %.2f thick from %.2f to %.2f mm off the %s edge", t, d, d + len,
                      kEdgeNames[f.edge]);
    }
    m.kind = text;
}

void Frame(Mark& m, double w, double h, PageRandom& r, double d)
{
    const double t = r.Uniform(0.2, 1.0);
    const double l = d + r.Uniform(0, 1.5), top = d + r.Uniform(0, 1.5), rt = d + r.Uniform(0, 1.5),
                 bot = d + r.Uniform(0, 1.5);
    const EdgeFrame f{0, w, h};
    Piece p;
    p.shapes.push_back(f.Rect(l, top, w - rt, top + t));
    p.shapes.push_back(f.Rect(l, h - bot - t, w - rt, h - bot));
    p.shapes.push_back(f.Rect(l, top, l + t, h - bot));
    p.shapes.push_back(f.Rect(w - rt - t, top, w - rt, h - bot));
    m.pieces.push_back(p);
    char text[96];
    std::snprintf(text, sizeof text, "frame %.2f thick, %.2f %.2f %.2f %.2f mm in (left top right bottom)", t, l, top,
                  rt, bot);
    m.kind = text;
}

// The rim a punched hole's edge casts on a white backing: part of a ring.
void HoleShadow(Mark& m, const EdgeFrame& f, PageRandom& r, double d)
{
    const double rad = r.Uniform(2.5, 4.0), t = r.Uniform(0.2, 0.6);
    const double from = r.Uniform(0, 2 * kPi), span = r.Uniform(kPi / 2, 2 * kPi);
    const double u = r.Uniform(rad + 1, f.Length() - rad - 1);
    m.pieces.push_back({{f.Ring(u, d + rad + t / 2, rad, t, from, from + span)}});
    char text[96];
    std::snprintf(text, sizeof text, "punch-hole shadow r %.2f, rim %.2f, %.2f mm from the %s edge", rad, t, d,
                  kEdgeNames[f.edge]);
    m.kind = text;
}

// The shadow of a sheet's edge where the crop left the backing beside it: a line along
// the whole edge, or most of it.
void EdgeShadow(Mark& m, const EdgeFrame& f, PageRandom& r, double d)
{
    const double t = r.Uniform(0.2, 1.5);
    const double u0 = r.Chance(0.5) ? 0 : r.Uniform(0, f.Length() / 3), u1 = f.Length() - (r.Chance(0.5) ? 0 : r.Uniform(0, f.Length() / 3));
    const double v = std::min(d, f.Depth() - t);
    m.pieces.push_back({{f.Rect(u0, v, u1, v + t)}});
    char text[96];
    std::snprintf(text, sizeof text, "edge shadow %.2f thick, %.2f mm from the %s edge", t, v, kEdgeNames[f.edge]);
    m.kind = text;
}

// The backing seen beside the sheet: a solid band from the edge, within the margin (a
// band deeper than that is the backing a scan shows, which the method paints out).
void Rim(Mark& m, const EdgeFrame& f, PageRandom& r)
{
    const double depth = r.Uniform(0.2, kMarginMm - kMarginBandMm);
    const double u0 = r.Chance(0.6) ? 0 : r.Uniform(0, f.Length() / 2), u1 = r.Uniform(u0 + 2, f.Length());
    m.pieces.push_back({{f.Rect(u0, 0, u1, depth)}});
    m.backing = true;
    char text[96];
    std::snprintf(text, sizeof text, "backing rim %.2f mm deep along the %s edge", depth, kEdgeNames[f.edge]);
    m.kind = text;
}

// Specks chained less than 0.6 mm apart (joined at any resolution), each beside one placed
// before it, 0.2 to 4 mm across together.
void Clump(Mark& m, double w, double h, PageRandom& r)
{
    const int n = 2 + r.Below(8);
    const EdgeFrame f{0, w, h};
    std::vector<Box> boxes;
    Box all;
    double x = r.Uniform(1, w - 1), y = r.Uniform(1, h - 1);
    for (int i = 0; i < n; ++i) {
        const double rad = r.Uniform(0.05, kSpeckMm / 2);
        if (i > 0) {  // beside an earlier speck, overlapping it across
            const Box& b = boxes[r.Below(int(boxes.size()))];
            const double gap = r.Uniform(0.05, 0.6), side = r.Uniform(-1, 1);
            const double cx = (b.x0 + b.x1) / 2, cy = (b.y0 + b.y1) / 2, half = (b.x1 - b.x0) / 2;
            switch (r.Below(4)) {
            case 0: x = b.x1 + gap + rad, y = cy + side * half; break;
            case 1: x = b.x0 - gap - rad, y = cy + side * half; break;
            case 2: y = b.y1 + gap + rad, x = cx + side * half; break;
            default: y = b.y0 - gap - rad, x = cx + side * half; break;
            }
        }
        if (x - rad < 0 || y - rad < 0 || x + rad > w || y + rad > h) continue;
        Box b;
        b.Add(x - rad, y - rad), b.Add(x + rad, y + rad);
        boxes.push_back(b), all.Add(b);
        m.pieces.push_back({{f.Disc(x, y, rad)}});
    }
    m.clump = true;
    char text[96];
    std::snprintf(text, sizeof text, "clump of %zu specks %.2f x %.2f mm at %.2f, %.2f mm", m.pieces.size(),
                  all.x1 - all.x0, all.y1 - all.y0, all.x0, all.y0);
    m.kind = text;
}

void Specks(Mark& m, double w, double h, PageRandom& r)
{
    if (r.Chance(0.5)) return Clump(m, w, h, r);
    const int n = 1 + r.Below(15);
    const EdgeFrame f{0, w, h};
    for (int i = 0; i < n; ++i) {
        const double rad = r.Uniform(0.05, kSpeckMm / 2);
        m.pieces.push_back({{f.Disc(r.Uniform(rad, w - rad), r.Uniform(rad, h - rad), rad)}});
    }
    m.kind = std::to_string(n) + " specks";
}

void Dot(Mark& m, const EdgeFrame& f, PageRandom& r, double d)
{
    const double rad = r.Uniform(kSpeckMm / 2, 1.6);
    const double u = r.Uniform(rad, f.Length() - rad);
    m.pieces.push_back({{f.Disc(u, d + rad, rad)}});
    char text[96];
    std::snprintf(text, sizeof text, "dot %.2f mm across, %.2f mm from the %s edge", 2 * rad, d, kEdgeNames[f.edge]);
    m.kind = text;
}

Mark MakeMark(PageRandom& r, double w, double h)
{
    Mark m;
    const EdgeFrame f{r.Below(4), w, h};
    const double room = f.Depth() / 2 - 1;
    const int kind = r.Below(10);
    const double d = Distance(r, room);
    switch (kind) {
    case 0:
    case 1: GlyphLine(m, f, r, d, false); break;
    case 2: GlyphLine(m, f, r, d, true); break;
    case 3: Rule(m, f, r, d); break;
    case 4: Frame(m, w, h, r, std::min(d, std::min(w, h) / 2 - 3)); break;
    case 5: HoleShadow(m, f, r, std::min(d, room - 8)); break;
    case 6: EdgeShadow(m, f, r, d); break;
    case 7: Rim(m, f, r); break;
    case 8: Specks(m, w, h, r); break;
    default: Dot(m, f, r, std::min(d, room - 3)); break;
    }
    const bool faint = kind == 5 || kind == 6;  // shadows are gray
    m.ink = faint ? Ink(r, 50, 110) : Ink(r, 0, 100);
    return m;
}

// Marks less than a millimetre apart are one mark to the detection: a speck is kept 2 mm
// clear of every other piece, so that each stays one.
void KeepSpecksApart(std::vector<Mark>& marks)
{
    for (Mark& m : marks) {
        if (m.clump) {  // a clump is kept whole or not at all
            const Box b = MarkBounds(m);
            bool clear = true;
            for (const Mark& other : marks)
                for (const Piece& q : other.pieces) clear &= &other == &m || !Near(b, PieceBounds(q), 2.0);
            if (!clear) m.pieces.clear(), m.kind = "clump dropped";
            continue;
        }
        if (m.kind.find("specks") == std::string::npos) continue;
        std::vector<Piece> kept;
        for (const Piece& p : m.pieces) {
            const Box b = PieceBounds(p);
            bool clear = true;
            for (const Mark& other : marks)
                for (const Piece& q : (&other == &m ? kept : other.pieces)) clear &= !Near(b, PieceBounds(q), 2.0);
            if (clear) kept.push_back(p);
        }
        m.pieces = kept;
        m.kind = std::to_string(kept.size()) + " specks";
    }
}

// ---- rendering ----

void Render(TruthPage& page, PageRandom& r)
{
    const int w = page.width, h = page.height;
    page.rgb.assign(size_t(w) * h * 3, 0);
    uint8_t* px = page.rgb.data();
    for (size_t i = 0; i < size_t(w) * h; ++i) {
        const int n = page.noise ? r.Below(2 * page.noise + 1) - page.noise : 0;
        px[3 * i] = uint8_t(std::clamp(page.paper.r + n, 0, 255));
        px[3 * i + 1] = uint8_t(std::clamp(page.paper.g + n, 0, 255));
        px[3 * i + 2] = uint8_t(std::clamp(page.paper.b + n, 0, 255));
    }
    const double mm = 25.4 / page.dpi;  // a pixel's side
    for (const Mark& m : page.marks)
        for (const Piece& p : m.pieces)
            for (const Shape& s : p.shapes) {
                const Box b = Bounds(s);
                // Every pixel the shape touches is ink, so a stroke thinner than a pixel keeps one.
                const int i0 = std::max(0, int(std::floor(b.x0 / mm))), j0 = std::max(0, int(std::floor(b.y0 / mm)));
                const int i1 = std::min(w - 1, std::max(i0, int(std::ceil(b.x1 / mm)) - 1));
                const int j1 = std::min(h - 1, std::max(j0, int(std::ceil(b.y1 / mm)) - 1));
                for (int j = j0; j <= j1; ++j)
                    for (int i = i0; i <= i1; ++i)
                        if (s.kind == Shape::kRect || Holds(s, (i + 0.5) * mm, (j + 0.5) * mm, mm / 2)) {
                            uint8_t* q = px + (size_t(j) * w + i) * 3;
                            q[0] = m.ink.r, q[1] = m.ink.g, q[2] = m.ink.b;
                        }
            }
}

}  // namespace

const char* TruthName(Truth t)
{
    return t == Truth::kBlank ? "blank" : t == Truth::kContent ? "content" : "either";
}

Truth Judge(const std::vector<Mark>& marks, double widthMm, double heightMm)
{
    // The pieces the detection may take for the backing beside a sheet: those of a group
    // (pieces less than 1.5 mm apart, which it joins) holding the rim or running along an
    // edge.
    std::vector<Box> boxes;
    std::vector<uint8_t> rim, disc;
    for (const Mark& m : marks)
        for (const Piece& p : m.pieces) {
            boxes.push_back(PieceBounds(p)), rim.push_back(m.backing);
            disc.push_back(p.shapes.size() == 1 && p.shapes[0].kind == Shape::kDisc);
        }
    const std::vector<size_t> group = NearGroups(boxes, 1.5);
    // So are dots joined into a round blob 3.5 to 9 mm across within 40 mm of an edge, which
    // it takes for a punched hole.
    std::vector<uint8_t> backing(boxes.size(), 0);
    for (size_t g = 0; g < boxes.size(); ++g) {
        Box all;
        bool holdsRim = false, dots = true;
        for (size_t i = 0; i < boxes.size(); ++i)
            if (group[i] == g) all.Add(boxes[i]), holdsRim |= rim[i], dots &= disc[i];
        if (all.Empty()) continue;
        const double wd = all.x1 - all.x0, ht = all.y1 - all.y0;
        const double edge = std::min(std::min(all.x0 + all.x1, 2 * widthMm - all.x0 - all.x1),
                                     std::min(all.y0 + all.y1, 2 * heightMm - all.y0 - all.y1)) / 2;
        const bool hole = dots && std::min(wd, ht) >= 3.0 && std::max(wd, ht) <= 9.5 &&
                          std::max(wd, ht) <= 1.6 * std::min(wd, ht) && edge <= 41;
        if (!(holdsRim || hole || AlongAnEdge(all, widthMm, heightMm))) continue;
        for (size_t i = 0; i < boxes.size(); ++i) backing[i] |= group[i] == g;
    }
    bool either = false;
    size_t k = 0;
    for (const Mark& m : marks) {
        if (m.clump) {
            bool nearBacking = false;
            for (size_t i = 0; i < m.pieces.size(); ++i) nearBacking |= backing[k++];
            const Truth t = nearBacking ? Truth::kEither : JudgeClump(m, widthMm, heightMm);
            if (t == Truth::kContent) return t;
            either |= t == Truth::kEither;
            continue;
        }
        for (const Piece& p : m.pieces) {
            const Truth t = JudgePiece(p, widthMm, heightMm, backing[k++]);
            if (t == Truth::kContent) return t;
            either |= t == Truth::kEither;
        }
    }
    return either ? Truth::kEither : Truth::kBlank;
}

TruthPage MakeTruthPage(uint64_t seed)
{
    PageRandom r(seed);
    TruthPage page;
    // The usual resolutions half the time, any from 100 to 600 dpi the rest.
    const int usual[] = {100, 150, 200, 240, 300, 400, 600};
    page.dpi = r.Chance(0.5) ? usual[r.Below(7)] : 100 + r.Below(501);
    double w, h;
    if (r.Chance(0.3)) {
        const double sizes[][2] = {{210, 297}, {215.9, 279.4}, {148, 210}, {105, 148}};
        const auto& s = sizes[r.Below(4)];
        w = s[0], h = s[1];
        if (r.Chance(0.3)) std::swap(w, h);
    } else {
        w = r.Uniform(60, 150), h = r.Uniform(60, 150);
    }
    // At most 3 million pixels (A4 at 200 dpi, A6 at 400): the sweep runs each page 48 times.
    const double perMm = page.dpi / 25.4, most = 3e6;
    if (w * h * perMm * perMm > most) {
        const double k = std::sqrt(most / (w * h * perMm * perMm));
        w *= k, h *= k;
    }
    page.width = int(std::lround(w * perMm));
    page.height = int(std::lround(h * perMm));
    page.widthMm = page.width / perMm;
    page.heightMm = page.height / perMm;
    const int g = 195 + r.Below(56);
    page.paper = r.Chance(0.5) ? Rgb{uint8_t(g), uint8_t(g), uint8_t(g)}
                               : Rgb{uint8_t(std::min(255, g + r.Below(9))), uint8_t(g), uint8_t(std::max(190, g - r.Below(16)))};
    page.noise = r.Below(4);
    const int counts[] = {0, 1, 1, 1, 1, 2, 2, 2, 3, 3};
    const int n = counts[r.Below(10)];
    for (int i = 0; i < n; ++i) page.marks.push_back(MakeMark(r, page.widthMm, page.heightMm));
    KeepSpecksApart(page.marks);
    page.truth = Judge(page.marks, page.widthMm, page.heightMm);
    PageRandom grain = r.Fork(1);
    Render(page, grain);
    return page;
}

std::string TruthPage::Describe() const
{
    char text[160];
    std::snprintf(text, sizeof text, "%d x %d px (%.1f x %.1f mm) at %d dpi, paper %d/%d/%d +-%d, truth %s:", width,
                  height, widthMm, heightMm, dpi, paper.r, paper.g, paper.b, noise, TruthName(truth));
    std::string s = text;
    if (marks.empty()) s += " nothing";
    for (const Mark& m : marks) {
        std::snprintf(text, sizeof text, " [%s, ink %d/%d/%d]", m.kind.c_str(), m.ink.r, m.ink.g, m.ink.b);
        s += text;
    }
    return s;
}

}  // namespace blank_truth
