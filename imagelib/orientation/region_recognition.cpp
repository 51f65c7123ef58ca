/*
 * Tries to settle the page orientation from one window, in two rounds that share one vote
 * histogram of angles. The window is binarised and its outer and inner contours are traced; those
 * of glyph size give the text line direction and go to the position matcher. If neither angle
 * along the line wins, the contours are filtered again, without a size limit, for the shape vote.
 * Nothing in this code clears the histogram between the rounds. Glyph and shape records point into
 * the contour lists, so they go stale when the next call refills those.
 */
#include "imagelib/orientation/region_recognition.h"

#include <cstring>

#include "imagelib/services/logger.h"
#include "imagelib/orientation/contour_matcher.h"
#include "imagelib/orientation/line_direction.h"
#include "imagelib/orientation/pick_angle.h"

namespace {

constexpr int kInnerEdge = 1, kOuterEdge = kAOBitmapSide - 2;
constexpr int kMaxGlyphHoles = 20;

bool TouchesInnerRing(const AOContour& c)
{
    return c.left == kInnerEdge || c.right == kOuterEdge || c.top == kInnerEdge || c.bottom == kOuterEdge;
}

// Which glyphs a half-overlapping window owns: those crossing its centre lines.
bool Owns(const AOContour& c, int32_t kind, int32_t hx, int32_t hy)
{
    // A glyph cut by the seam between two adjoining windows touches the edge of both, so the
    // window centred on that seam takes it. With hx = 300, kind 1 accepts a box from 290 to 310
    // but not one from 303 to 320, as 303 > 302; kind 3 needs both centre lines crossed, with no
    // slack.
    switch (kind) {
    case 1: return c.left <= hx + 2 && c.right >= hx - 2;
    case 2: return c.top <= hy + 2 && c.bottom >= hy - 2;
    case 3: return c.left <= hx && c.right >= hx && c.top <= hy && c.bottom >= hy;
    default: return true;
    }
}

bool InBox(const AOContour& inner, const AOContour& outer)
{
    return inner.left >= outer.left && inner.right <= outer.right && inner.top >= outer.top &&
           inner.bottom <= outer.bottom;
}

void Decide(AORegionContext& ctx, int32_t degree, int32_t how, int line, const char* tag)
{
    MDBG(0x80000001, "", "", "[%s:%d] Recognition success. #%s\n", "AOPreprocess", line, tag);
    *ctx.degree = degree;
    *ctx.decided = how;
}

bool Wins(const AORegionContext& ctx, int32_t bin)
{
    int32_t picked = -1;
    AOPickAngle(ctx.histogram, &picked);
    return ctx.histogram[bin] > ctx.threshold && picked == bin;
}

}  // namespace

long AORecognizeRegion(AORegionContext& ctx)
{
    const AORegion& w = ctx.windows[ctx.current];
    if (w.status == 2) return kAONotDecided;
    // Code 3 leaves the bitmap as it was, so tracing on would read an earlier window's pixels.
    if (AOBinarizeRegion(ctx.page, ctx.scale, w, ctx.bitmap, ctx.bandLow, ctx.bandHigh, ctx.polarity) == 3)
        return kAONotDecided;
    AOContourLists& l = *ctx.lists;
    l.points.count = l.outer.count = l.inner.count = 0;
    std::memset(ctx.visited, 0, kAOBitmapSide * kAOBitmapSide);
    // Status 0 means wholly inside the search area and clear of the exclusion, so only other
    // windows need the clipped trace.
    if (w.status == 0)
        AOExtractContours(ctx.bitmap, ctx.visited, l);
    else
        AOExtractContoursClipped(ctx.bitmap, ctx.visited, w.left, w.top, ctx.scale, ctx.search, ctx.exclusion, l);

    const int32_t hx = (w.centreX - w.left) / ctx.scale, hy = (w.centreY - w.top) / ctx.scale;
    const AOContour* outer = static_cast<const AOContour*>(l.outer.items);
    AOContour* inner = static_cast<AOContour*>(l.inner.items);
    int32_t glyphCount = 0;
    for (int32_t i = 0; i < l.outer.count; ++i) {
        const AOContour& c = outer[i];
        if (c.width < ctx.minGlyph || c.width > ctx.maxGlyph || c.height < ctx.minGlyph || c.height > ctx.maxGlyph)
            continue;
        if (TouchesInnerRing(c) || !Owns(c, w.overlapKind, hx, hy)) continue;
        int32_t holes = 0;
        for (int32_t k = 0; k < l.inner.count; ++k) holes += InBox(inner[k], c);
        // Exactly 20 holes still pass here, while the shape round below drops such a contour.
        if (holes > kMaxGlyphHoles) continue;
        AOGlyph& g = ctx.glyphs[glyphCount++];
        g = AOGlyph{const_cast<AOContour*>(&c), 0, holes, c.width, c.height, c.left, c.right, c.top, c.bottom,
                    c.centreX, c.centreY};
    }

    ctx.lineDirection = -1;
    AOLineDirection(ctx.glyphs, glyphCount, ctx.projection, ctx.profile, ctx.profileLength, &ctx.lineDirection);
    if (glyphCount > 0 && ctx.lineDirection >= 0) {
        // Direction 90 gives r = 270 and turned = 90, with 180 and 0 as the two angles across the
        // line; the outer % 360 keeps direction 0 at 0 instead of 360.
        const int32_t r = (360 - ctx.lineDirection) % 360, turned = (r + 180) % 360;
        if (CPRMatch(ctx.lineDirection, r, turned, (r + 270) % 360, (r + 90) % 360, ctx.glyphs, glyphCount,
                     ctx.threshold, ctx.work[0], ctx.work[1], ctx.work[2], ctx.work[3], ctx.db,
                     ctx.histogram) == 0) {
            if (Wins(ctx, r)) {
                Decide(ctx, r, 1, 2160, "QGDSUJNYYGPZODJE");
                return 0;
            }
            if (Wins(ctx, turned)) {
                Decide(ctx, turned, 1, 2175, "EOJDKSNJUGXPLWUF");
                return 0;
            }
        }
    }

    int32_t shapeCount = 0;
    for (int32_t i = 0; i < l.outer.count; ++i) {
        AOContour& c = const_cast<AOContour&>(outer[i]);
        if (TouchesInnerRing(c) || !Owns(c, w.overlapKind, hx, hy)) continue;
        AOShapeCandidate s{&c, 0, {}};
        // Stopping at 20 holes also keeps the writes to s.inner within its first 20 entries.
        for (int32_t k = 0; k < l.inner.count && s.holes < kMaxGlyphHoles; ++k)
            if (InBox(inner[k], c)) s.inner[s.holes++] = &inner[k];
        if (s.holes >= kMaxGlyphHoles) continue;  // 20 or more holes: no letter shape
        ctx.shapes[shapeCount++] = s;
    }
    AOShapeVote(w.left / ctx.scale, w.top / ctx.scale, double(ctx.lineDirection), ctx.shapes, shapeCount,
                ctx.histogram, ctx.threshold);
    int32_t picked = -1;
    // Any angle may win here, including the two across the line, which the matcher round does not
    // test.
    if (AOPickAngle(ctx.histogram, &picked) <= ctx.threshold) return kAONotDecided;
    Decide(ctx, picked, 2, 2295, "FTJHSKMUHSTRKSBVKSPK");
    return 0;
}
