/*
 * Finds the connected text and blank components of the flat map and gives every text component one
 * threshold byte, which is then painted into the region map. A raster pass hands out provisional
 * labels, resolve moves their totals onto the root labels, and larger components collect a gray
 * histogram from which their threshold is computed. All working arrays come zeroed from one
 * caller-supplied room. The region map is written only after every allocation and label has
 * succeeded, so a false return leaves it untouched.
 */
#include "imagelib/threshold/orvel2_labelling.h"

#include "imagelib/threshold/engine_log.h"
#include "imagelib/threshold/engine_state.h"
#include "imagelib/threshold/orvel2_flat_map.h"
#include "imagelib/threshold/orvel2_region_levels.h"

#include <algorithm>
#include <cstring>

namespace orvel2 {
namespace {

constexpr uint32_t kHistogramCells = 36;  // smaller text components keep their least value

// Bump allocation inside the labelling room; nullptr once it is used up.
class Room {
public:
    Room(uint8_t* base, uint64_t bytes) : next_(base), end_(base + bytes) {}
    template <typename T>
    T* take(uint64_t count)
    {
        // Rounds the address up to T's alignment, for example 0x1003 to 0x1004 for a four-byte
        // type.
        const uintptr_t at = (reinterpret_cast<uintptr_t>(next_) + alignof(T) - 1) & ~uintptr_t(alignof(T) - 1);
        uint8_t* p = reinterpret_cast<uint8_t*>(at);
        // Rounding can step past the end, so that is tested before the subtraction; dividing the
        // space left avoids overflow in count * sizeof(T).
        if (p > end_ || uint64_t(end_ - p) / sizeof(T) < count)
            return nullptr;
        next_ = p + count * sizeof(T);
        // Later code relies on the zeros: label 0 means none, counts start at 0 and histogram
        // pointers start null.
        std::memset(p, 0, count * sizeof(T));
        return reinterpret_cast<T*>(p);
    }

private:
    uint8_t* next_;
    uint8_t* end_;
};

// Labels of one kind with union by the smaller label.
struct Labels {
    int32_t* parent = nullptr;
    uint32_t* count = nullptr;
    int32_t used = 1;  // label 0 is "none"
    int32_t cap = 0;

