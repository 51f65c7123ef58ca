// Run-based component fill with two alternating frontier lists. Rows above the first and below
// the last are never looked at, so one-row images stay inside their pixels.
#include "imagelib/toolkit/component_fill.h"

#include "imagelib/toolkit/buffer_growth.h"

namespace {

struct MaskMember {
    uint8_t mask;
    bool operator()(uint8_t p) const { return (p & mask) != 0; }
};

struct ValueMember {
    uint8_t value;
    bool operator()(uint8_t p) const { return p == value; }
};

// Fills breadth first: a round reads the points of one list, paints the row runs they lie in and
// collects member pixels of the rows above and below in the other list. A pixel may be listed more
// than once but is painted and counted once, because painting ends its membership. Member must
// therefore be false for the fill value.
template <typename Member>
class Filler {
public:
    Filler(int32_t pool, ZRImage* image, Member member, uint8_t fill, ZRComponent* c)
        : pool_(pool), image_(image), member_(member), fill_(fill), c_(c),
          w_(image->iWidth), h_(image->iHeight), stride_(image->iBytesPerLine)
    {
    }

    ZRResult Run(int32_t x, int32_t y, ZRBuf* current, ZRBuf* next)
    {
        // Needs room for one point already; Fill sizes both lists before it calls this.
        static_cast<ZRPoint*>(current->cpBuf)[0] = {x, y};
        current->iDataNumber = 1;
        next->iDataNumber = 0;
        *c_ = {x, x, y, y, 0, 0, 0};
        while (current->iDataNumber > 0) {
            // Pushes go to the list that is not being read, so growing it cannot move the points
            // under the loop.
            next_ = next;
            for (int32_t i = 0; i < current->iDataNumber; ++i) {
                const ZRPoint s = static_cast<const ZRPoint*>(current->cpBuf)[i];
                ZRResult r = FillRun(s.x, s.y);
                if (r != ZR_SUCCESS) return r;
            }
            current->iDataNumber = 0;
            ZRBuf* t = current;
            current = next;
            next = t;
        }
        c_->iWidth = c_->iRight - c_->iLeft + 1;
        c_->iHeight = c_->iBottom - c_->iTop + 1;
        return ZR_SUCCESS;
    }

private:
    uint8_t* Row(int32_t y) const { return image_->ucpData + int64_t(y) * stride_; }

    ZRResult Push(int32_t x, int32_t y)
    {
        const int64_t need = (int64_t(next_->iDataNumber) + 1) * int64_t(sizeof(ZRPoint));
        if (need > next_->iBufSize) {
            // Grows by 16 bytes per image column; the sum is made in 64 bits, and a size above
            // INT32_MAX counts as out of memory.
            const int64_t grown = int64_t(next_->iBufSize) + 16 * int64_t(w_);
            ZRResult r = grown > INT32_MAX ? ZR_ERR_NOMEM : zrGrowBuf(pool_, next_, uint32_t(grown), 0, ZR_ERR_RANGE);
            if (r != ZR_SUCCESS) return r;
        }
        static_cast<ZRPoint*>(next_->cpBuf)[next_->iDataNumber++] = {x, y};
        return ZR_SUCCESS;
    }

    // Pushes the members among (x, sy - 1) and (x, sy + 1) that lie inside the image;
    // *pushed tells whether any was.
    ZRResult PushAboveBelow(int32_t x, int32_t sy, bool* pushed)
    {
        ZRResult r = ZR_SUCCESS;
        if (sy > 0 && member_(Row(sy - 1)[x])) {
            // A listed pixel is a member and so belongs to the component, which lets the box grow
            // here, before the pixel is painted.
            if (c_->iTop >= sy) c_->iTop = sy - 1;
            r = Push(x, sy - 1);
            *pushed = true;
        }
        if (r == ZR_SUCCESS && sy + 1 < h_ && member_(Row(sy + 1)[x])) {
            if (sy >= c_->iBottom) c_->iBottom = sy + 1;
            r = Push(x, sy + 1);
            *pushed = true;
        }
        return r;
    }

    ZRResult Paint(uint8_t* row, int32_t x, int32_t sy)
    {
        row[x] = fill_;
        ++c_->iPixelCount;
        bool pushed = false;
        return PushAboveBelow(x, sy, &pushed);
    }

