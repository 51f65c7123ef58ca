// The contour set's storage: initialise, clear, free, append, remove and report.
#include "imagelib/utilkit/contour_set.h"

#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "imagelib/services/allocator.h"
#include "imagelib/services/logger.h"

namespace {

// Keeps traced contours as records that point into one shared point array, and grows, empties and
// reports on those buffers. A tracer makes room with scReservePoint, writes its points behind
// pointCount and then calls scAddContour, which stores the record and moves pointCount past them.
// Records hold addresses, not indexes, so code that moves the point array has to rebase them.
// Capacities are raised only once the new block is in hand, so a failed growth leaves the set as
// it was.
constexpr int64_t kRecordGrowth = 1024;
constexpr int64_t kPointGrowth = 0x10000;
// A page-sized capacity is mostly unused: points are allocated as they come, so a run
// touches only the memory its contours need.
constexpr int64_t kFirstPointRoom = 0x10000;

void LogNoMemory(int line)
{
    MDBG(kLogExport, "", "", "[%s:%d] Error! Allocate memory failed.\n", kSCModule, line);
}

}  // namespace

// The limit is divided by size before anything is multiplied, so count * size cannot overflow
// unnoticed. A count of zero also gives null. No zero fill is asked for, so the user of the block
// must set each field before reading it.
void* scAllocate(int64_t count, int64_t size)
{
    if (count <= 0 || size <= 0 || count > int64_t(kAllocMaxSize) / size) return nullptr;
    return AllocateMemory(nullptr, uint64_t(count * size), 0);
}

// The set is overwritten, not released, so buffers it still owns must be freed first. Zeroing it
// up front lets the failure path pass a half-built set to scFreeContourSet.
int64_t scInitContourSet(SCContourSet* set, int64_t pointCapacity, int64_t outerCapacity,
                         int64_t innerCapacity)
{
    std::memset(set, 0, sizeof *set);
    if (pointCapacity > 0) {
        // The capacity is the agreed limit and the room is what is allocated now: a capacity of
        // 1000000 starts with 65536 points, a capacity of 100 with 100.
        const int64_t room = pointCapacity < kFirstPointRoom ? pointCapacity : kFirstPointRoom;
        set->points = static_cast<SCPoint*>(scAllocate(room, sizeof(SCPoint)));
        if (!set->points) goto failed;
        set->pointCapacity = pointCapacity;
        set->pointRoom = room;
    }
    if (outerCapacity > 0) {
        set->outer = static_cast<SCContour*>(scAllocate(outerCapacity, sizeof(SCContour)));
        if (!set->outer) goto failed;
        set->outerCapacity = outerCapacity;
    }
    if (innerCapacity > 0) {
        set->inner = static_cast<SCContour*>(scAllocate(innerCapacity, sizeof(SCContour)));
        if (!set->inner) goto failed;
        set->innerCapacity = innerCapacity;
    }
    return 0;
failed:
    LogNoMemory(__LINE__);
    scFreeContourSet(set);
    return -4001;
}

// Buffers and capacities stay, so the next mask is traced into memory already allocated.
int64_t scClearContourSet(SCContourSet* set)
{
    set->pointCount = set->outerCount = set->innerCount = set->nestedCount = 0;
    return 0;
}

int64_t scFreeContourSet(SCContourSet* set)
{
    FreeMemory(set->points);
    FreeMemory(set->outer);
    FreeMemory(set->inner);
    FreeMemory(set->nested);
    set->points = nullptr;
    set->pointRoom = 0;
    set->outer = set->inner = nullptr;
    set->nested = nullptr;
    return 0;
}

int64_t scReservePoint(SCContourSet* set, int64_t used, uint8_t allowGrowth)
{
    int64_t capacity = set->pointCapacity;
    if (used >= capacity) {
        if (!allowGrowth) {
            MDBG(kLogStep, "", "", "[%s:%d] Warning! #3921 Buffer is full.\n", kSCModule, __LINE__);
            return -1;
        }
        capacity += kPointGrowth;
    }
    if (used >= set->pointRoom) {
        // The room doubles within the capacity: 65536 points become 131072, but with a capacity of
        // 100000 they become 100000.
        int64_t room = set->pointRoom * 2 > kFirstPointRoom ? set->pointRoom * 2 : kFirstPointRoom;
        if (room <= used) room = used + 1;
        if (room > capacity) room = capacity;
        SCPoint* grown = static_cast<SCPoint*>(scAllocate(room, sizeof(SCPoint)));
        if (!grown) {
            LogNoMemory(__LINE__);
            return -4001;
        }
        // Copies up to used, not up to pointCount, because the contour being walked already has
        // points there that no record covers yet.
        const int64_t kept = used < set->pointRoom ? used : set->pointRoom;
        if (kept > 0) std::memcpy(grown, set->points, size_t(kept) * sizeof(SCPoint));
        // Each record keeps its offset from the old array, so this has to run before that array is
        // freed. It relies on the records pointing into this set's own points.
        for (SCContour* list : {set->outer, set->inner}) {
            const int64_t n = list == set->outer ? set->outerCount : set->innerCount;
            for (int64_t i = 0; i < n; ++i) list[i].points = grown + (list[i].points - set->points);
        }
        FreeMemory(set->points);
        set->points = grown;
        set->pointRoom = room;
    }
    set->pointCapacity = capacity;
    return 0;
}

