/*
 * Searches a stroke list for two joins and writes one AOJoinCode for each. JoinSearch drives both
 * public variants: a rising stroke goes through HookPartner, which combines FindClassType,
 * TakePStrokeCheck and SpoilsHook, and then HookCode fills the code; a falling stroke goes through
 * FallingJoin and gets a fixed code. Throughout, x is a row and y a column. The strokes are only
 * read, and partners are pointers into the caller's array, valid as long as that array is. The
 * last three functions are independent geometry and voting helpers.
 */
#include "imagelib/orientation/cjk_stroke_pairing.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "imagelib/helpers/matrix_alloc.h"
#include "imagelib/services/logger.h"
#include "imagelib/orientation/cjk_stroke_views.h"

namespace {

// LastRow and LastCol index the point before the count, so callers must rule out an empty stroke
// first.
int32_t LastRow(const AOStroke& s) { return s.list_x[AOPointCount(s) - 1]; }
int32_t LastCol(const AOStroke& s) { return s.list_y[AOPointCount(s) - 1]; }
int32_t MidRow(const AOStroke& s) { return (s.min_x + s.max_x) / 2; }
int32_t MidCol(const AOStroke& s) { return (s.min_y + s.max_y) / 2; }
bool Between(int32_t lo, int32_t v, int32_t hi) { return lo < v && v < hi; }
bool Within(int32_t lo, int32_t v, int32_t hi) { return lo <= v && v <= hi; }

// A line crossing far outside the box truncates to a value no box holds.
int32_t TruncOrFar(double v)
{
    // The negated test also catches NaN and infinity, whose conversion to int32_t would be
    // undefined, as it would be for values beyond the type's range.
    if (!(std::fabs(v) < 1e9)) return std::numeric_limits<int32_t>::min();
    return int32_t(v);
}

// The falling partner of a falling stroke: one running down to the left whose last
// point lies one row above and one column right of s's last point.
int FallingPartner(const AOStroke& s, const AOStroke* strokes, int32_t n, const AOStroke** partner)
{
    for (int32_t i = 0; i < n; ++i) {
        const AOStroke& p = strokes[i];
        if (p.index == s.index || AOPointCount(p) == 0) continue;
        // If s ends at row 20, column 30, the partner must end at row 19, column 31. The first
        // match in array order wins.
        if (p.list_x[0] < LastRow(p) && p.list_y[0] > LastCol(p) && LastRow(s) == LastRow(p) + 1 &&
            LastCol(s) == LastCol(p) - 1) {
            *partner = &p;
            MDBG(1, "", "", "[%s:%d] %s out\n", AO_STROKE_HERE);
            return 5;
        }
    }
    MDBG(1, "", "", "[%s:%d] %s out\n", AO_STROKE_HERE);
    return 0;
}

// Total length and number of the runs of equal columns among points from..to, the last
// run closed with point `to`; point from starts the first run.
void ColumnRuns(const AOStroke& s, int32_t from, int32_t to, int64_t* sum, int64_t* count)
{
    *sum = *count = 0;
    if (to <= from) return;
    int64_t run = 1;
    for (int32_t k = from + 1; k < to; ++k) {
        if (s.list_y[k] != s.list_y[k - 1]) {
            *sum += run, ++*count;
            run = 1;
        } else {
            ++run;
        }
    }
    // A last point in a new column adds no run of its own. Columns 9, 9, 8, 7, 7 give runs 2, 1, 2
    // (sum 5, count 3), while 9, 9, 8 gives just the run of 2.
    if (s.list_y[to] == s.list_y[to - 1]) ++run;
    *sum += run, ++*count;
}

// A rising stroke bends when the column runs of its second half are shorter on average
// than those of its first half.
bool CurvesLikeAHook(const AOStroke& s)
{
    const int32_t num = AOPointCount(s), mid = num / 2;
    int64_t sum1, count1, sum2, count2;
    ColumnRuns(s, 0, mid, &sum1, &count1);
    ColumnRuns(s, mid + 1, num - 1, &sum2, &count2);
    // Cross-multiplied averages avoid dividing by a count of 0. First-half runs of sum 6, count 2
    // against sum 4, count 4 compare 8 < 24, a bend. An empty second half compares 0 < 0, so
    // strokes under five points do not pass.
    return sum2 * count1 < sum1 * count2;
}

}  // namespace

