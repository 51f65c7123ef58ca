// Corner tracing of the top and bottom searches.
#include "imagelib/cropdeskew/border_corners.h"

#include <cstdlib>

#include "imagelib/cropdeskew/border_shadow.h"
#include "imagelib/cropdeskew/cdc_rounding.h"

// The left end is the first column of the first run longer than runLength_, and later runs cannot
// move it. The right end follows each hit beyond that length, so it ends up on the last long run.
// With a length of 10, the 11th hit in a row fixes the left end and sets the right one.
void CornerRun::extend(int32_t x, int32_t row)
{
    ++count_;
    if (!leftFixed) {
        if (leftCount_ == 0) leftX = x, leftY = row;
        if (++leftCount_ > runLength_) leftFixed = true;
    }
    if (count_ > runLength_) rightSet = true, rightX = x, rightY = row;
}

void CornerRun::end(int32_t x, int32_t row)
{
    // After a long run the right end becomes this column, one past the last hit. A short run
    // leaves an earlier right end alone, and clearing leftCount_ lets the next run reopen an
    // unfixed left end.
    if (count_ > runLength_) rightSet = true, rightX = x, rightY = row;
    count_ = 0, leftCount_ = 0;
}

namespace {

class CornerTracer {
public:
    CornerTracer(const CornerTracingArgs& a, CDCInfo& info, int32_t direction, int32_t* found, int32_t* shadow,
                 int32_t* scratch)
        : a_(a), in_(info), dir_(direction), found_(found), shadow_(shadow), rows_(scratch),
          offsets_(scratch + a.depth), W_(info.SampleWidth), H_(info.SampleHeight)
    {
    }

    // Moves the side border point outwards if the corner lies beyond it, then decides whether the
    // stored shadow width still holds. Entry 1 of found_ and shadow_ belongs to the left side and
    // entry 2 to the right.
    int side(bool left, int32_t col, int32_t row)
    {
        if (!a_.horizontal || (a_.sideDetection && !a_.uniformBacking)) {
            walk(left ? -1 : 1, col, row);
            col += left ? -1 : 1;
        }
        CroppingInfo& c = in_.CroppingInfo;
        int32_t& bx = left ? c.nBorderPos_L_X : c.nBorderPos_R_X;
        int32_t& by = left ? c.nBorderPos_L_Y : c.nBorderPos_R_Y;
        const int32_t flag = left ? 1 : 2;
        const int32_t margin = a_.horizontal ? Rnd(a_.cornerMarginBase * a_.cosine) : 0;
        // The side border's column at the corner's row.
        const int32_t p = bx - Rnd((row - by) * a_.tan);
        const bool further = left ? col < p - margin : col > p + margin;
        if (further || !found_[flag]) {
            if (found_[flag] || a_.horizontal) {
                // Keeps the border point's row and projects the corner onto it along the slope.
                // For a left corner at column 90, row 20, with by = 500 and a tangent of 0.01, bx
                // becomes 90 - 5 = 85.
                bx = col - Rnd((by - row) * a_.tan);
            } else {
                bx = col, by = row;
            }
        }
        // p was computed before the border point moved, so this measures against the earlier side
        // border.
        const int32_t mismatch = std::abs(left ? col + shadow_[flag] - p : col - shadow_[flag] - p);
        if (mismatch >= a_.sideMismatch || !found_[flag] ||
            (mismatch >= a_.sideShadowMinimum && mismatch < a_.sideMismatchHigh)) {
            // The old width is dropped even when no new measurement follows; a detector result of
            // 0 or below returns before the side is marked found.
            shadow_[flag] = 0;
            if (a_.horizontal && !a_.keepSideShadow) {
                const int rc = sideShadow(left ? 1 : -1, col, row, &shadow_[flag]);
                if (rc <= 0) return rc;
            }
            found_[flag] = 1;
        }
        return 1;
    }

private:
    bool hit(int32_t x, int32_t y) const
    {
        // Positions outside the image count as no hit, so walk() may probe past the edges.
        return y >= 0 && y < H_ && x >= 0 && x < W_ &&
               (in_.pEdgeOrigin[int64_t(y) * in_.nEdgeWidthStep + x] & a_.edgeMask) != 0;
    }

