// White-cell operations on small flat maps and the gray work images with side margins.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "imagelib/threshold/orvel2_flat_map.h"
#include "imagelib/threshold/orvel2_white_cells.h"
#include "imagelib/threshold/orvel2_work_image.h"

namespace {

using namespace orvel2;

constexpr uint8_t WH = kFlatWhite;
constexpr uint8_t BG = kFlatBackground;

struct DarkStepCase {
    std::string name;
    uint64_t w, h;
    std::vector<uint8_t> map, gray;
    int32_t dy;
    int apply;
    uint64_t total;
    std::vector<uint8_t> after;
};

void PrintTo(const DarkStepCase& c, std::ostream* os) { *os << c.name; }

class DarkSteps : public ::testing::TestWithParam<DarkStepCase> {};

TEST_P(DarkSteps, CountsAndCells)
{
    const DarkStepCase& c = GetParam();
    std::vector<uint8_t> map = c.map, scratch(c.map.size());
    EXPECT_EQ(CountDarkSteps(map.data(), c.gray.data(), scratch.data(), c.w, c.h, c.dy, c.apply), c.total);
    EXPECT_EQ(map, c.after);
}

INSTANTIATE_TEST_SUITE_P(
    Orvel2Maps, DarkSteps,
    ::testing::Values(
        DarkStepCase{"LoneWhiteCell", 3, 3,
                     {40, 40, 40, 40, WH, 40, 40, 40, 40},
                     {150, 150, 150, 150, 100, 150, 150, 150, 150}, 40, 1, 8,
                     {40, 40, 40, 40, WH - 8, 40, 40, 40, 40}},
        DarkStepCase{"CountOnly", 3, 3,
                     {40, 40, 40, 40, WH, 40, 40, 40, 40},
                     {150, 150, 150, 150, 100, 150, 150, 150, 150}, 40, 0, 8,
                     {40, 40, 40, 40, WH, 40, 40, 40, 40}},
        // A step of exactly the offset, a darker neighbour, a white neighbour and a
        // background cell: only the background cell's step counts.
        DarkStepCase{"OnlyStepsAboveTheOffset", 2, 2,
                     {WH, 40, WH, BG},
                     {100, 140, 200, 141}, 40, 1, 1,
                     {WH - 1, 40, WH, BG}},
        // The corner cell has three neighbours inside the map.
        DarkStepCase{"CornerCell", 3, 2,
                     {WH, 40, 40, 40, 40, 40},
                     {0, 200, 200, 200, 200, 200}, 10, 1, 3,
                     {WH - 3, 40, 40, 40, 40, 40}},
        // Both white cells are judged on the map before the pass: the left one,
        // lowered first, is no dark neighbour of the right one.
        DarkStepCase{"JudgedBeforeThePass", 4, 1,
                     {40, WH, WH, 40},
                     {200, 100, 50, 200}, 20, 1, 2,
                     {40, WH - 1, WH - 1, 40}}),
    [](const auto& info) { return info.param.name; });

struct DilateCase {
    std::string name;
    uint64_t w, h;
    std::vector<uint8_t> map;
    int minWhite;
    std::vector<uint8_t> after;
};

void PrintTo(const DilateCase& c, std::ostream* os) { *os << c.name; }

class WhiteDilation : public ::testing::TestWithParam<DilateCase> {};

TEST_P(WhiteDilation, Cells)
{
    const DilateCase& c = GetParam();
    std::vector<uint8_t> map = c.map, scratch(c.map.size());
    DilateWhite(map.data(), scratch.data(), c.w, c.h, c.minWhite);
    EXPECT_EQ(map, c.after);
}

INSTANTIATE_TEST_SUITE_P(
    Orvel2Maps, WhiteDilation,
    ::testing::Values(
        DilateCase{"SurroundedCellTurnsWhite", 3, 3, {WH, WH, WH, WH, 40, WH, WH, WH, WH}, 7,
                   {WH, WH, WH, WH, WH, WH, WH, WH, WH}},
        // The edges copy the one inner cell.
        DilateCase{"NotMoreThanTheLimit", 3, 3, {WH, WH, WH, WH, 40, WH, WH, WH, WH}, 8,
                   {40, 40, 40, 40, 40, 40, 40, 40, 40}},
        // The left inner cell has seven white neighbours and turns; the right one has
        // six on the map before the pass and stays, though the turned cell beside it
        // would make seven.
        DilateCase{"JudgedBeforeThePass", 4, 3,
                   {WH, WH, WH, WH,
                    WH, 40, 50, WH,
                    WH, WH, WH, 60}, 6,
                   {WH, WH, 50, 50,
                    WH, WH, 50, 50,
                    WH, WH, 50, 50}},
        DilateCase{"EdgesCopyTheirNeighbours", 4, 4,
                   {1, 2, 3, 4,
                    5, WH, 40, 8,
                    9, 40, 40, 12,
                    13, 14, 15, 16}, 3,
                   {WH, WH, 40, 40,
                    WH, WH, 40, 40,
                    40, 40, 40, 40,
                    40, 40, 40, 40}},
        DilateCase{"NoInnerCells", 2, 3, {40, WH, WH, WH, WH, WH}, 0, {40, WH, WH, WH, WH, WH}}),
    [](const auto& info) { return info.param.name; });

struct MarginCase {
    std::string name;
    int bitsPerPixel;
    bool padFirst;
    uint64_t stride;
    std::vector<uint8_t> source;  // 3 x 2 pixels
    int channel;
    std::vector<uint8_t> rows;  // the two written rows of 3 + 2 x 2 bytes
};

void PrintTo(const MarginCase& c, std::ostream* os) { *os << c.name; }

class MarginImage : public ::testing::TestWithParam<MarginCase> {};

TEST_P(MarginImage, BothImagesGetTheRows)
{
    const MarginCase& c = GetParam();
    Geometry g;
    g.pixel = 3, g.line = 2, g.m = 2, g.r = 1;
    g.W = g.TW = g.pixel + 2 * g.m;
    g.H = g.TH = g.line + 2 * g.m;
    ColourSource src;
    src.data = c.source.data();
    src.stride = c.stride;
    src.bitsPerPixel = c.bitsPerPixel;
    src.padFirst = c.padFirst;
    std::vector<uint8_t> buffer(g.W * g.H, 7), thumbnail(g.TW * g.TH, 7);
    BuildMarginImage(buffer.data(), src, thumbnail.data(), g, c.channel);
    std::vector<uint8_t> expected(g.W * g.H, 7);
    std::copy(c.rows.begin(), c.rows.end(), expected.begin() + long(g.m * g.W));
    EXPECT_EQ(buffer, expected);
    EXPECT_EQ(thumbnail, expected);
}

INSTANTIATE_TEST_SUITE_P(
    Orvel2Maps, MarginImage,
    ::testing::Values(
        // Gray rows at a padded stride.
        MarginCase{"Gray", 8, false, 4, {10, 20, 30, 0, 40, 50, 60, 0}, 0,
                   {10, 10, 10, 20, 30, 30, 30, 40, 40, 40, 50, 60, 60, 60}},
        MarginCase{"ColourByte", 24, false, 9,
                   {1, 10, 2, 3, 20, 4, 5, 30, 6, 7, 40, 8, 9, 50, 10, 11, 60, 12}, 2,
                   {10, 10, 10, 20, 30, 30, 30, 40, 40, 40, 50, 60, 60, 60}},
        // (3 c0 + 6 c1 + c2) / 10
        MarginCase{"LuminanceMix", 24, false, 9,
                   {100, 0, 0, 0, 100, 0, 0, 0, 100, 255, 255, 255, 0, 0, 0, 10, 20, 30}, 0,
                   {30, 30, 30, 60, 10, 10, 10, 255, 255, 255, 0, 18, 18, 18}},
        // 32-bit pixels whose colour bytes are the last three.
        MarginCase{"PadFirst", 32, true, 12,
                   {0, 1, 10, 2, 0, 3, 20, 4, 0, 5, 30, 6, 0, 7, 40, 8, 0, 9, 50, 10, 0, 11, 60, 12}, 2,
                   {10, 10, 10, 20, 30, 30, 30, 40, 40, 40, 50, 60, 60, 60}}),
    [](const auto& info) { return info.param.name; });

}  // namespace