// A falling stroke is handed to FallingPartner. A rising one must bend and end at its leftmost
// column; one pass then keeps the best vertical candidate v and the first falling candidate f, and
// the choice between them follows. *partner is written only when the result is not 0.
int FindClassType(const AOStroke* s, const AOStroke* strokes, int32_t n, const AOStroke** partner)
{
    MDBG(2, "", "", "[%s:%d] %s in \n", AO_STROKE_HERE);
    if (AOPointCount(*s) == 0) return 0;
    if (s->ori == kAOFalling) return FallingPartner(*s, strokes, n, partner);
    if (s->ori != kAORising || AOPointCount(*s) < 2 || !CurvesLikeAHook(*s) || LastCol(*s) > s->min_y) return 0;
    if (n <= 0) {
        MDBG(2, "", "", "[%s:%d] %s out\n", AO_STROKE_HERE);
        MDBG(1, "", "", "[%s:%d] %s out\n", AO_STROKE_HERE);
        return 0;
    }
    const AOStroke *v = nullptr, *f = nullptr;
    for (int32_t i = 0; i < n; ++i) {
        const AOStroke& p = strokes[i];
        if (p.index == s->index || p.ori == kAOHorizontal || AOPointCount(p) == 0) continue;
        if (p.ori == kAOVertical) {
            // The vertical's middle must lie strictly within the columns of s, and its box must
            // both begin and end lower than that of s.
            if (!Between(s->min_y, MidCol(p), s->max_y) || p.min_x <= s->min_x || p.max_x <= s->max_x) continue;
            // The first candidate has to end below its own middle row; a later one replaces it
            // only if it ends lower and also starts further left.
            if ((!v && LastRow(p) > MidRow(p)) || (v && LastRow(p) > LastRow(*v) && p.list_y[0] < v->list_y[0]))
                v = &p;
        } else if (!f && p.ori == kAOFalling && p.min_y >= s->max_y && Between(s->min_x, MidRow(p), s->max_x)) {
            f = &p;
        }
    }
    MDBG(2, "", "", "[%s:%d] %s out\n", AO_STROKE_HERE);
    int result = 0;
    if (v && f) {
        // With both candidates present, v wins if it starts left of f and near the row where s
        // ends. For a v of 20 points, a gap of 5 rows gives 0.25 and result 1; 7 rows give 0.35
        // and result 3.
        const bool nearEnd = std::abs(int32_t(v->list_x[0]) - LastRow(*s)) / double(AOPointCount(*v)) < 0.3;
        result = v->list_y[0] < f->list_y[0] && nearEnd ? 1 : 3;
    } else if (v) {
        result = 1;
    } else if (f) {
        result = 3;
    }
    if (result) *partner = result == 1 ? v : f;
    MDBG(1, "", "", "[%s:%d] %s out\n", AO_STROKE_HERE);
    return result;
}