    // Ends because join hangs the larger root under the smaller one, so each step up reaches a
    // smaller label.
    int32_t find(int32_t a) const
    {
        while (parent[a] != a)
            a = parent[a];
        return a;
    }
    int32_t fresh()
    {
        // 0 doubles as the failure result, since real labels start at 1.
        if (used >= cap)
            return 0;
        parent[used] = used;
        return used++;
    }
    // Joins the roots of a and b; the smaller label stays root.
    int32_t join(int32_t a, int32_t b)
    {
        a = find(a);
        b = find(b);
        if (a == b)
            return a;
        if (b < a)
            std::swap(a, b);
        parent[b] = a;
        return a;
    }
};

struct TextExtra {
    // Holds the least map value of the component first; RegionAnalysis later replaces it with the
    // computed threshold where there is a histogram.
    uint8_t* threshold = nullptr;
    int32_t* link = nullptr;
    uint32_t** hist = nullptr;
};

// One raster pass with eight-connected neighbours from two label rows. Returns false
// when either kind runs out of labels.
bool label(const uint8_t* flat, const Geometry& g, Labels& text, TextExtra& tx, Labels& blank, int32_t* textAbove,
           int32_t* cellText, int32_t* textRow, int32_t* blankRow, int64_t textLimit)
{
    const int64_t w = int64_t(g.flatW);
    for (int64_t y = 0; y < int64_t(g.flatH); ++y) {
        int32_t ulText = 0, ulBlank = 0;
        for (int64_t x = 0; x < w; ++x) {
            // The shift by one leaves a zero entry at both ends of the label rows, so border cells
            // need no special case.
            const int64_t s = x + 1;
            const uint8_t v = flat[y * w + x];
            // Both rows are overwritten at s below, so the labels from the row above are saved:
            // they become the upper-left neighbours of the next cell.
            const int32_t oldText = textRow[s], oldBlank = blankRow[s];
            const bool isBlank = v == kFlatBackground || v == kFlatFlat;
            Labels& k = isBlank ? blank : text;
            int32_t* row = isBlank ? blankRow : textRow;
            // At this moment row[s - 1] belongs to the current row, while row[s] and row[s + 1]
            // still belong to the row above.
            const int32_t near[4] = {row[s - 1], row[s], row[s + 1], isBlank ? ulBlank : ulText};
            int32_t got = 0;
            for (int32_t n : near)
                if (n)
                    got = got ? k.join(got, n) : k.find(n);
            if (!got) {
                got = k.fresh();
                if (!got || (!isBlank && got >= textLimit))
                    return false;
                // Remembers the text label directly above the blank component's first cell, 0 if
                // there was none; resolve turns it into a link.
                if (isBlank)
                    textAbove[got] = oldText;
                else
                    tx.threshold[got] = v;
            }
            row[s] = got;
            ++k.count[got];
            if (isBlank) {
                // Clearing the other kind's entry stops text in rows 0 and 2 from joining through
                // a blank cell in row 1.
                textRow[s] = 0;
                cellText[y * w + x] = 0;
            } else {
                blankRow[s] = 0;
                cellText[y * w + x] = got;
                const int32_t root = text.find(got);
                tx.threshold[root] = std::min(tx.threshold[root], v);
            }
            ulText = oldText;
            ulBlank = oldBlank;
        }
    }
    return true;
}

// Moves counts, least values and links onto the roots.
void resolve(Labels& text, TextExtra& tx, Labels& blank, const int32_t* textAbove)
{
    for (int32_t i = 1; i < blank.used; ++i) {
        const int32_t r = blank.find(i);
        // Counts were added to whichever label was root at the time, so labels merged later still
        // hold their share.
        if (r != i) {
            blank.count[r] += blank.count[i];
            blank.count[i] = 0;
        }
    }
    // The largest blank component, the first one on a tie, is never linked to text.
    int32_t largest = 0;
    for (int32_t i = 1; i < blank.used; ++i)
        if (blank.parent[i] == i && (!largest || blank.count[i] > blank.count[largest]))
            largest = i;
    for (int32_t i = 1; i < text.used; ++i) {
        const int32_t r = text.find(i);
        if (r != i) {
            text.count[r] += text.count[i];
            text.count[i] = 0;
            tx.threshold[r] = std::min(tx.threshold[r], tx.threshold[i]);
        }
    }
    for (int32_t i = 1; i < blank.used && i < text.used; ++i) {
        const int32_t b = blank.find(i);
        if (b == largest || !textAbove[i])
            continue;
        const int32_t R = text.find(textAbove[i]);
        // If separate blanks of 10 and 7 cells hang under the same text component, the link ends
        // on the second one, whose count becomes 17.
        if (tx.link[R] && tx.link[R] != b)
            blank.count[b] += blank.count[tx.link[R]];
        tx.link[R] = b;
    }
}

}  // namespace

bool RegionAnalysis(const LabellingInput& in, const Geometry& g, uint8_t* region)
{
    FlatMapPass(in.flat, in.scratch, g.flatW, g.flatH);
    ORVEL_LOG("%d:[%s:%d] pBlood\n");
    // The label arrays hold an eighth of the flat cells, slot 0 included: 8000 cells allow 999
    // labels of each kind.
    const uint64_t cap = g.F >> 3;
    Room room(in.area, in.areaBytes);
    int32_t* cellText = room.take<int32_t>(g.F);
    Labels text, blank;
    text.parent = room.take<int32_t>(cap);
    text.count = room.take<uint32_t>(cap);
    blank.parent = room.take<int32_t>(cap);
    blank.count = room.take<uint32_t>(cap);
    int32_t* textAbove = room.take<int32_t>(cap);
    TextExtra tx;
    tx.threshold = room.take<uint8_t>(cap);
    tx.link = room.take<int32_t>(cap);
    tx.hist = room.take<uint32_t*>(cap);
    int32_t* textRow = room.take<int32_t>(g.flatW + 2);
    int32_t* blankRow = room.take<int32_t>(g.flatW + 2);
    // The budget is 256 bytes per text label but a histogram takes 1024, so 100 labels pay for 25
    // histograms.
    const uint64_t histCount = in.histograms * 256 / (256 * sizeof(uint32_t));
    uint32_t* histArea = room.take<uint32_t>(histCount * 256);
    if (!cellText || !text.parent || !text.count || !blank.parent || !blank.count || !textAbove || !tx.threshold ||
        !tx.link || !tx.hist || !textRow || !blankRow || (histCount && !histArea))
        return false;
    text.cap = blank.cap = static_cast<int32_t>(std::min<uint64_t>(cap, INT32_MAX));

    if (!label(in.flat, g, text, tx, blank, textAbove, cellText, textRow, blankRow, int64_t(in.histograms)))
        return false;
    resolve(text, tx, blank, textAbove);

    // Histograms go to roots in label order until they run out. Components of 36 cells or fewer,
    // and those that come too late, keep their least value as threshold.
    uint64_t handed = 0;
    for (int32_t i = 1; i < text.used; ++i)
        if (text.parent[i] == i && text.count[i] > kHistogramCells && handed < histCount)
            tx.hist[i] = histArea + 256 * handed++;
    for (uint64_t c = 0; c < g.F; ++c)
        if (cellText[c]) {
            // Cells keep their provisional labels, so the root is looked up each time.
            uint32_t* h = tx.hist[text.find(cellText[c])];
            if (h)
                ++h[in.gray[c]];
        }

    const orvel::EngineState& st = orvel::engineState();
    const RegionOffsets off{st.engineDyThreshold, st.engineBkMargin, st.engineDyDouble};
    for (int32_t i = 1; i < text.used; ++i) {
        // Only roots were given histograms, so this also skips merged labels.
        if (!tx.hist[i])
            continue;
        TextRegionFacts facts;
        facts.cells = text.count[i];
        facts.linked = tx.link[i] ? blank.count[tx.link[i]] : 0;
        // The least value goes in as a fact before its slot receives the result.
        facts.threshold = tx.threshold[i];
        uint32_t(&h)[256] = *reinterpret_cast<uint32_t(*)[256]>(tx.hist[i]);
        tx.threshold[i] = static_cast<uint8_t>(RegionThresholdFromHistogram(h, facts, off));
    }

    for (uint64_t y = 0; y < g.flatH; ++y)
        for (uint64_t x = 0; x < g.flatW; ++x) {
            const uint64_t c = y * g.flatW + x;
            const uint8_t v = cellText[c] ? tx.threshold[text.find(cellText[c])]
                              : in.flat[c] == kFlatBackground ? kFlatBackground
                                                              : kFlatWhite;
            // Each flat cell covers a 2 x 2 block of the thumbnail: with m = 3, cell (5, 2) fills
            // columns 13 and 14 of rows 7 and 8.
            uint8_t* cell = region + (g.m + 2 * y) * g.TW + g.m + 2 * x;
            cell[0] = cell[1] = cell[g.TW] = cell[g.TW + 1] = v;
        }
    return true;
}

}  // namespace orvel2
