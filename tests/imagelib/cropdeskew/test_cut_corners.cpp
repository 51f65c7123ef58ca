// Cut corners found on the output mask of a 300-dpi page (0.57-inch corners, ratio 0.8).
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "imagelib/cropdeskew/cut_corners.h"

namespace {

constexpr int kCorner = 171;  // round(0.57 × 300)

// The mask starts as all document (255) and has no row padding, so its stride equals its width.
struct CornerMask {
    int w, h;
    std::vector<uint8_t> m;
    CornerMask(int width = 600, int height = 800) : w(width), h(height), m(size_t(width) * height, 255) {}

    // A triangle with legs `leg` at a corner (0 top-left, 1 top-right, 2 bottom-left,
    // 3 bottom-right) set to `value`.
    void cut(int corner, int leg, uint8_t value)
    {
        // Row j gets leg - j pixels, which makes the triangle. Both loops are clipped to the mask,
        // so a leg of 20 on a 10 x 10 mask paints every pixel.
        for (int j = 0; j < std::min(leg, h); ++j)
            for (int i = 0; i < std::min(leg - j, w); ++i) {
                // Odd corners mirror x and corners from 2 up mirror y: corner 1 at i = 0 on a
                // 600-wide mask is x = 599.
                const int x = corner % 2 ? w - 1 - i : i, y = corner >= 2 ? h - 1 - j : j;
                m[size_t(y) * w + x] = value;
            }
    }
    int32_t detect(int cornerW = kCorner, int cornerH = kCorner)
    {
        // Starts at -1 so that a call that writes nothing cannot pass for an answer of 0 or 1.
        int32_t cut = -1;
        EXPECT_EQ(cdcDetectOutOfDocumentCorners(&cut, m.data(), w, h, w, cornerW, cornerH, 0.8), 1);
        return cut;
    }
};

TEST(CutCorners, MissingCornersAreReported)
{
    // A leg of 188 reaches past the 171-pixel corner, one of 100 does not. Both 0 and 128 count as
    // missing document but 127 does not, so the mask value is no plain brightness scale. The
    // result is 1 whichever corner is cut.
    struct Case {
        const char* what;
        int corner, leg;
        uint8_t value;
        int32_t cut;
    } cases[] = {
        {"full document", 0, 0, 0, 0},
        {"top-left padded", 0, 188, 0, 1},
        {"top-right padded", 1, 188, 0, 1},
        {"bottom-left padded", 2, 188, 0, 1},
        {"bottom-right padded", 3, 188, 0, 1},
        {"top-right backing-coloured", 1, 188, 128, 1},
        {"a small padded tip", 3, 100, 0, 0},
        {"a corner of document grey", 0, 188, 127, 0},
    };
    for (const Case& c : cases) {
        CornerMask mask;
        mask.cut(c.corner, c.leg, c.value);
        EXPECT_EQ(mask.detect(), c.cut) << c.what;
    }
}

TEST(CutCorners, TinyOrUntestableCorners)
{
    // The whole mask is 0 here, yet a page smaller than the corner reports no cut and still
    // returns 1.
    CornerMask tiny(10, 10);
    tiny.cut(0, 20, 0);
    EXPECT_EQ(tiny.detect(), 0);
    CornerMask page;
    page.cut(0, 188, 0);
    // The same cut is reported with the full corner size; a corner width of 0 leaves nothing to
    // test and is no error.
    EXPECT_EQ(page.detect(0, kCorner), 0);
}

TEST(CutCorners, WrongArgumentsReportNoCut)
{
    // A refused call still writes 0 over the -1, so a caller that ignores the return code reads no
    // cut.
    CornerMask page;
    int32_t cut = -1;
    EXPECT_EQ(cdcDetectOutOfDocumentCorners(&cut, nullptr, 600, 800, 600, kCorner, kCorner, 0.8), -2);
    EXPECT_EQ(cut, 0);
    cut = -1;
    for (int32_t stride : {0, 599}) {  // rows shorter than the width would run past the mask
        cut = -1;
        EXPECT_EQ(cdcDetectOutOfDocumentCorners(&cut, page.m.data(), 600, 800, stride, kCorner, kCorner, 0.8), -2);
        EXPECT_EQ(cut, 0);
    }
    EXPECT_EQ(cdcDetectOutOfDocumentCorners(nullptr, page.m.data(), 600, 800, 600, kCorner, kCorner, 0.8), -2);
}

}  // namespace