// Treats the stroke as the line column = k * row + c0 through its middle point and extends it to
// the box. starx stays 0 when the line meets row 0 within the width, endy when it meets column 0
// within the height. In a 40 x 40 box with slant -1, middle (10, 12) meets both at 22 and gives 1;
// middle (30, 15) meets row 0 at column 45, so starx becomes 6 and the result is 0.
int TakePStrokeCheck(const AOStroke* s, int32_t width, int32_t height)
{
    MDBG(2, "", "", "[%s:%d] %s in \n", AO_STROKE_HERE);
    const int32_t num = AOPointCount(*s);
    MDBG(2, "", "", "[%s:%d] width=%d, height=%d,list_x=%d,list_y=%d,ori=%d,slant=%f\n", "AOstroke", __LINE__,
         width, height, s->list_x[0], s->list_y[0], s->ori, s->slant);
    if (s->ori != kAORising || num == 0 || MidCol(*s) >= width / 2) {
        MDBG(2, "", "", "[%s:%d] %s out\n", AO_STROKE_HERE);
        return 0;
    }
    // k is in columns per row, the inverse of the slant; a slant of 0 would divide by zero, so a
    // steep 1000 replaces it.
    const double k = s->slant == 0.0 ? 1000.0 : 1.0 / s->slant;
    const int32_t mid = num / 2;
    const double x = s->list_x[mid], y = s->list_y[mid];
    const int32_t c0 = TruncOrFar(y - x * k);
    MDBG(2, "", "", "[%s:%d] nMidSize=%d, x=%d,y=%d,ntmp=%d , slatn=%f \n", "AOstroke", __LINE__, mid, int(x),
         int(y), c0, k);
    int32_t starx = 0;
    if (!Within(0, c0, width)) {
        starx = TruncOrFar((width - 1 - y + x * k) / k);
        if (!Within(0, starx, height - 1)) starx = -1;
    }
    int32_t endy = 0;
    if (!Within(0, TruncOrFar((x * k - y) / k), height)) {
        endy = TruncOrFar((height - 1) * k + y - x * k);
        if (!Within(0, endy, width - 1)) endy = -1;
    }
    MDBG(2, "", "", "[%s:%d] starx=%d, endy=%d in \n", "AOstroke", __LINE__, starx, endy);
    if (starx == 0 && endy == 0) return 1;
    MDBG(2, "", "", "[%s:%d] %s out\n", AO_STROKE_HERE);
    return 0;
}

namespace {

uint8_t DirectionBits(int32_t row, int32_t col, uint8_t maxX, uint8_t maxY, uint8_t minX, uint8_t minY, uint8_t ori)
{
    switch (ori) {
    // The lower bound is tested first, so a point at both ends of a one-column stroke gets right
    // only. For columns 5 to 20, column 5 gives right, 20 left and 12 both.
    case kAOHorizontal: return col <= minY ? kJoinRight : col >= maxY ? kJoinLeft : kJoinRight | kJoinLeft;
    case kAOVertical: return row <= minX ? kJoinDown : row >= maxX ? kJoinUp : kJoinDown | kJoinUp;
    case kAORising:
    case kAOFalling: {
        const uint8_t low = ori == kAORising ? kJoinDownLeft : kJoinDownRight;
        const uint8_t high = ori == kAORising ? kJoinUpRight : kJoinUpLeft;
        // Within a single row the row cannot tell the two ends apart, so the column decides.
        if (minX == maxX) return col > minY ? low : high;
        return row <= minX ? low : row >= maxX ? high : low | high;
    }
    default: return 0;
    }
}

}  // namespace

void AssignCodeOri(int32_t row, int32_t col, uint8_t maxX, uint8_t maxY, uint8_t minX, uint8_t minY,
                   AOJoinCode* code, uint8_t ori)
{
    MDBG(1, "", "", "[%s:%d] %s in \n", AO_STROKE_HERE);
    if (code->dirs == 0)
        code->dirs = DirectionBits(row, col, code->box_max_x, code->box_max_y, code->box_min_x, code->box_min_y,
                                   code->stored_ori);
    code->dirs |= DirectionBits(row, col, maxX, maxY, minX, minY, ori);
    MDBG(1, "", "", "[%s:%d] %s out\n", AO_STROKE_HERE);
}

