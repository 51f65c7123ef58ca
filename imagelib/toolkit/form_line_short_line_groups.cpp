// Grouping of facing short lines.
#include "imagelib/toolkit/form_line_short_line_groups.h"

#include <algorithm>
#include <climits>
#include <vector>

#include "imagelib/toolkit/form_line_lists.h"
#include "imagelib/toolkit/geometry_helpers.h"
#include "imagelib/toolkit/tracked_memory.h"

namespace {

// Joins short lines that face each other into groups and then describes each group by a direction
// and a box. flrGroupShortLines tests every pair not yet in one group and keeps, per line, a
// pointer to its current group; a match starts a group, extends one or merges two. Lines are
// copied into the groups, so the input list stays as it was. flrBuildGroupTables runs on the
// finished chain and writes one table for each group that holds lines.
constexpr int32_t kMaxGroupedLines = 150;

double Coordinate(const ZRPointD& p, int32_t axis) { return axis == 1 ? p.x : p.y; }
double Coordinate(const ZRPoint& p, int32_t axis) { return axis == 1 ? p.x : p.y; }

// AB projected along its normal onto the line CD, compared with C and D.
bool Faces(ZRPoint a, ZRPoint b, ZRPoint c, ZRPoint d, int32_t axis)
{
    const ZRPoint normal{a.y - b.y, b.x - a.x};
    ZRPointD pa, pb;
    if (zrIntersectLines(a, normal, c, d, &pa) != ZR_SUCCESS || zrIntersectLines(b, normal, c, d, &pb) != ZR_SUCCESS)
        return false;
    const double l = std::min(Coordinate(pa, axis), Coordinate(pb, axis));
    const double m = std::max(Coordinate(pa, axis), Coordinate(pb, axis));
    // C must not lie after D on the chosen axis, since c0 and c1 are used as the low and high end
    // without sorting.
    const double c0 = Coordinate(c, axis), c1 = Coordinate(d, axis);
    // Rejects intervals that do not overlap and lengths that differ by more than a factor of 1.25.
    if (l >= c1 || m <= c0 || 0.8 * (m - l) > c1 - c0 || m - l < 0.8 * (c1 - c0)) return false;
    // h is 1.25 times the overlap, and both lengths must fit in it. With CD at 0..100 and AB at
    // 10..110, the overlap 90 gives 112.5 and passes; at 30..130 the overlap 70 gives 87.5 and
    // fails. If one interval contains the other or two ends coincide, h is 0 and the pair is
    // refused.
    const double h = l < c0 && m < c1 ? 1.25 * (m - c0) : l > c0 && m > c1 ? 1.25 * (c1 - l) : 0;
    return !(c1 - c0 > h || m - l > h);
}

// The segment of a line's box along the first line of the pair's orientation.
void Segment(const FLRLine& line, bool falling, ZRPoint* a, ZRPoint* b)
{
    *a = {line.iLeft, falling ? line.iTop : line.iBottom};
    *b = {line.iRight, falling ? line.iBottom : line.iTop};
}

ZRResult AppendCopy(FLRLineGroup* group, const FLRLine& line)
{
    int32_t rc = ZR_SUCCESS;
    FLRLine* copy = flrGroupAppendLine(group, 2, 0, &rc);
    if (!copy) return rc;
    // The struct assignment overwrites the node's link with that of the source line, so the
    // group's own link is saved and put back.
    FLRLine* const keep = copy->next;
    *copy = line;
    copy->next = keep;
    return ZR_SUCCESS;
}

void LinkAtTail(FLRChain* chain, FLRLineGroup* group)
{
    // A reused group still carries its link in the spare chain, which must not leak into this one.
    group->pNextGroup = nullptr;
    if (chain->tail) static_cast<FLRLineGroup*>(chain->tail)->pNextGroup = group;
    else chain->head = group;
    chain->tail = group;
}

}  // namespace

int32_t flrLinesPaired(ZRPoint a, ZRPoint b, ZRPoint c, ZRPoint d, int32_t axis2, int32_t axis1, int32_t* result)
{
    // Note the parameter order: axis2 comes before axis1. *result is written only here, so a
    // caller that passes it must preset it.
    if ((axis1 != 1 && axis1 != 2) || (axis2 != 1 && axis2 != 2)) {
        if (result) *result = ZR_ERR_RANGE;
        return 0;
    }
    // Both projections must pass, because the normal of AB and the normal of CD differ when the
    // lines are not parallel.
    return Faces(a, b, c, d, axis1) && Faces(c, d, a, b, axis2) ? 1 : 0;
}

