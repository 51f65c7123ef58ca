// Regions of interest from edge images of hollow squares: the limits, the rectangle
// count, the caller's array capacity, the margin and the copy.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <vector>

#include "imagelib/cleanup/edge_regions.h"
#include "imagelib/services/allocator.h"
#include "tests/imagelib/exports/interface_test_support.h"

namespace {

constexpr int kW = 200, kH = 60, kRes = 100;

// One-pixel outlines of 12 x 12 squares with their top-left corners at the given places.
std::vector<uint8_t> Squares(const std::vector<std::pair<int, int>>& corners)
{
    std::vector<uint8_t> edge(kW * kH, 0);
    for (auto [cx, cy] : corners)
        for (int i = 0; i < 12; ++i) {
            edge[size_t(cy * kW + cx + i)] = edge[size_t((cy + 11) * kW + cx + i)] = 255;
            edge[size_t((cy + i) * kW + cx)] = edge[size_t((cy + i) * kW + cx + 11)] = 255;
        }
    return edge;
}

// Merge 0.02 in (2 px), sizes 0.05..0.5 in (5..50 px), area below 0.25 sq in, density 100.
int Regions(const std::vector<uint8_t>& edge, int* count, ComRect** rects, int largest, float margin = 0,
            uint8_t* copy = nullptr, int resolution = kRes)
{
    return comGetROIFromEdge_C1M(count, rects, largest, edge.data(), copy, kW, 0.02f, margin, 0.05f, 0.5f, 0.25f,
                                 kH, kW, copy ? kW : 0, resolution, 100);
}

const std::vector<std::pair<int, int>> kFive = {{10, 10}, {40, 10}, {70, 10}, {100, 10}, {130, 30}};

TEST(EdgeRegions, FiveSquaresFound)
{
    int count = -1;
    ComRect* rects = nullptr;
    ASSERT_EQ(Regions(Squares(kFive), &count, &rects, 0), 1);
    ASSERT_EQ(count, 5);
    // Listed from the end of the region list: the last square first.
    EXPECT_EQ(rects[0].x, 130);
    EXPECT_EQ(rects[0].y, 30);
    for (int i = 0; i < count; ++i) {
        EXPECT_EQ(rects[i].width, 12);
        EXPECT_EQ(rects[i].height, 12);
    }
    FreeMemory(rects);
}

TEST(EdgeRegions, LargestCountBoundsTheCallersArray)
{
    ComRect room[3] = {};
    room[2] = {-7, -7, -7, -7};
    ComRect* rects = room;
    int count = 0;
    ASSERT_EQ(Regions(Squares(kFive), &count, &rects, 2), 1);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(room[0].width, 12);
    EXPECT_EQ(room[1].width, 12);
    EXPECT_EQ(room[2].x, -7) << "written past the stated capacity";
    // A caller's array without a capacity is refused before anything is written.
    EXPECT_EQ(Regions(Squares(kFive), &count, &rects, 0), -2);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(room[2].x, -7);
}

TEST(EdgeRegions, MarginIsClippedAndPixelsCopied)
{
    std::vector<uint8_t> edge = Squares({{1, 2}});
    std::vector<uint8_t> copy(kW * kH, 0);
    int count = 0;
    ComRect* rects = nullptr;
    ASSERT_EQ(Regions(edge, &count, &rects, 0, 0.03f, copy.data()), 1);
    ASSERT_EQ(count, 1);
    // Margin 3: (1 - 3, 2 - 3, 18, 18) clipped at the top-left corner.
    EXPECT_EQ(rects[0].x, 0);
    EXPECT_EQ(rects[0].y, 0);
    EXPECT_EQ(rects[0].width, 16);
    EXPECT_EQ(rects[0].height, 17);
    EXPECT_EQ(copy, edge);
    FreeMemory(rects);
}

TEST(EdgeRegions, LimitsAndEmptyImages)
{
    int count = -1;
    ComRect* rects = nullptr;
    EXPECT_EQ(Regions(Squares(kFive), &count, &rects, 0, 0, nullptr, 49), -2);
    EXPECT_EQ(count, 0);
    count = -1;
    EXPECT_EQ(Regions(std::vector<uint8_t>(kW * kH, 0), &count, &rects, 0), 1);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(rects, nullptr);
    // Two squares 1 pixel apart merge into one region of 25 x 12.
    ASSERT_EQ(Regions(Squares({{10, 10}, {23, 10}}), &count, &rects, 0), 1);
    ASSERT_EQ(count, 1);
    EXPECT_EQ(rects[0].width, 25);
    FreeMemory(rects);
}

TEST(EdgeRegions, WorkImageDumpIsNumbered)
{
    TempFolder folder;
    SetDebugPath(folder.path().c_str());
    SetDebugLevel(kDebugImages | 10);
    int count = 0;
    ASSERT_EQ(Regions(Squares({{10, 10}}), &count, nullptr, 0), 1);
    ASSERT_EQ(Regions(Squares({{10, 10}}), &count, nullptr, 0), 1);
    SetDebugLevel(0);
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder.path()))
        if (entry.path().extension() == ".tif") names.push_back(entry.path().filename().string());
    ASSERT_EQ(names.size(), 2u);
    for (const auto& name : names)
        EXPECT_TRUE(std::regex_match(name, std::regex("KZCOM_[0-9]{4}_GetROI_pEdge\\.tif"))) << name;
}

}  // namespace
