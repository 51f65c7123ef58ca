// The book-scan mesh helpers: a curve table along a straight and a bent curve, the
// lines of a regular mesh, and page grids between flat and curved edges.
#include <gtest/gtest.h>

#include <vector>

#include "imagelib/utilkit/book_scan_mesh_tools.h"

namespace {

TEST(BookScanMeshTools, CurveTableFollowsTheCurve)
{
    // A control point on the chord: the table is the straight line.
    std::vector<int32_t> line(101, -1);
    bscCurveTable(10, 20, 55, 65, 100, 110, line.data());
    for (int x = 0; x <= 10; ++x) EXPECT_EQ(line[x], 20) << x;
    for (int x = 10; x <= 100; ++x) EXPECT_NEAR(line[x], x + 10, 1) << x;
    EXPECT_EQ(line[100], 110);
    // A control point above the chord bends the curve towards it, within the end values.
    std::vector<int32_t> bent(65, -1);
    bscCurveTable(0, 0, 32, 64, 64, 0, bent.data());
    EXPECT_EQ(bent[0], 0);
    EXPECT_EQ(bent[64], 0);
    EXPECT_NEAR(bent[32], 32, 1);
    for (int x = 1; x < 64; ++x) EXPECT_GT(bent[x], 0) << x;
}

BSCMesh RegularMesh(int step)
{
    BSCMesh m{};
    for (int a = 0; a <= 16; ++a)
        for (int b = 0; b <= 16; ++b) m.at(a, b) = {a * step, b * step};
    return m;
}

TEST(BookScanMeshTools, DrawnMeshLeavesTheLastNodeUndrawn)
{
    constexpr int kStep = 4, kSide = 16 * kStep + 1;
    const BSCMesh mesh = RegularMesh(kStep);
    std::vector<uint8_t> image(size_t(kSide) * kSide * 3, 0);
    bscDrawMesh(image.data(), kSide, kSide, &mesh, 10, 20, 30);
    const auto at = [&](int x, int y) { return &image[(size_t(y) * kSide + x) * 3]; };
    EXPECT_EQ(at(1, 0)[0], 10);
    EXPECT_EQ(at(1, 0)[2], 30);
    EXPECT_EQ(at(0, 7)[1], 20);
    EXPECT_EQ(at(1, 1)[0], 0) << "inside a cell";
    EXPECT_EQ(at(kSide - 1, kSide - 1)[0], 0) << "the last node";
    // A mesh beyond the image draws only what falls inside it.
    const BSCMesh wide = RegularMesh(100);
    bscDrawMesh(image.data(), kSide, kSide, &wide, 1, 1, 1);
}

TEST(BookScanMeshTools, CurvedMeshLiesBetweenItsEdges)
{
    constexpr int kHeight = 801;
    BSCMesh flat{};
    bscCurvedMesh(0, 0, 640, 0, 1, kHeight - 1, 640, kHeight - 1, kHeight, &flat);
    for (int a = 0; a <= 16; ++a) {
        EXPECT_EQ(flat.at(a, 0).y, 0) << a;
        EXPECT_EQ(flat.at(a, 16).y, kHeight - 1) << a;
        EXPECT_EQ(flat.at(a, 0).x, a * 40) << a;
        for (int b = 0; b <= 16; ++b) EXPECT_NEAR(flat.at(a, b).y, (kHeight - 1) * b / 16, 1) << a << "," << b;
    }
    // A bottom edge that sinks to the right of x = 200 and ends further right than the top.
    BSCMesh curved{};
    bscCurvedMesh(100, 0, 600, 30, 200, kHeight - 1, 640, kHeight - 60, kHeight, &curved);
    for (int a = 0; a <= 16; ++a) {
        const SCPoint bottom = curved.at(a, 16);
        if (bottom.x > 200) {
            EXPECT_LT(bottom.y, kHeight - 1) << a;
        }
        if (a > 0) {
            EXPECT_GE(curved.at(a, 0).x, curved.at(a - 1, 0).x) << a;
            EXPECT_GE(bottom.x, curved.at(a - 1, 16).x) << a;
        }
        for (int b = 1; b < 16; ++b) {
            EXPECT_GE(curved.at(a, b).y, curved.at(a, b - 1).y) << a << "," << b;
        }
    }
    EXPECT_EQ(curved.at(16, 0).x, 600);
    EXPECT_EQ(curved.at(16, 16).y, kHeight - 60);
}

}  // namespace