ZRResult flrGroupShortLines(FLRLineList* list, FLRChain* groups)
{
    if (list->count > kMaxGroupedLines) return ZR_SUCCESS;
    const ZROwnerTag tag = ZR_OWN_TAG();
    const int32_t n = list->count;
    // Entry i is the group holding line i, or null while the line is alone. At least one entry is
    // requested so that an empty list does not ask for zero bytes.
    auto* slot = static_cast<FLRLineGroup**>(
        ZR_ALLOC(kFlrPool, nullptr, uint32_t(std::max(n, 1)) * sizeof(FLRLineGroup*), kZrZeroFill, tag));
    if (!slot) return ZR_ERR_NOMEM;
    std::vector<const FLRLine*> lines;
    for (const FLRLine* l = list->first; l && int32_t(lines.size()) < n; l = l->next) lines.push_back(l);
    FLRLineGroup* spare = nullptr;  // absorbed groups, chained through their link
    // The common exit, for success too: it releases the slot array by its owner tag and passes the
    // code through.
    auto fail = [&](ZRResult rc) { return FreeOwnerBlocks(kFlrPool, rc, tag); };
    for (size_t i = 0; i < lines.size(); ++i) {
        for (size_t j = i + 1; j < lines.size(); ++j) {
            if (slot[i] && slot[i] == slot[j]) continue;
            // The first line's angle sets the diagonal and axis for both boxes. Falling lines are
            // compared on y from top to bottom and others on x from left to right, which gives
            // Faces the ascending ends it relies on.
            const bool falling = lines[i]->iAngle >= 45000 && lines[i]->iAngle <= 89999;
            const int32_t axis = falling ? 2 : 1;
            ZRPoint a, b, c, d;
            Segment(*lines[i], falling, &a, &b);
            Segment(*lines[j], falling, &c, &d);
            if (flrLinesPaired(a, b, c, d, axis, axis, nullptr) != 1) continue;
            ZRResult rc = ZR_SUCCESS;
            if (slot[i] && slot[j]) {
                const bool iSmaller = slot[i]->count <= slot[j]->count;
                FLRLineGroup* gone = iSmaller ? slot[i] : slot[j];
                FLRLineGroup* kept = iSmaller ? slot[j] : slot[i];
                if ((rc = flrGroupMergeLines(kept, gone)) != ZR_SUCCESS) return fail(rc);
                // Unlinking has to come first, because the next statement reuses pNextGroup for
                // the spare chain.
                flrUnlinkGroup(groups, gone);
                gone->pNextGroup = spare;
                spare = gone;
                for (size_t k = 0; k < lines.size(); ++k)
                    if (slot[k] == gone) slot[k] = kept;
            } else if (slot[i] || slot[j]) {
                const size_t alone = slot[i] ? j : i;
                FLRLineGroup* group = slot[i] ? slot[i] : slot[j];
                if ((rc = AppendCopy(group, *lines[alone])) != ZR_SUCCESS) return fail(rc);
                slot[alone] = group;
            } else {
                FLRLineGroup* group = spare;
                if (group) {
                    // Read the link before the reset and relinking, which may clear it.
                    spare = group->pNextGroup;
                    flrResetLineGroup(group);
                    LinkAtTail(groups, group);
                } else {
                    if ((rc = flrAppendGroup(groups)) != ZR_SUCCESS) return fail(rc);
                    group = static_cast<FLRLineGroup*>(groups->tail);
                }
                if ((rc = AppendCopy(group, *lines[i])) != ZR_SUCCESS || (rc = AppendCopy(group, *lines[j])) != ZR_SUCCESS)
                    return fail(rc);
                slot[i] = slot[j] = group;
            }
        }
    }
    return fail(ZR_SUCCESS);
}

ZRResult flrBuildGroupTables(const ZRImage* plane, FLRChain* groups, FLRChain* tables)
{
    for (auto* g = static_cast<FLRLineGroup*>(groups->head); g; g = g->pNextGroup) {
        std::vector<const FLRLine*> lines;
        for (const FLRLine* l = g->first; l && int32_t(lines.size()) < g->count; l = l->next) lines.push_back(l);
        if (lines.empty()) continue;
        std::vector<int32_t> angles;
        for (const FLRLine* l : lines) angles.push_back(l->iAngle);
        std::sort(angles.begin(), angles.end());
        // Adds a quarter turn to the median angle: 450000 is two half turns plus 90000, so 80000
        // becomes 170000 and 100000 becomes 10000. For an even number of lines the larger middle
        // angle is used.
        const int32_t angle = (angles[angles.size() / 2] + 450000) % 180000;
        FLRGroupTable* table = flrAppendGroupTable(tables);
        if (!table || !flrGroupTableResize(table, int32_t(lines.size()), tables->pOwnerTag, tables->iStorageKind))
            return ZR_ERR_NOMEM;
        table->iAngle = angle;
        const int32_t dpi = plane->usXResolution;
        // The box starts from one computed end point, not from zero, so the minima and maxima
        // below are not pulled towards the page origin.
        ZRPoint first{lines[0]->iLeft, lines[0]->iTop}, start;
        zrLineAtAngle(&first, &start, 16, angle, dpi);
        int32_t x0 = start.x, x1 = start.x, y0 = start.y, y1 = start.y;
        for (size_t k = 0; k < lines.size(); ++k) {
            const FLRLine& l = *lines[k];
            table->pLines[k] = l;
            // The copied link would lead into the group's list; table entries are addressed by
            // index.
            table->pLines[k].next = nullptr;
            for (ZRPoint corner : {ZRPoint{l.iLeft, l.iTop}, ZRPoint{l.iRight, l.iTop}, ZRPoint{l.iLeft, l.iBottom},
                                   ZRPoint{l.iRight, l.iBottom}})
                for (int32_t along : {angle, angle + 180000}) {
                    ZRPoint end;
                    zrLineAtAngle(&corner, &end, 16, along, dpi);
                    x0 = std::min(x0, end.x), x1 = std::max(x1, end.x);
                    y0 = std::min(y0, end.y), y1 = std::max(y1, end.y);
                }
        }
        // Right and bottom are inclusive, hence the limit of width and height minus one.
        table->iLeft = std::max(0, x0), table->iTop = std::max(0, y0);
        table->iRight = std::min(plane->iWidth - 1, x1), table->iBottom = std::min(plane->iHeight - 1, y1);
    }
    return ZR_SUCCESS;
}
