// Class lists, sorting and the removal check of a band's segments, and small helpers.
#include "imagelib/toolkit/form_line_segment_lists.h"

#include <algorithm>

#include "imagelib/toolkit/form_line_candidates.h"

namespace {

// An empty list is recognised by its null tail. The node's own link is not touched, so the caller
// must have cleared it, or the list would run on into old nodes.
void Append(FLRSegmentNode** head, FLRSegmentNode** tail, FLRSegmentNode* node)
{
    if (*tail) (*tail)->pNextInList = node;
    else *head = node;
    *tail = node;
}

}  // namespace

ZRResult flrBuildClassLists(FLRSegmentStore* store)
{
    // Returns before anything is reset, so an empty store keeps its former lists.
    if (store->sFirstChunk.iUsed <= 0) return ZR_ERR_EMPTY;
    store->pCursor = store->pLineHead = nullptr;
    store->pThickHead = store->pThickTail = nullptr;
    store->pOverThickHead = store->pOverThickTail = nullptr;
    FLRSegmentNode* lineTail = nullptr;
    for (FLRNodeChunk* c = &store->sFirstChunk; c; c = c->next) {
        // Caps the count at the array size, so a larger iUsed cannot lead the loop past nodes.
        for (int32_t i = 0; i < std::min(c->iUsed, kFlrNodesPerChunk); ++i) {
            FLRSegmentNode* node = &c->nodes[i];
            node->pNextInList = nullptr;
            const uint8_t k = node->byClass;
            // Classes outside the tested ranges, such as 12 or 20, join no list, though their link
            // has been cleared. Within a list the nodes keep storage order until flrSortLineList
            // changes it.
            if ((k >= 4 && k <= 11) || (k >= 16 && k <= 19) || (k >= 32 && k <= 35))
                Append(&store->pLineHead, &lineTail, node);
            else if (k >= 64 && k <= 67)
                Append(&store->pThickHead, &store->pThickTail, node);
            else if (k >= 128 && k <= 131)
                Append(&store->pOverThickHead, &store->pOverThickTail, node);
        }
        if (c == store->pCurrentChunk) break;  // chunks past the current one hold old bands
    }
    store->pCursor = store->pLineHead;
    // While building, these fields marked the last node; now they point at the heads, so Append
    // cannot carry on from them.
    store->pThickTail = store->pThickHead;
    store->pOverThickTail = store->pOverThickHead;
    return ZR_SUCCESS;
}

// Insertion sort by falling length, relinking the nodes in place. Lengths 3, 9, 5 first become 9,
// 3, and then 5 goes between them. The time grows with the square of the count in the worst case.
ZRResult flrSortLineList(FLRSegmentNode** head, FLRSegmentNode** cursor)
{
    FLRSegmentNode* first = *head;
    if (!first) return ZR_ERR_EMPTY;
    FLRSegmentNode* rest = nullptr;
    if (FLRSegmentNode* second = first->pNextInList) {
        // Must be read before the second node's link is overwritten below, or the remainder of the
        // list would be lost.
        rest = second->pNextInList;
        if (second->iLength > first->iLength) {
            second->pNextInList = first;
            first->pNextInList = nullptr;
            first = second;
        } else {
            second->pNextInList = nullptr;
        }
    }
    while (rest) {
        FLRSegmentNode* node = rest;
        rest = rest->pNextInList;
        // Pointing at the link instead of the node makes insertion at the head no special case.
        // The walk stops at an equal length, so a later node goes before earlier ones of its
        // length.
        FLRSegmentNode** slot = &first;
        while (*slot && (*slot)->iLength > node->iLength) slot = &(*slot)->pNextInList;
        node->pNextInList = *slot;
        *slot = node;
    }
    *head = first;
    *cursor = first;
    return ZR_SUCCESS;
}

// Flagged segments keep bit 0x0080 only if together they fill half the band and reach into its
// first and last thirds. For positions 0 to 299 that means a sum of 150 or more, a start at 99 or
// less and an end at 199 or more.
ZRResult flrDropScatteredRemoval(FLRSegmentStore* store)
{
    if (store->wPass != 1) return ZR_SUCCESS;
    const int32_t f = store->iFirstPos, l = store->iLastPos;
    int64_t sum = 0;
    // Start values just outside the band, so the first flagged segment replaces both.
    int32_t s = l + 1, e = f - 1;
    for (const FLRSegmentNode* n = store->pLineHead; n; n = n->pNextInList)
        if (n->wFlags & 0x0380) {
            sum += n->iLength;
            s = std::min(s, n->iStart);
            e = std::max(e, n->iEnd);
        }
    if (sum >= (l + 1 - f) / 2 && s <= (l + 2 * f) / 3 && e >= (f + 2 * l) / 3) return ZR_SUCCESS;
    // Clears 0x0080 alone; 0x0100 and 0x0200, which also select a node here, stay set.
    for (FLRSegmentNode* n = store->pLineHead; n; n = n->pNextInList)
        if (n->wFlags & 0x0380) n->wFlags = uint16_t(n->wFlags & ~0x0080);
    return ZR_SUCCESS;
}

// Sorts by element 1 falling, then 2 rising, then 3 falling; element 0 takes no part. The
// differences are plain 32-bit subtractions, so the values compared must not lie further apart
// than INT32_MAX.
int flrCompareAngleVotes(const void* a, const void* b)
{
    const auto* x = static_cast<const int32_t*>(a);
    const auto* y = static_cast<const int32_t*>(b);
    if (x[1] != y[1]) return y[1] - x[1];
    if (x[2] != y[2]) return x[2] - y[2];
    return y[3] - x[3];
}

