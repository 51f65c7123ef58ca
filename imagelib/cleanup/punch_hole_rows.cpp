// Regular rows of holes along a page edge: dedupe, pitch, marks and completion.
#include <cstddef>
#include <utility>
#include <vector>

#include "imagelib/cleanup/punch_hole_detection.h"

namespace {

// Decides whether a group of holes forms a regular row along a page edge and, if so, fills in the
// missing members. phrIsHoleRow removes duplicates, turns the boxes into Spans so that vertical
// and horizontal rows share one code path, sorts them, and finds the commonest gap. Members that
// fit this pitch are marked and kept, predicted ones are added, and the result is written back
// over the group.
struct Span {
    int alongStart, alongEnd, acrossStart, acrossEnd;
    bool mark;
};

Span ToSpan(const PHRHole& h, bool vertical)
{
    return vertical ? Span{h.top, h.bottom, h.left, h.right, false} : Span{h.left, h.right, h.top, h.bottom, false};
}

PHRHole ToHole(const Span& s, bool vertical)
{
    // The score is reset to 0, for detected members as well as predicted ones.
    return vertical ? PHRHole{s.acrossStart, s.alongStart, s.acrossEnd, s.alongEnd, 0}
                    : PHRHole{s.alongStart, s.acrossStart, s.alongEnd, s.acrossEnd, 0};
}

bool CentreInside(const PHRHole& a, const PHRHole& b)
{
    const int cx = (a.left + a.right) >> 1, cy = (a.top + a.bottom) >> 1;
    // The right and bottom edges are excluded.
    return cx >= b.left && cx < b.right && cy >= b.top && cy < b.bottom;
}

int64_t Area(const PHRHole& h) { return int64_t(h.right - h.left + 1) * (h.bottom - h.top + 1); }

// Drops the smaller of two boxes whose centre lies in the other, until none are left.
void DropDuplicates(PHRHole* g, int* n)
{
    for (bool again = true; again;) {
        again = false;
        for (int i = 0; i < *n && !again; ++i)
            for (int j = i + 1; j < *n && !again; ++j) {
                if (!CentreInside(g[i], g[j]) && !CentreInside(g[j], g[i])) continue;
                const int drop = Area(g[j]) < Area(g[i]) ? j : i;
                // The last box moves into the freed slot, so the search starts over. Of two equal
                // areas the earlier box goes.
                g[drop] = g[--*n];
                again = true;
            }
    }
}

bool Near(int64_t gap, int64_t target) { return gap - target < 20 && target - gap < 20; }

}  // namespace

bool phrIsHoleRow(int workW, int workH, bool vertical, PHRHole* group, int* count)
{
    // At least five holes are needed. A false result can still leave the group changed: duplicates
    // are already removed after the next step.
    if (*count <= 4) return false;
    DropDuplicates(group, count);
    if (*count <= 4) return false;
    std::vector<Span> s;
    for (int i = 0; i < *count; ++i) s.push_back(ToSpan(group[i], vertical));
    for (std::size_t i = 0; i + 1 < s.size(); ++i) {  // selection sort, first minimum first
        std::size_t lowest = i;
        for (std::size_t j = i + 1; j < s.size(); ++j)
            if (s[j].alongStart < s[lowest].alongStart) lowest = j;
        std::swap(s[i], s[lowest]);
    }
    const int64_t length = vertical ? workH : workW, extent = vertical ? workW : workH;
    // The row must span about 70 percent of the page side: 1539 pixels of 2200.
    if (int64_t(s.back().alongEnd - s.front().alongStart) * 1024 < 716 * length) return false;
    const int n = int(s.size());
    int bestCount = 0;
    int64_t bestSum = 0;
    // Each gap serves once as reference, and the one with the most gaps within 19 pixels wins.
    // Gaps 100, 104, 96, 102 and 210 give four matches and a pitch of 402 / 4 = 100, the empty
    // space between holes.
    for (int r = 0; r + 1 < n; ++r) {
        const int ref = s[r + 1].alongStart - s[r].alongEnd;
        int c = 0;
        int64_t sum = 0;
        for (int i = 0; i + 1 < n; ++i) {
            const int gap = s[i + 1].alongStart - s[i].alongEnd;
            if (gap - ref <= 19 && ref - gap <= 19) ++c, sum += gap;
        }
        if (c > bestCount) bestCount = c, bestSum = sum;
    }
    if (bestCount <= 3) return false;
    const int64_t pitch = bestSum / bestCount;
    // Three quarters of all gaps must match: 4 of 5 pass, as 4096 >= 3840.
    if (pitch < 20 || int64_t(bestCount) * 1024 < int64_t(n - 1) * 768) return false;
    for (int i = 1; i < n; ++i) {
        const int64_t gap = s[i].alongStart - s[i - 1].alongEnd;
        if (Near(gap, pitch) || Near(gap, 2 * pitch) || Near(gap, 3 * pitch)) s[i].mark = s[i - 1].mark = true;
        // Looks past one member, so a stray box between two true holes does not cost them their
        // marks.
        if (i >= 2 && Near(s[i].alongStart - s[i - 2].alongEnd, pitch)) s[i].mark = s[i - 2].mark = true;
    }
    std::vector<Span> kept;
    for (const Span& m : s)
        if (m.mark) kept.push_back(m);
    if (kept.size() <= 1) return false;
    int64_t acrossStart = 0, acrossSize = 0, alongSize = 0;
    for (const Span& m : kept) {
        acrossStart += m.acrossStart;
        acrossSize += m.acrossEnd - m.acrossStart + 1;
        alongSize += m.alongEnd - m.alongStart + 1;
    }
    const int64_t k = int64_t(kept.size());
    acrossStart /= k, acrossSize /= k, alongSize /= k;
    // If the averaged position falls off the page, nothing is predicted and the marked members are
    // returned alone.
    if (acrossStart >= 0 && acrossStart + acrossSize <= extent) {
        auto predicted = [&](int64_t start) {
            return Span{int(start), int(start + alongSize - 1), int(acrossStart), int(acrossStart + acrossSize - 1), true};
        };
        // Inside gaps, from the last member towards the first.
        for (std::size_t j = kept.size() - 1; j >= 1 && kept.size() < kPhrListCapacity; --j)
            while (kept[j].alongStart - kept[j - 1].alongEnd >= pitch + 20 && kept.size() < kPhrListCapacity) {
                const int64_t end = kept[j].alongStart - pitch;
                // The new span takes index j, so the loop next tests the gap before it. With size
                // 40 and pitch 100, a gap of 240 receives one span and shrinks to 101, below the
                // 120 that would call for another.
                kept.insert(kept.begin() + j, predicted(end - alongSize + 1));
            }
        while (kept.size() < kPhrListCapacity) {
            const int64_t end = kept.front().alongStart - pitch;
            if (end - alongSize + 1 < 0) break;
            kept.insert(kept.begin(), predicted(end - alongSize + 1));
        }
        // The group array must hold kPhrListCapacity entries, since completion may grow the row to
        // that size.
        while (kept.size() < kPhrListCapacity) {
            const int64_t start = kept.back().alongEnd + pitch;
            if (start + alongSize - 1 >= length) break;
            kept.push_back(predicted(start));
        }
    }
    *count = int(kept.size());
    for (int i = 0; i < *count; ++i) group[i] = ToHole(kept[i], vertical);
    return *count > 4;
}