// The points are not copied: firstPoint must lie in the set's array, at pointCount, for the count
// below and later rebasing to come out right.
int64_t scAddContour(SCPoint* firstPoint, int64_t count, int64_t minX, int64_t maxX, int64_t minY,
                     int64_t maxY, uint8_t kind, uint8_t allowGrowth, SCContourSet* set)
{
    const bool outer = kind == kSCOuter;
    SCContour*& records = outer ? set->outer : set->inner;
    int64_t& used = outer ? set->outerCount : set->innerCount;
    int64_t& capacity = outer ? set->outerCapacity : set->innerCapacity;
    if (used >= capacity) {
        if (!allowGrowth) {
            MDBG(kLogStep, "", "", outer ? "[%s:%d] Warning! #3145 Buffer is full.\n"
                                         : "[%s:%d] Warning! #3146 Buffer is full.\n",
                 kSCModule, __LINE__);
            return -1;
        }
        // Growth moves the records, so addresses of records taken earlier, such as those in the
        // nested lists, no longer hold.
        SCContour* grown = static_cast<SCContour*>(scAllocate(capacity + kRecordGrowth, sizeof(SCContour)));
        if (!grown) {
            LogNoMemory(__LINE__);
            return -4001;
        }
        if (used > 0) std::memcpy(grown, records, size_t(used) * sizeof(SCContour));
        FreeMemory(records);
        records = grown;
        capacity += kRecordGrowth;
    }
    SCContour& r = records[used++];
    r.kind = outer ? kSCOuter : kSCInner;
    r.points = firstPoint;
    r.count = count;
    r.minX = minX, r.maxX = maxX, r.minY = minY, r.maxY = maxY;
    r.centerX = (minX + maxX) >> 1;
    r.centerY = (minY + maxY) >> 1;
    // Both edges belong to the box: minX 3 and maxX 6 give a width of 4, and a centre of 9 >> 1 =
    // 4.
    r.width = maxX - minX + 1;
    r.height = maxY - minY + 1;
    r.outerChildren = r.innerChildren = nullptr;
    r.outerChildCount = r.innerChildCount = 0;
    // Until this step the points are provisional; a contour that is not added is overwritten by
    // the next walk.
    set->pointCount += count;
    return 0;
}

// The removed contour's points stay in the array and pointCount is unchanged. The order of records
// changes, so a forward loop must look at the same index again after a removal.
int64_t scRemoveContour(uint8_t kind, int64_t index, SCContour* record, SCContourSet* set)
{
    SCContour* records = kind == kSCOuter ? set->outer : set->inner;
    int64_t& used = kind == kSCOuter ? set->outerCount : set->innerCount;
    if (used <= 0 || (!record && index < 0)) return 0;
    if (record && (record < records || record >= records + used)) return 0;  // not ours
    --used;
    SCContour* last = records + used;
    if (record) {
        if (record != last) *record = *last;
    } else if (index < used) {
        records[index] = *last;
    }
    return 0;
}

int64_t scReportCapacity(const SCContourSet* set, char* text, int64_t bufferSize)
{
    if (bufferSize < 1 || !text) return 0;
    char report[1000];
    int length = 0;
    // Each line goes behind the text so far, bounded by the room that is left.
    auto append = [&](const char* format, auto... values) {
        if (length >= int(sizeof report) - 1) return;
        // snprintf returns the length it wanted to write, so the sum is held to 999, the last
        // place for the terminator.
        const int n = std::snprintf(report + length, sizeof report - length, format, values...);
        if (n > 0) length = length + n < int(sizeof report) ? length + n : int(sizeof report) - 1;
    };
    append("Outer contour size/capacity: %d / %d (%d KB)\n", int(set->outerCount),
           int(set->outerCapacity), int(set->outerCapacity * 120 / 1024));
    append("Inner contour size/capacity: %d / %d (%d KB)\n", int(set->innerCount),
           int(set->innerCapacity), int(set->innerCapacity * 120 / 1024));
    append("Point buffer size/capacity: %d / %d (%d KB)\n", int(set->pointCount),
           int(set->pointCapacity), int(set->pointCapacity * 8 / 1024));
    append("Total structure capacity: %d KB",
           int((120 * (set->outerCapacity + set->innerCapacity) +
                8 * (set->pointCapacity + set->nestedCapacity)) / 1024));
    // With bufferSize 10 and a longer report, 9 characters and the terminator are written and 10
    // is returned; a report of exactly 9 fits and returns 9.
    const int64_t copied = length < bufferSize - 1 ? length : bufferSize - 1;
    std::memcpy(text, report, size_t(copied));
    text[copied] = 0;
    return length < bufferSize ? length : bufferSize;
}