ZRResult flrRelabelBox(const ZRImage* image, const ZRRect* box, uint8_t mask, uint8_t value)
{
    // Both ends of the box are inclusive, and a box reaching outside the image is refused, not
    // clipped. An inverted box, which flrMapBoxToPage yields for an area wholly off the page, is
    // refused as well.
    if (box->iLeft > box->iRight || box->iTop > box->iBottom || box->iLeft < 0 || box->iTop < 0 ||
        box->iRight >= image->iWidth || box->iBottom >= image->iHeight)
        return ZR_ERR_PARAM;
    for (int32_t y = box->iTop; y <= box->iBottom; ++y) {
        // Steps by iWidth, so the plane must have no padding between rows.
        uint8_t* row = image->ucpData + size_t(y) * size_t(image->iWidth);
        for (int32_t x = box->iLeft; x <= box->iRight; ++x)
            if (row[x] & mask) row[x] = value;
    }
    return ZR_SUCCESS;
}

ZRResult flrLineLabelDecision(const ZRListElement* span, const ZRList* neighbours, int32_t angle,
                              const FLRParam* param, const FLRLineRequest* request,
                              uint8_t directionMask, uint8_t* label)
{
    // Gaps are measured from the span itself, not from the grown range, so neighbours do not
    // chain, and a later match replaces an earlier one on its side. With a join distance of 38,
    // the span 100 to 180 and a neighbour 210 to 260 give 100 to 260, 161 pixels.
    int32_t start = span->iFirst, end = span->iLast;
    for (const ZRListElement* n = neighbours ? neighbours->head : nullptr; n; n = n->next) {
        if (n->iLast >= span->iFirst && n->iFirst > span->iLast && n->iFirst - span->iLast <= param->iJoinDistance)
            end = n->iLast;
        else if (n->iLast < span->iFirst && span->iFirst - n->iLast <= param->iJoinDistance)
            start = n->iFirst;
    }
    const int32_t minimum = request->iMinLinePixels == -1 ? param->iMinLineSpan : request->iMinLinePixels;
    if (end - start + 1 < flrLengthAtAngle(minimum, angle)) {
        *label = 16;
        // The label is set in this case too, so a caller may use it whatever the return value.
        return -27;
    }
    *label = (directionMask & request->byLineMask) ? 64 : 32;
    return ZR_SUCCESS;
}

ZRResult flrMapBoxToPage(const FLRObject* object, const ZRImage* image, const int32_t box[4],
                         int32_t page[4], const ZRBuf* shift2, const ZRBuf* shift1, int32_t axis)
{
    if (axis != 1 && axis != 2) return ZR_ERR_PARAM;
    const auto* s1 = static_cast<const int32_t*>(shift1->cpBuf);
    const auto* s2 = static_cast<const int32_t*>(shift2->cpBuf);
    if (!s1 || !s2 || shift1->iDataNumber <= 0 || shift2->iDataNumber <= 0) return ZR_ERR_PARAM;
    // Positions outside a table take its first or last entry, so a box may reach past the object.
    auto at = [](const int32_t* s, int32_t count, int32_t i) { return s[std::clamp(i, 0, count - 1)]; };
    const int32_t left = box[0], top = box[1], right = box[2], bottom = box[3];
    // Axis 1 shifts columns by the rows' table and rows by the columns' table; axis 2 the reverse.
    const bool rows = axis == 1;
    const int32_t lo1 = rows ? top : left, hi1 = rows ? bottom : right;
    const int32_t lo2 = rows ? left : top, hi2 = rows ? right : bottom;
    const int32_t a = at(s1, shift1->iDataNumber, lo1), b = at(s1, shift1->iDataNumber, hi1);
    const int32_t smax = std::max(a, b), smin = std::min(a, b);
    // Subtracting the larger shift from the low side and the smaller from the high side covers
    // both ends: 10 to 50 with shifts 3 and 7 becomes 3 to 47. Only the shifts at the two ends are
    // looked up, not those between.
    int32_t outLo2 = lo2 - smax, outHi2 = hi2 - smin;
    int32_t outLo1 = INT32_MAX, outHi1 = INT32_MIN;
    // The second table is indexed by coordinates with the first shift already undone, so this
    // cannot run earlier. Testing all four corners gives the outermost limits.
    for (int32_t c : {lo2 - smax, lo2 - smin, hi2 - smax, hi2 - smin}) {
        const int32_t s = at(s2, shift2->iDataNumber, c);
        outLo1 = std::min(outLo1, lo1 - s);
        outHi1 = std::max(outHi1, hi1 - s);
    }
    int32_t l = rows ? outLo2 : outLo1, r = rows ? outHi2 : outHi1;
    int32_t t = rows ? outLo1 : outLo2, bt = rows ? outHi1 : outHi2;
    // Up to here coordinates are relative to the object; the clipping below needs page
    // coordinates.
    l += object->iLeft, r += object->iLeft, t += object->iTop, bt += object->iTop;
    page[0] = std::max(0, l);
    page[1] = std::max(0, t);
    page[2] = std::min(image->iWidth - 1, r);
    page[3] = std::min(image->iHeight - 1, bt);
    return ZR_SUCCESS;
}