namespace {

// A stroke that would spoil the hook of s on v: another vertical over v, a falling
// stroke under or beside the pair, or any stroke starting at s's end.
bool SpoilsHook(const AOStroke& p, const AOStroke& s, const AOStroke& v)
{
    // v is exempt from this test only. The start-point test at the end applies to v and s as well,
    // so a v starting within one row and column of the end of s is refused.
    if (p.ori == kAOVertical && &p != &v && Within(v.min_y, MidCol(p), v.max_y)) return true;
    if (p.ori == kAOFalling) {
        if (p.min_x >= s.max_x && (Between(s.min_y, MidCol(p), s.max_y) || Between(p.min_y, MidCol(s), p.max_y)))
            return true;
        if (p.max_y <= v.min_y && Between(v.min_x, MidRow(p), v.max_x)) return true;
        if (Within(s.min_x, MidRow(p), s.max_x) && MidCol(p) < v.max_y) return true;
    }
    return AOPointCount(p) > 0 && std::abs(int32_t(p.list_x[0]) - LastRow(s)) <= 1 &&
           std::abs(int32_t(p.list_y[0]) - LastCol(s)) <= 1;
}

int32_t HookScore(const AOJoinCode& c, int32_t height)
{
    const int32_t left = c.box_min_y, rows = c.box_max_x + 1 - c.box_min_x;
    // For height 40 and left column 2, a joint box of 35 rows scores 50, 32 rows 40 and 30 rows
    // 30. A left column beyond 6 gives 30 whatever the rows.
    if (left <= 3 && rows >= height - 6) return 50;
    if (left <= 6) return rows < height - 9 ? 30 : 40;
    return 30;
}

// Places the code in the column where v starts, halfway between that start and s. With v starting
// at row 14 and s crossing the column at row 9, the row is 11; if s has no point there, its middle
// row is used. Box and score are written only when scored is set.
void HookCode(const AOStroke& s, const AOStroke& v, bool scored, int32_t height, AOJoinCode& code)
{
    code.col = v.list_y[0];
    int32_t sRow = MidRow(s);
    for (int32_t k = 0; k < AOPointCount(s); ++k)
        if (s.list_y[k] == code.col) {
            sRow = s.list_x[k];
            break;
        }
    code.row = uint8_t((v.list_x[0] + sRow) / 2);
    code.dirs = 0;
    code.kind = 1;
    if (scored) {
        code.box_max_x = std::max(s.max_x, v.max_x);
        code.box_max_y = std::max(s.max_y, v.max_y);
        code.box_min_x = std::min(s.min_x, v.min_x);
        code.box_min_y = std::min(s.min_y, v.min_y);
        code.score = HookScore(code, height);
    }
    // dirs was cleared, so this call consults stored_ori, which JoinSearch has set to
    // kJoinNoStroke. It leaves the bits of the rising stroke in dirs, so the second call no longer
    // looks at the stored stroke and just adds those of v.
    AssignCodeOri(code.row, code.col, s.max_x, s.max_y, s.min_x, s.min_y, &code, s.ori);
    code.stored_ori = 0;
    AssignCodeOri(code.row, code.col, v.max_x, v.max_y, v.min_x, v.min_y, &code, v.ori);
}

const AOStroke* HookPartner(const AOStroke& s, const AOStroke* strokes, int32_t n, int32_t width, int32_t height)
{
    const AOStroke* v = nullptr;
    // Type 3 would leave v on a falling stroke, so anything but type 1 returns before v is used.
    if (AOPointCount(s) <= 5 || FindClassType(&s, strokes, n, &v) != 1 || TakePStrokeCheck(&s, width, height) != 1)
        return nullptr;
    for (int32_t i = 0; i < n; ++i)
        if (SpoilsHook(strokes[i], s, *v)) return nullptr;
    return v;
}

bool FallingJoin(const AOStroke& s, const AOStroke* strokes, int32_t n, int32_t height)
{
    const AOStroke* partner = nullptr;
    return s.ori == kAOFalling && AOPointCount(s) > 5 && s.list_x[0] >= height / 2 &&
           FindClassType(&s, strokes, n, &partner) == 5;
}

int32_t JoinSearch(const AOStroke* strokes, int32_t n, AOJoinCode* codes, int32_t capacity, bool scored,
                   int32_t width, int32_t height)
{
    int32_t made = 0;
    // The next free slot is marked before it is filled, so the codes made are followed by a
    // kJoinNoStroke entry whenever capacity leaves room. A capacity of 0 touches nothing.
    if (capacity > 0) codes[0].stored_ori = kJoinNoStroke;
    for (int32_t i = 0; i < n && made < capacity; ++i) {
        const AOStroke& s = strokes[i];
        AOJoinCode& code = codes[made];
        if (s.ori == kAORising) {
            const AOStroke* v = HookPartner(s, strokes, n, width, height);
            if (!v) continue;
            HookCode(s, *v, scored, height, code);
        } else if (FallingJoin(s, strokes, n, height)) {
            // A falling join has no computed position: row and column are 0 and the directions
            // fixed. Its stored_ori remains kJoinNoStroke, and box and score are not written.
            code.row = code.col = 0;
            code.dirs = kJoinLeft | kJoinDown | kJoinDownRight;
            code.kind = 0;
        } else {
            continue;
        }
        if (++made < capacity) codes[made].stored_ori = kJoinNoStroke;
    }
    return made;
}

}  // namespace