    ZRResult FillRun(int32_t sx, int32_t sy)
    {
        uint8_t* row = Row(sy);
        // Another point of the same run may have painted this pixel since it was listed.
        if (!member_(row[sx])) return ZR_SUCCESS;
        ZRResult r;
        // Leftwards from sx itself, then rightwards from sx + 1, so the start pixel is painted
        // once.
        for (int32_t cx = sx;; --cx) {
            if ((r = Paint(row, cx, sy)) != ZR_SUCCESS) return r;
            if (cx == 0) {
                c_->iLeft = 0;
                break;
            }
            if (member_(row[cx - 1])) continue;
            // The column just past the run touches it only diagonally, and trying it makes the
            // fill 8-connected. For a run over columns 3 to 6 in row 5, (2, 4) and (2, 6) are
            // tried; if either is a member iLeft becomes at most 2, otherwise at most 3.
            bool pushed = false;
            if ((r = PushAboveBelow(cx - 1, sy, &pushed)) != ZR_SUCCESS) return r;
            const int32_t left = pushed ? cx - 1 : cx;
            if (left < c_->iLeft) c_->iLeft = left;
            break;
        }
        for (int32_t cx = sx + 1; cx < w_; ++cx) {
            if (member_(row[cx])) {
                if ((r = Paint(row, cx, sy)) != ZR_SUCCESS) return r;
                if (cx == w_ - 1) c_->iRight = w_ - 1;
                continue;
            }
            bool pushed = false;
            if ((r = PushAboveBelow(cx, sy, &pushed)) != ZR_SUCCESS) return r;
            const int32_t right = pushed ? cx : cx - 1;
            if (right > c_->iRight) c_->iRight = right;
            break;
        }
        return ZR_SUCCESS;
    }

    int32_t pool_;
    ZRImage* image_;
    Member member_;
    uint8_t fill_;
    ZRComponent* c_;
    int32_t w_, h_;
    int64_t stride_;
    ZRBuf* next_ = nullptr;
};

bool ListKindOk(const ZRBuf* b)
{
    return b->iStorageKind == ZR_STORAGE_TRACKED || b->iStorageKind == ZR_STORAGE_PLAIN;
}

bool ArgumentsOk(const ZRImage* image, int32_t x, int32_t y, const ZRComponent* c, const ZRBuf* a,
                 const ZRBuf* b)
{
    // The lists must differ because one is read while the other is written. The width limit keeps
    // 16 * iWidth, the first list size in bytes, within an int32, so 134217727 columns are the
    // most.
    return image && image->ucpData && c && a && b && a != b && image->iWidth > 0 &&
           image->iHeight > 0 && x >= 0 && y >= 0 && x < image->iWidth && y < image->iHeight &&
           int64_t(image->iWidth) * 16 <= INT32_MAX;
}

template <typename Member>
ZRResult Fill(int32_t pool, ZRImage* image, int32_t x, int32_t y, Member member, uint8_t fill,
              ZRComponent* c, ZRBuf* listA, ZRBuf* listB)
{
    const uint32_t bytes = 16u * uint32_t(image->iWidth);
    ZRResult r = zrGrowBuf(pool, listA, bytes, 0, ZR_ERR_RANGE);
    if (r == ZR_SUCCESS) r = zrGrowBuf(pool, listB, bytes, 0, ZR_ERR_RANGE);
    if (r != ZR_SUCCESS) return r;
    Filler<Member> filler(pool, image, member, fill, c);
    r = filler.Run(x, y, listA, listB);
    // Emptied after a failed run as well, though the pixels painted until then stay painted.
    listA->iDataNumber = listB->iDataNumber = 0;
    return r;
}

}  // namespace

ZRResult zrFillMaskedComponent(int32_t pool, ZRImage* image, int32_t x, int32_t y, int32_t mask,
                               int32_t fill, ZRComponent* component, ZRBuf* listA, ZRBuf* listB)
{
    if (!ArgumentsOk(image, x, y, component, listA, listB)) return ZR_ERR_PARAM;
    // A fill sharing a bit would leave painted pixels members, and neighbours could then list each
    // other without end. With mask 1 a fill of 2 passes and a fill of 3 does not; bits above the
    // low eight are ignored, as pixels are bytes.
    if ((mask & fill & 0xFF) != 0) return ZR_ERR_RANGE;
    const uint8_t start = image->ucpData[int64_t(y) * image->iBytesPerLine + x];
    if ((start & mask & 0xFF) == 0) return ZR_ERR_STARTPIXEL;
    if (!ListKindOk(listA) || !ListKindOk(listB)) return ZR_ERR_RANGE;
    return Fill(pool, image, x, y, MaskMember{uint8_t(mask)}, uint8_t(fill), component, listA, listB);
}

ZRResult zrFillValueComponent(int32_t pool, ZRImage* image, int32_t x, int32_t y, int32_t fill,
                              ZRComponent* component, ZRBuf* listA, ZRBuf* listB)
{
    if (!ArgumentsOk(image, x, y, component, listA, listB)) return ZR_ERR_PARAM;
    const uint8_t start = image->ucpData[int64_t(y) * image->iBytesPerLine + x];
    // Compared after narrowing to a byte: a fill of 256 would paint 0 and is refused on a start
    // pixel of 0.
    if (start == uint8_t(fill)) return ZR_ERR_STARTPIXEL;
    if (!ListKindOk(listA) || !ListKindOk(listB)) return ZR_ERR_RANGE;
    return Fill(pool, image, x, y, ValueMember{start}, uint8_t(fill), component, listA, listB);
}
