// Debug views of the stroke module: written only while debug images are on, the box
// view clipped to its canvas and collected until it is written, and the stroke sketch.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "cjk_stroke_fixtures.h"
#include "imagelib/services/logger.h"
#include "imagelib/services/tiff_header.h"
#include "imagelib/orientation/cjk_stroke_pairing.h"
#include "imagelib/orientation/cjk_stroke_views.h"
#include "tests/imagelib/exports/interface_test_support.h"

namespace {

using namespace cjktest;

constexpr int kW = 10, kH = 8;

class CjkStrokeViews : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetDebugPath(folder.path().c_str());
        SetDebugLevel(kDebugImages);
    }
    void TearDown() override
    {
        SetDebugLevel(0);
        DumpMatchBox(nullptr, 0, 0, 0, 0, 0, 0, 0, 1, 0);  // no canvas left for the next test
    }
    // RGB of a pixel of a dumped kW-wide view.
    std::vector<int> Pixel(const std::string& name, int r, int c) const
    {
        const std::string f = folder.read(name);
        const size_t at = kTiffHeaderSize + size_t(r * kW + c) * 3;
        if (f.size() < at + 3) return {};
        return {uint8_t(f[at]), uint8_t(f[at + 1]), uint8_t(f[at + 2])};
    }
    TempFolder folder;
    std::vector<uint8_t> gray = std::vector<uint8_t>(kW * kH, 100);
};

TEST_F(CjkStrokeViews, BoxesCollectOnOneClippedCanvasUntilWritten)
{
    DumpMatchBox(gray.data(), -3, -2, 20, 30, kW, kH, kW, 0, 1);  // mostly outside the canvas
    DumpMatchBox(gray.data(), 2, 3, 5, 6, kW, kH, kW, 0, 2);
    EXPECT_FALSE(folder.exists("match.tif"));
    DumpMatchBox(gray.data(), 0, 0, 0, 0, kW, kH, kW, 1, 0);
    ASSERT_TRUE(folder.exists("match.tif"));
    EXPECT_EQ(Pixel("match.tif", 2, 3), (std::vector<int>{0, 255, 0}));
    EXPECT_EQ(Pixel("match.tif", 3, 4), (std::vector<int>{100, 100, 100}));
    // The write dropped the canvas: the next view starts from the gray image again.
    DumpMatchBox(gray.data(), 0, 0, 0, 0, kW, kH, kW, 1, 0);
    EXPECT_EQ(Pixel("match.tif", 2, 3), (std::vector<int>{100, 100, 100}));
}

TEST_F(CjkStrokeViews, NothingIsDrawnWithDebugImagesOff)
{
    SetDebugLevel(0x0FFFFFFF);
    DumpMatchBox(gray.data(), 1, 1, 3, 3, kW, kH, kW, 0, 1);
    DumpMatchBox(gray.data(), 0, 0, 0, 0, kW, kH, kW, 1, 0);
    std::filesystem::create_directory(folder.file("Sketch"));
    auto s = StrokeArray(1);
    DumpStrokeSketch(gray.data(), s.get(), 1, kW, kH, kW, 3, 0);
    std::vector<uint8_t> mask(kW * kH, 0);
    DrawStrokeSection(gray.data(), mask.data(), kW, kH, kW);
    for (const auto& e : std::filesystem::recursive_directory_iterator(folder.path()))
        EXPECT_NE(e.path().extension(), ".tif") << e.path();
}

TEST_F(CjkStrokeViews, SketchPaintsStrokePointsInsideTheCanvas)
{
    std::filesystem::create_directory(folder.file("Sketch"));
    auto s = StrokeArray(2);
    SetLine(s[0], 1, 1, 0, 1, 3);
    s[0].ori = kAOVertical;
    SetLine(s[1], 6, 8, 1, 1, 40);  // runs far off the canvas
    s[1].ori = kAOFalling;
    DumpStrokeSketch(gray.data(), s.get(), 2, kW, kH, kW, 7, 0);
    ASSERT_TRUE(folder.exists("Sketch/7stoke.tif"));
    EXPECT_EQ(Pixel("Sketch/7stoke.tif", 1, 2), (std::vector<int>{0, 255, 0}));
    EXPECT_EQ(Pixel("Sketch/7stoke.tif", 7, 9), (std::vector<int>{255, 255, 0}));
    EXPECT_EQ(Pixel("Sketch/7stoke.tif", 0, 0), (std::vector<int>{100, 100, 100}));
}

TEST_F(CjkStrokeViews, JoinSearchShowsTheGrayImage)
{
    auto s = StrokeArray(1);
    int32_t count = 1, made = -1;
    AOJoinCode codes[1];
    StrokeIntegrate(gray.data(), s.get(), &count, codes, 1, &made, kW, kH);
    EXPECT_EQ(made, 0);
    EXPECT_EQ(Pixel("strokeSection.tif", 4, 4), (std::vector<int>{100, 100, 100}));
}

}  // namespace