void StrokeIntegrate(const uint8_t* gray, const AOStroke* strokes, int32_t* count, AOJoinCode* codes,
                     int32_t capacity, int32_t* codeCount, int32_t width, int32_t height)
{
    MDBG(1, "", "", "[%s:%d] %s in \n", AO_STROKE_HERE);
    MDBG(1, "", "", "[%s:%d] width=%d, height=%d \n", "AOstroke", __LINE__, width, height);
    uint8_t* mask = nullptr;
    const int64_t bytes = int64_t(width) * height;
    // The product is formed in 64 bits and limited to the int32_t range before the cast. The mask
    // serves only the debug drawing, so the codes come out the same when it cannot be had.
    const int32_t got = width > 0 && height > 0 && bytes <= 0x7FFFFFFF ? AllocByteVector(uint32_t(bytes), &mask) : 0;
    MDBG(1, "", "", "[%s:%d] low memory(value=0)-- value=%d \n", "AOstroke", __LINE__, got);
    *codeCount = JoinSearch(strokes, *count, codes, capacity, false, width, height);
    if (got) {
        DrawStrokeSection(gray, mask, width, height, width);
        FreeByteVector(&mask);
    }
    MDBG(1, "", "", "[%s:%d] %s out\n", AO_STROKE_HERE);
}

void OnlyStrokeIntegrate(const AOStroke* strokes, int32_t* count, AOJoinCode* codes, int32_t capacity,
                         int32_t* codeCount, int32_t width, int32_t height)
{
    MDBG(1, "", "", "[%s:%d] %s in \n", AO_STROKE_HERE);
    *codeCount = JoinSearch(strokes, *count, codes, capacity, true, width, height);
    MDBG(1, "", "", "[%s:%d] %s out\n", AO_STROKE_HERE);
}

int CrossTemplate(const AOTemplateEntry* entries, int32_t count, int32_t slot, int32_t* votes)
{
    MDBG(1, "", "", "[%s:%d] %s in \n", AO_STROKE_HERE);
    int hit = 0;
    for (int32_t i = 0; i < count; ++i)
        if (entries[i].kind == 'b') {
            votes[slot] += entries[i].weight;
            hit = 1;
            break;
        }
    MDBG(2, "", "", "[%s:%d] nHit=%d\n", "AOstroke", __LINE__, hit);
    MDBG(1, "", "", "[%s:%d] %s out\n", AO_STROKE_HERE);
    return hit;
}

int CheckOverlap(const AOStroke* a, const AOStroke* b)
{
    MDBG(1, "", "", "[%s:%d] %s in \n", AO_STROKE_HERE);
    // Two spans meet when neither starts after the other ends: rows 3 to 8 and 8 to 12 share row
    // 8.
    const bool rows = a->min_x <= b->max_x && b->min_x <= a->max_x;
    const bool cols = a->min_y <= b->max_y && b->min_y <= a->max_y;
    MDBG(1, "", "", "[%s:%d] %s out\n", AO_STROKE_HERE);
    return rows && cols ? 1 : 0;
}

int FirstCheckConnectOri(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t x3, int32_t y3,
                         double threshold, int32_t x4, int32_t y4)
{
    MDBG(1, "", "", "[%s:%d] %s in \n", AO_STROKE_HERE);
    const int64_t ux = int64_t(x2) - x1, uy = int64_t(y2) - y1, vx = int64_t(x4) - x3, vy = int64_t(y4) - y3;
    const int64_t dot = ux * vx + uy * vy, lu = ux * ux + uy * uy, lv = vx * vx + vy * vy;
    // Squaring drops the sign, so opposite directions count as aligned: (3, 4) and (-6, -8) give
    // 2500 / (25 * 100) = 1. The products are taken in double because squaring dot could overflow
    // int64_t.
    const int result = lu != 0 && lv != 0 && double(dot) * double(dot) / (double(lu) * double(lv)) >= threshold;
    MDBG(1, "", "", "[%s:%d] %s out\n", AO_STROKE_HERE);
    return result;
}
