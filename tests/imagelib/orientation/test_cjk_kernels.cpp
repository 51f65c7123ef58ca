/*
 * Checks the pixel kernels below the CJK orientation code: turning a region into ink and paper
 * through lookup tables, turning a window with interpolation, filling row ends and allocating a
 * crop buffer. A turn of zero is used where results are compared with source pixels one by one.
 * Borders, fill values and refused pixel depths are checked as well.
 */
#include <gtest/gtest.h>

#include <vector>

#include "imagelib/services/allocator.h"
#include "imagelib/orientation/cjk_region_kernels.h"
#include "imagelib/orientation/cjk_window_kernels.h"

namespace {

struct Products {
    std::vector<int64_t> cells = std::vector<int64_t>(129 * 256);
    std::vector<int64_t*> rows = std::vector<int64_t*>(129);
    Products()
    {
        // Each row pointer must be set before FillProductTable runs, since the table is filled
        // through these pointers and not through cells.
        for (int i = 0; i < 129; ++i) rows[i] = cells.data() + i * 256;
        FillProductTable(rows.data(), 129, 256);
    }
};

TEST(CjkKernels, ZeroTurnCopiesAndBinarises)
{
    const int W = 6, H = 5;
    std::vector<uint8_t> src(W * H);
    for (int i = 0; i < W * H; ++i) src[i] = uint8_t(i * 8);
    // Zero sine steps with cosine steps of 128 per pixel describe no turn, so each target pixel
    // maps straight to one source pixel.
    std::vector<int64_t> sinSteps(8, 0), cosSteps(8), rowStarts(H + 1);
    FillStepTable(cosSteps.data(), 8, 128);
    FillStepTable(rowStarts.data(), H + 1, W);
    Products p;
    const int stride = 10;
    std::vector<uint8_t> dst(stride * 6, 7);
    // The window starts one pixel up and left of the source and reaches past its end.
    RotateRegionBinary(sinSteps.data(), cosSteps.data(), rowStarts.data(), p.rows.data(), src.data(), dst.data(), W, H,
                       stride, -1, -1, 0, 6, 0, 5, 100);
    for (int i = 0; i <= 5; ++i)
        for (int j = 0; j <= 6; ++j) {
            const int r = i - 1, c = j - 1;
            // A pixel needs a right and a lower neighbour, so the last source row and column give
            // 128 like places outside. Elsewhere the threshold of 100 decides: index 12 holds 96
            // and becomes 0, index 13 holds 104 and becomes 255.
            const bool full = r >= 0 && r < H - 1 && c >= 0 && c < W - 1;
            const int want = !full ? 128 : src[r * W + c] < 100 ? 0 : 255;
            EXPECT_EQ(dst[i * stride + j], want) << i << "," << j;
        }
    EXPECT_EQ(dst[7], 7);  // nothing beyond the window's columns
}

TEST(CjkKernels, WindowTurn)
{
    std::vector<uint8_t> src(16 * 12), dst(16 * 12 * 3, 1);
    for (size_t i = 0; i < src.size(); ++i) src[i] = uint8_t(i);
    // A depth of 16 is refused before the target is touched, so its initial 1 remains.
    EXPECT_EQ(RotateWindowBilinear(src.data(), dst.data(), 16, 16, 12, 0, 0.0, 12, 0, 16, 9), -1);
    EXPECT_EQ(dst[0], 1);

    ASSERT_EQ(RotateWindowBilinear(src.data(), dst.data(), 8, 16, 12, 0, 0.0, 12, 0, 16, 9), 0);
    EXPECT_EQ(dst[3 * 16 + 5], src[3 * 16 + 5]);
    EXPECT_EQ(dst[3 * 16 + 15], 9);  // last column: no full neighbourhood
    EXPECT_EQ(dst[11 * 16 + 2], 9);

    // A window reaching far to the negative side of the step tables.
    std::vector<uint8_t> wide(60 * 70 * 3, 1);
    ASSERT_EQ(RotateWindowBilinear(src.data(), wide.data(), 24, 5, 12, -50, 30.0, 10, -60, 0, 4), 0);
    EXPECT_EQ(wide[0], 4);
}

TEST(CjkKernels, RowEndsAndCropBuffer)
{
    // Filling runs inward from both ends and stops at the first 255: in 7 255 7 255 7 the middle 7
    // stays, while a row without 255 is filled throughout.
    struct Case {
        std::vector<uint8_t> row, want;
    } cases[] = {
        {{0, 0, 255, 0, 0}, {255, 255, 255, 255, 255}},
        {{7, 255, 7, 255, 7}, {255, 255, 7, 255, 255}},
        {{1, 2, 3}, {255, 255, 255}},
    };
    for (Case& k : cases) {
        EXPECT_EQ(FillRowEnds(k.row.data(), 8, int64_t(k.row.size()), 1, 255), 0);
        EXPECT_EQ(k.row, k.want);
    }
    // With three bytes per pixel, one channel at 255 is enough to stop the fill, so 255 9 9
    // survives.
    std::vector<uint8_t> rgb = {5, 5, 5, 255, 9, 9, 5, 5, 5};
    EXPECT_EQ(FillRowEnds(rgb.data(), 24, 3, 1, 255), 0);
    EXPECT_EQ(rgb, (std::vector<uint8_t>{255, 255, 255, 255, 9, 9, 255, 255, 255}));
    EXPECT_EQ(FillRowEnds(rgb.data(), 16, 3, 1, 255), -1);

    uint8_t* buffer = nullptr;
    int32_t w = -1, h = -1;
    // Equal column bounds 4 and 4 leave nothing to crop; the call fails and the buffer stays null.
    EXPECT_EQ(AllocCropBuffer(&buffer, &w, &h, 8, 0, 10, 4, 4), -1002);
    EXPECT_EQ(buffer, nullptr);
    // End bounds are exclusive: 9 - 4 = 5 columns and 12 - 2 = 10 rows.
    ASSERT_EQ(AllocCropBuffer(&buffer, &w, &h, 24, 2, 12, 4, 9), 0);
    EXPECT_EQ(w, 5);
    EXPECT_EQ(h, 10);
    FreeMemory(buffer);
}

}  // namespace