    // Follows the border from (col, row) towards the image side `step` (-1 left, 1 right),
    // leaving (col, row) at the last column that continued it.
    void walk(int32_t step, int32_t& col, int32_t& row) const
    {
        const int32_t T = a_.tolerance;
        // Each continuation refills the allowance, so only T misses in a row end the walk; misses
        // leave col and row untouched.
        int32_t misses = T;
        for (int32_t c = col + step; c >= 0 && c < W_ && misses > 0; c += step) {
            const int32_t j = row + a_.lineOffsets[c] - a_.lineOffsets[col];
            bool on = hit(c, j);
            // A short gap: the next few columns on the predicted row or one beside it.
            for (int32_t i = 1; i < T && !on; ++i) {
                const int32_t cc = c + i * step;
                if (cc < 0 || cc >= W_) break;
                on = hit(cc, j) || (j < H_ - 1 && hit(cc, j + 1)) || (j > 0 && hit(cc, j - 1));
            }
            // A step: the border continues further below or above.
            for (int32_t k = 2; k < a_.reach && !on; ++k) {
                if (hit(c, j + k)) {
                    row += k, on = true;
                } else if (hit(c, j - k)) {
                    row -= k, on = true;
                }
            }
            if (on) {
                col = c, misses = T;
            } else {
                --misses;
            }
        }
    }

    // A shadow band inside the side border, profiled on rows along the side from the
    // corner into the document.
    int sideShadow(int32_t direction, int32_t col, int32_t row, int32_t* result)
    {
        const int32_t stride = 2 * int32_t(in_.fScaleY + 0.5f);
        const int32_t start = row + dir_ * (a_.sideStart + a_.sideStart2);
        for (int32_t i = 0; i < a_.depth; ++i) {
            const int32_t y = start + dir_ * i * stride;
            if (y < 0 || y >= H_) return 1;  // the side runs out of the image: no check
            rows_[i] = y;
            // offsets_ is indexed by image row, not by sample number, hence the SampleHeight
            // entries in scratch; only sampled rows are filled.
            offsets_[y] = Rnd((y - row) * a_.tan);
        }
        const ShadowProfileArgs p{in_.pSmpImageLum, W_,       H_, in_.nSmpWidthStep, a_.depth, rows_, offsets_,
                                  a_.shadowColumns, a_.shadowColumns, a_.shadowColumns, a_.sideProfileBefore};
        int32_t width = 0;
        const int rc = cdcDetectShadowLR(direction, 1, &width, p, col, {a_.shadowN, a_.shadowC2, a_.shadowT, a_.shadowU,
                                                                         a_.shadowV});
        if (rc <= 0) return rc;
        // Only a negative width of sufficient size is kept: with a minimum of 4, -5 is stored and
        // -3 leaves the 0 set by side().
        if (rc == 1 && width <= -a_.sideShadowMinimum) *result = width;
        return 1;
    }

    const CornerTracingArgs& a_;
    CDCInfo& in_;
    int32_t dir_;
    int32_t *found_, *shadow_, *rows_, *offsets_;
    int32_t W_, H_;
};

}  // namespace

int cdcTraceCorners(const CornerTracingArgs& a, CDCInfo& info, int32_t direction, CornerRun run, int32_t* found,
                    int32_t* shadow, int32_t* scratch)
{
    CornerTracer tracer(a, info, direction, found, shadow, scratch);
    // An end that no long run has set is skipped, leaving that side as it was. A failure on the
    // left returns before the right is traced, though the left border point may already have
    // moved.
    if (run.leftFixed) {
        const int rc = tracer.side(true, run.leftX, run.leftY);
        if (rc <= 0) return rc;
    }
    if (run.rightSet) {
        const int rc = tracer.side(false, run.rightX, run.rightY);
        if (rc <= 0) return rc;
    }
    return 1;
}
