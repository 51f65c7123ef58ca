// The point-in-contour test and the nesting pass over a traced contour set.
#include "imagelib/utilkit/contour_nesting.h"

#include <algorithm>
#include <cstring>

#include "imagelib/services/allocator.h"
#include "imagelib/services/logger.h"

int64_t scPointInContour(int64_t x, int64_t y, const SCPoint* points, int64_t count)
{
    if (count <= 0) return 1;
    // The walk starts off both rays' lines so that no run is entered half way.
    int64_t start = -1;
    for (int64_t i = 0; i < count; ++i) {
        if (points[i].x == x && points[i].y == y) return 0;
        if (start < 0 && points[i].x != x && points[i].y != y) start = i;
    }
    if (start < 0) return 1;  // every point lies on the column or the row through (x, y)
    auto at = [&](int64_t i) -> const SCPoint& { return points[i % count]; };
    int64_t up = 0, down = 0, left = 0, right = 0;
    for (int64_t i = start, end = start + count; i < end;) {
        const SCPoint& p = at(i);
        const bool inColumn = p.x == x;
        if (!inColumn && p.y != y) {
            ++i;
            continue;
        }
        // A run along the ray's line crosses it only when the contour leaves on the other side.
        int64_t run = 1;
        while (inColumn ? at(i + run).x == x : at(i + run).y == y) ++run;
        const SCPoint& before = at(i + count - 1);
        const SCPoint& after = at(i + run);
        if (inColumn && before.x != after.x) ++(p.y < y ? up : down);
        if (!inColumn && before.y != after.y) ++(p.x > x ? right : left);
        i += run;
    }
    return ((up | down | left | right) & 1) ? -1 : 1;
}

namespace {

// For every row, the records whose vertical extent covers it, outer records first, each
// kind in array order. Rows are laid out after counting their entries, so a row holds
// however many records cover it.
struct RowTable {
    int64_t rows = 0;
    int64_t* start = nullptr;  // rows + 1 offsets into entries
    SCContour** entries = nullptr;
    ~RowTable()
    {
        FreeMemory(start);
        FreeMemory(entries);
    }
};

template <typename Visit>
void ForEachRecord(SCContourSet* set, Visit visit)
{
    for (int64_t i = 0; i < set->outerCount; ++i) visit(set->outer[i]);
    for (int64_t i = 0; i < set->innerCount; ++i) visit(set->inner[i]);
}

bool BuildRowTable(SCContourSet* set, int64_t rows, RowTable* table)
{
    table->rows = rows;
    table->start = static_cast<int64_t*>(scAllocate(rows + 1, sizeof(int64_t)));
    if (!table->start) return false;
    std::memset(table->start, 0, size_t(rows + 1) * sizeof(int64_t));
    auto covered = [rows](const SCContour& r, int64_t* first, int64_t* last) {
        *first = std::max<int64_t>(r.minY, 0);
        *last = std::min<int64_t>(r.maxY, rows - 1);
        return *first <= *last;
    };
    int64_t first, last;
    ForEachRecord(set, [&](SCContour& r) {
        if (covered(r, &first, &last))
            for (int64_t y = first; y <= last; ++y) ++table->start[y + 1];
    });
    for (int64_t y = 0; y < rows; ++y) table->start[y + 1] += table->start[y];
    const int64_t total = table->start[rows];
    table->entries = static_cast<SCContour**>(scAllocate(std::max<int64_t>(total, 1), sizeof(SCContour*)));
    if (!table->entries) return false;
    // Entering walks each row's offset forward; shifting the offsets back restores them.
    ForEachRecord(set, [&](SCContour& r) {
        if (covered(r, &first, &last))
            for (int64_t y = first; y <= last; ++y) table->entries[table->start[y]++] = &r;
    });
    for (int64_t y = rows; y > 0; --y) table->start[y] = table->start[y - 1];
    table->start[0] = 0;
    return true;
}

// Calls found(c, r) for every record c that encloses record r. Any box that encloses
// r's box covers r's centre row, so only that row's records are candidates.
template <typename Found>
void ForEachEnclosure(SCContourSet* set, const RowTable& table, Found found)
{
    ForEachRecord(set, [&](SCContour& r) {
        if (r.count <= 0 || r.centerY < 0 || r.centerY >= table.rows) return;
        for (int64_t k = table.start[r.centerY]; k < table.start[r.centerY + 1]; ++k) {
            SCContour& c = *table.entries[k];
            if (&c == &r || c.minX > r.minX || r.maxX > c.maxX || c.minY > r.minY || r.maxY > c.maxY)
                continue;
            if (scPointInContour(r.points[0].x, r.points[0].y, c.points, c.count) <= 0) found(c, r);
        }
    });
}

int64_t NoMemory(int line)
{
    MDBG(kLogExport, "", "", "[%s:%d] Error! Allocate memory failed.\n", kSCModule, line);
    return -4001;
}

}  // namespace

int64_t scNestContours(SCContourSet* set)
{
    int64_t maxX = -1, maxY = -1;
    ForEachRecord(set, [&](SCContour& r) {
        maxX = std::max(maxX, r.maxX);
        maxY = std::max(maxY, r.maxY);
    });
    if (std::min(maxX + 1, set->outerCount + set->innerCount) <= 0 || maxY < 0) return 0;

    RowTable table;
    if (!BuildRowTable(set, maxY + 1, &table)) return NoMemory(__LINE__);
    ForEachRecord(set, [](SCContour& r) { r.outerChildCount = r.innerChildCount = 0; });
    int64_t total = 0;
    ForEachEnclosure(set, table, [&](SCContour& c, const SCContour& r) {
        ++(r.kind == kSCOuter ? c.outerChildCount : c.innerChildCount);
        ++total;
    });

    if (set->nestedCapacity < total) {
        FreeMemory(set->nested);
        set->nested = static_cast<SCContour**>(scAllocate(total, sizeof(SCContour*)));
        if (!set->nested) {
            set->nestedCount = set->nestedCapacity = 0;
            return NoMemory(__LINE__);
        }
        set->nestedCapacity = total;
    }
    set->nestedCount = total;

    SCContour** next = set->nested;
    ForEachRecord(set, [&](SCContour& r) {
        r.outerChildren = next;
        r.innerChildren = next + r.outerChildCount;
        next += r.outerChildCount + r.innerChildCount;
        r.outerChildCount = r.innerChildCount = 0;
    });
    ForEachEnclosure(set, table, [](SCContour& c, SCContour& r) {
        if (r.kind == kSCOuter)
            c.outerChildren[c.outerChildCount++] = &r;
        else
            c.innerChildren[c.innerChildCount++] = &r;
    });
    return 0;
}
