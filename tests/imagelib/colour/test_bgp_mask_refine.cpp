// Mask refinements: the texture relabelling and the dilation of a target colour.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "imagelib/colour/bgp_detect.h"

namespace {

// A mask drawn as text rows ('.' = 0, digits = colour numbers), with a one-byte border
// of `border` around it as the module's masks carry.
struct Mask {
    // Members are initialised in this order, and store's size needs stride and h, so they must
    // stay declared before it.
    int w, h, stride;
    std::vector<uint8_t> store;
    // The width comes from the first row, so there must be at least one row and the others must be
    // as long.
    Mask(const std::vector<std::string>& rows, uint8_t border = 0)
        : w(int(rows[0].size())), h(int(rows.size())), stride(w + 2), store(size_t(stride) * (h + 2), border)
    {
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) *At(x, y) = rows[y][x] == '.' ? 0 : uint8_t(rows[y][x] - '0');
    }
    // Coordinates from -1 to w and from -1 to h are valid, which reaches the border bytes.
    uint8_t* At(int x, int y) { return store.data() + (y + 1) * stride + x + 1; }
    // The border is left out, so comparing Rows() says nothing about writes into it.
    std::vector<std::string> Rows()
    {
        std::vector<std::string> rows(h);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) rows[y] += *At(x, y) ? char('0' + *At(x, y)) : '.';
        return rows;
    }
};

TEST(BgpCheckTexture, EdgeShareAgainstThreshold)
{
    // A 4 x 4 block has 12 edge pixels of 16; a checkerboard is all edges.
    const std::vector<std::string> block = {"......", ".3333.", ".3333.", ".3333.", ".3333.", "......"};
    const std::vector<std::string> checker = {"3434", "4343", "3434", "4343"};
    // The edge share must exceed the threshold: 12 / 16 = 0.75 is not textured at 0.75 but is at
    // 0.74. An absent colour has no pixels and is not textured even at threshold 0.
    struct Case {
        const char* what;
        std::vector<std::string> rows;
        float threshold;
        int32_t textured, pixels;
    } cases[] = {
        {"block under the threshold", block, 0.75f, 0, 16},
        {"block over the threshold", block, 0.74f, 1, 16},
        {"checkerboard", checker, 0.99f, 1, 8},
        {"colour absent", {"44", "44"}, 0.0f, 0, 0},
    };
    for (const Case& c : cases) {
        Mask m(c.rows);
        // The output starts as a copy of the input, so any difference afterwards is a pixel the
        // call relabelled.
        Mask out(c.rows);
        int32_t textured = -1, pixels = -1;
        ASSERT_EQ(bgpCheckTexture(m.At(0, 0), out.At(0, 0), 3, 9, m.w, m.h, c.threshold, m.stride, out.stride,
                                  &textured, &pixels),
                  1)
            << c.what;
        EXPECT_EQ(textured, c.textured) << c.what;
        EXPECT_EQ(pixels, c.pixels) << c.what;
        std::vector<std::string> want = c.rows;
        // Only a textured colour is renumbered, and then all its pixels are, not just those on an
        // edge.
        for (auto& row : want)
            for (char& ch : row)
                if (ch == '3' && c.textured) ch = '9';
        EXPECT_EQ(out.Rows(), want) << c.what;
        EXPECT_EQ(m.Rows(), c.rows) << c.what;
    }
}

TEST(BgpCheckTexture, RowsOutsideTheImageAreNeighbours)
{
    // The whole image is colour 3: with a border of 3 nothing is an edge, with 0 the
    // image's outer ring is.
    for (uint8_t border : {uint8_t(3), uint8_t(0)}) {
        // The call reads one byte beyond the image on each side, so the border's content decides.
        // With 0 around it, 8 of the 9 pixels are edges and 8 / 9 is over 0.5; with 3 around it,
        // none are.
        Mask m({"333", "333", "333"}, border);
        int32_t textured = 0, pixels = 0;
        ASSERT_EQ(bgpCheckTexture(m.At(0, 0), m.At(0, 0), 3, 5, 3, 3, 0.5f, m.stride, m.stride, &textured, &pixels), 1);
        EXPECT_EQ(textured, border == 0) << int(border);
        EXPECT_EQ(pixels, 9);
    }
}

TEST(BgpDilateTargetColor, GrowsIntoTheChangeableColourOnly)
{
    // In the "centre" case the target has eight neighbours, but the one holding 2 is not the
    // changeable colour and stays, so 7 pixels change.
    struct Case {
        const char* what;
        std::vector<std::string> in, want;
        int32_t changed;
    } cases[] = {
        {"centre", {"11111", "11111", "11711", "11211", "11111"},
         {"11111", "17771", "17771", "17271", "11111"}, 7},
        {"corner, edges repeated", {"711", "111", "111"}, {"771", "771", "111"}, 3},
        {"bottom right corner", {"111", "111", "117"}, {"111", "177", "177"}, 3},
        {"no target", {"12", "21"}, {"12", "21"}, 0},
    };
    for (const Case& c : cases) {
        // Growth is one pixel per call. In place, a pixel just turned into 7 must not spread
        // further; in the "corner" case that would fill the whole mask instead of changing 3
        // pixels.
        for (bool inPlace : {false, true}) {
            Mask m(c.in);
            Mask separate(c.in);
            // A reference, so the in-place run really passes the same buffer as source and output.
            Mask& out = inPlace ? m : separate;
            int32_t changed = -1;
            ASSERT_EQ(bgpDilateTargetColor(m.At(0, 0), out.At(0, 0), 1, 7, m.w, m.h, m.stride, out.stride, &changed),
                      1)
                << c.what;
            EXPECT_EQ(out.Rows(), c.want) << c.what << (inPlace ? " in place" : "");
            EXPECT_EQ(changed, c.changed) << c.what;
        }
    }
}

TEST(BgpMaskRefine, RefusedArguments)
{
    // Rows are 4 bytes for 2 pixels. A width of 5 or an output stride of 1 therefore cannot hold a
    // row, and both are refused.
    Mask m({"11", "11"});
    uint8_t* p = m.At(0, 0);
    int32_t a = 0, b = 0;
    EXPECT_EQ(bgpCheckTexture(nullptr, p, 1, 2, 2, 2, 0.5f, m.stride, m.stride, &a, &b), -2);
    EXPECT_EQ(bgpCheckTexture(p, p, 1, 2, 2, 2, 0.5f, m.stride, m.stride, nullptr, &b), -2);
    EXPECT_EQ(bgpCheckTexture(p, p, 1, 2, 2, 0, 0.5f, m.stride, m.stride, &a, &b), -2);
    EXPECT_EQ(bgpCheckTexture(p, p, 1, 2, 5, 2, 0.5f, m.stride, m.stride, &a, &b), -2);
    EXPECT_EQ(bgpDilateTargetColor(p, nullptr, 1, 2, 2, 2, m.stride, m.stride, &a), -2);
    EXPECT_EQ(bgpDilateTargetColor(p, p, 1, 2, 2, 2, m.stride, m.stride, nullptr), -2);
    EXPECT_EQ(bgpDilateTargetColor(p, p, 1, 2, 0, 2, m.stride, m.stride, &a), -2);
    EXPECT_EQ(bgpDilateTargetColor(p, p, 1, 2, 2, 2, m.stride, 1, &a), -2);
    // The valid pointers above all lead to this mask, so a refused call that wrote pixels first
    // would show here.
    EXPECT_EQ(m.Rows(), (std::vector<std::string>{"11", "11"}));
}

}  // namespace
