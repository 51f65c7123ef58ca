// Where a sheet ends, on the pages a report of lost content named: a light box or band
// along an edge that lies at the image's border, 20 pixels past it or a few inside it; a
// sheet touching the top of a page (and of the same page turned landscape) with a light
// box along its left edge; a light band a few pixels inside the bottom of a sheet well
// inside the image; light boxes near the edges of a sheet on a light backing. Every crop
// road keeps every pixel of the sheet's content that lies in the image and at most two
// lines of backing beyond the sheet's visible extent. The crops stopped at the box or at
// the first line of text, and lost up to 113 columns of a 500-pixel sheet.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <ostream>
#include <string>
#include <vector>

#include "tests/imagelib/exports/crop_export_fixture.h"
#include "tests/imagelib/exports/crop_page_record.h"
#include "veltro/deskew_crop_exports.h"
#include "veltro/jpeg_crop_exports.h"
#include "veltro/lifecycle_exports.h"
#include "veltro/page_output_exports.h"

namespace sheet_extent {
namespace {

constexpr uint8_t kPlainEngine = 0x11, kCarrierEngine = 0x01;
constexpr int kDpi = 200;

// Levels nothing else on a page has: a crop that holds as many of each holds them all.
constexpr uint8_t kBox = 180, kInk = 40;

struct Rect {
    int x, y, w, h;
};

// A sheet of paper (its level plus a faint pattern of 0..4) on a backing, lying anywhere:
// inside the image, at its border or past it. Boxes in sheet coordinates; text of hollow
// letters 30 rows high from `textInset` pixels in from every edge.
struct SheetPage {
    int width = 0, height = 0, channels = 1;
    Rect sheet{};
    uint8_t backing = 30, paper = 218;
    std::vector<Rect> boxes;
    int textInset = 100;
    std::vector<uint8_t> pixels;

    uint8_t* at(int x, int y) { return &pixels[(size_t(y) * size_t(width) + size_t(x)) * size_t(channels)]; }
    int64_t count(uint8_t level) const
    {
        int64_t n = 0;
        for (size_t i = 0; i < pixels.size(); i += size_t(channels)) n += pixels[i] == level;
        return n;
    }
};

SheetPage Draw(SheetPage p)
{
    p.pixels.assign(size_t(p.width) * size_t(p.height) * size_t(p.channels), p.backing);
    auto put = [&](int sx, int sy, uint8_t v) {
        const int x = p.sheet.x + sx, y = p.sheet.y + sy;
        if (x < 0 || y < 0 || x >= p.width || y >= p.height) return;
        std::fill_n(p.at(x, y), p.channels, v);
    };
    for (int y = 0; y < p.sheet.h; ++y)
        for (int x = 0; x < p.sheet.w; ++x) {
            uint32_t h = uint32_t(y) * 7919u + uint32_t(x) * 104729u;
            h ^= h >> 15, h *= 0x2c1b3c6du, h ^= h >> 12;
            put(x, y, uint8_t(p.paper + h % 5));
        }
    for (const Rect& b : p.boxes)
        for (int y = b.y; y < b.y + b.h; ++y)
            for (int x = b.x; x < b.x + b.w; ++x) put(x, y, kBox);
    for (int y = p.textInset; y + 30 <= p.sheet.h - p.textInset; y += 60)
        for (int x = p.textInset; x + 20 <= p.sheet.w - p.textInset; x += 30)
            for (int d = 0; d < 30; ++d)
                for (int s = 0; s < 20; ++s)
                    if (s < 3 || d < 3 || s >= 17 || d >= 27) put(x + s, y + d, kInk);
    return p;
}

SheetPage Transposed(const SheetPage& p)
{
    SheetPage t = p;
    t.width = p.height, t.height = p.width;
    t.sheet = {p.sheet.y, p.sheet.x, p.sheet.h, p.sheet.w};
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x)
            std::copy_n(&p.pixels[(size_t(y) * size_t(p.width) + size_t(x)) * size_t(p.channels)], p.channels,
                        t.at(y, x));
    return t;
}

SheetPage Mirrored(const SheetPage& p)
{
    SheetPage m = p;
    m.sheet.x = p.width - p.sheet.x - p.sheet.w;
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x)
            std::copy_n(&p.pixels[(size_t(y) * size_t(p.width) + size_t(p.width - 1 - x)) * size_t(p.channels)],
                        p.channels, m.at(x, y));
    return m;
}

enum class Road { kDeskewCrop, kSwitchBackground, kJpegCrop, kStripCrop };
const char* const kRoadNames[] = {"DeskewCrop", "SwitchBackground", "JpegCrop", "DeskewCropCont"};

struct Crop {
    int64_t msg = -1, status = 0;
    int width = 0, height = 0, channels = 1;
    std::vector<uint8_t> bytes;
    int64_t count(uint8_t level) const
    {
        int64_t n = 0;
        for (size_t i = 0; i < bytes.size(); i += size_t(channels)) n += bytes[i] == level;
        return n;
    }
};

Crop RunRoad(Road road, const SheetPage& page, uint8_t engine, uint8_t scanType, uint16_t curPages)
{
    NIDATA ni = CropPageRecord({scanType, page.channels, uint32_t(page.width), uint32_t(page.height), kDpi,
                                page.backing},
                               engine);
    ni.InImage.CurPages = curPages;
    void* out = nullptr;
    int64_t status = 0, lines = 0, msg = -1;
    switch (road) {
    case Road::kDeskewCrop: msg = DeskewCrop(page.pixels.data(), &out, &ni, nullptr, &status); break;
    case Road::kSwitchBackground: msg = SwitchBackground(page.pixels.data(), &out, &ni, nullptr, &status); break;
    case Road::kJpegCrop: {
        uint64_t size = 0;
        msg = JpegCrop(page.pixels.data(), &out, &ni, &size, &status, 0, &lines);
        break;
    }
    case Road::kStripCrop:
        msg = DeskewCropCont(page.pixels.data(), nullptr, &ni, nullptr, &status, &lines);
        if (msg == 0) msg = GetDeskewCropContImage(page.pixels.data(), &out, &ni, nullptr, &status, 0);
        break;
    }
    Crop c{msg, status, int(ni.OutImage.ImageWidth), int(ni.OutImage.ImageHeight), page.channels, {}};
    if (msg == 0 && out) {
        const auto* b = static_cast<const uint8_t*>(out);
        c.bytes.assign(b, b + size_t(c.width) * size_t(c.height) * size_t(page.channels));
    }
    FreeMemory(out);
    return c;
}

struct ExtentCase {
    const char* name;
    SheetPage page;
};

void PrintTo(const ExtentCase& c, std::ostream* os)
{
    *os << c.name << ": " << c.page.sheet.w << " x " << c.page.sheet.h << " sheet at " << c.page.sheet.x << ", "
        << c.page.sheet.y << " on a " << c.page.width << " x " << c.page.height << " page";
}

// The visible part of the sheet: every box and ink pixel in the crop, and no more than
// two lines of backing (four for the carrier-sheet engine, whose borders lie on sample
// steps) beyond it; the carrier-sheet engine may trim 0.02 inch off an edge it sees.
void CheckCrop(const SheetPage& page, const Crop& c, uint8_t engine)
{
    ASSERT_EQ(c.msg, 0) << "status " << c.status;
    const int visW = std::min(page.width, page.sheet.x + page.sheet.w) - std::max(0, page.sheet.x);
    const int visH = std::min(page.height, page.sheet.y + page.sheet.h) - std::max(0, page.sheet.y);
    const int kept = engine == kPlainEngine ? 2 : 4, trimmed = engine == kPlainEngine ? 2 : 4 + 2;
    EXPECT_LE(c.width, visW + 2 * kept) << "sheet " << visW << " x " << visH;
    EXPECT_GE(c.width, visW - 2 * trimmed) << "sheet " << visW << " x " << visH;
    EXPECT_LE(c.height, visH + 2 * kept) << "sheet " << visW << " x " << visH;
    EXPECT_GE(c.height, visH - 2 * trimmed) << "sheet " << visW << " x " << visH;
    EXPECT_EQ(c.count(kBox), page.count(kBox)) << "box pixels kept in the " << c.width << " x " << c.height << " crop";
    EXPECT_EQ(c.count(kInk), page.count(kInk)) << "ink pixels kept in the " << c.width << " x " << c.height << " crop";
}

class FreshEngines : public CropExportTest {
protected:
    void SetUp() override
    {
        CropExportTest::SetUp();
        while (GetInitializeStatus() > 0) TerminateLib();
        InitializeLib(nullptr);
    }
};

class SheetExtent : public FreshEngines, public ::testing::WithParamInterface<ExtentCase> {};

TEST_P(SheetExtent, EveryRoadKeepsTheSheetsContent)
{
    const SheetPage front = Draw(GetParam().page);
    const SheetPage rear = Mirrored(front);
    for (uint8_t engine : {kPlainEngine, kCarrierEngine})
        for (Road road : {Road::kDeskewCrop, Road::kSwitchBackground, Road::kJpegCrop, Road::kStripCrop}) {
            SCOPED_TRACE(std::string(kRoadNames[int(road)]) + (engine == kPlainEngine ? ", plain" : ", carrier"));
            CheckCrop(front, RunRoad(road, front, engine, 1, 1), engine);
            if (road != Road::kStripCrop) continue;
            SCOPED_TRACE("duplex rear");
            RunRoad(road, front, engine, 2, 1);
            CheckCrop(rear, RunRoad(road, rear, engine, 2, 2), engine);
        }
}

SheetPage Page(int w, int h, Rect sheet, std::vector<Rect> boxes, int textInset = 100, bool colour = false,
               uint8_t backing = 30)
{
    SheetPage p;
    p.width = w, p.height = h, p.channels = colour ? 3 : 1;
    p.sheet = sheet, p.boxes = std::move(boxes), p.textInset = textInset, p.backing = backing;
    return p;
}

std::vector<ExtentCase> Cases()
{
    std::vector<ExtentCase> c;
    // A sheet whose top edge is the image's first row, a light box on its rows 10-39
    // across 70 % of its width; the same 24 rows lower; the same at the left on the
    // report's 1300 x 2000 sheet.
    const std::vector<Rect> topBox{{90, 10, 420, 30}}, leftBox{{10, 120, 30, 560}};
    c.push_back({"box_at_the_top_border", Page(700, 900, {50, 0, 600, 800}, topBox)});
    c.push_back({"box_24_rows_in", Page(700, 900, {50, 24, 600, 800}, topBox)});
    c.push_back({"box_at_the_left_border", Page(1400, 2100, {0, 50, 1300, 2000}, {{10, 300, 30, 1400}})});
    // 20 pixels past each border, the box 10-40 pixels inside that edge.
    c.push_back({"box_past_the_top", Page(700, 900, {50, -20, 600, 800}, topBox)});
    c.push_back({"box_past_the_left", Page(700, 900, {-20, 50, 600, 800}, leftBox)});
    c.push_back({"box_past_the_right", Page(700, 900, {120, 50, 600, 800}, {{560, 120, 30, 560}})});
    c.push_back({"box_past_the_bottom", Page(700, 900, {50, 120, 600, 800}, {{90, 760, 420, 30}})});
    // A 500 x 700 sheet touching the top of a 700 x 900 page, a light box along its left
    // edge; gray and colour.
    const std::vector<Rect> sideBox{{10, 100, 30, 500}};
    c.push_back({"small_sheet_at_the_top", Page(700, 900, {100, 0, 500, 700}, sideBox)});
    c.push_back({"small_sheet_at_the_top_colour", Page(700, 900, {100, 0, 500, 700}, sideBox, 100, true)});
    c.push_back({"small_sheet_at_the_bottom", Page(700, 900, {100, 200, 500, 700}, sideBox)});
    // A light band 6 pixels inside the bottom edge of a sheet well inside the image.
    c.push_back({"band_6_in_at_the_bottom", Page(700, 900, {80, 60, 536, 780}, {{20, 744, 496, 30}})});
    c.push_back({"band_6_in_at_the_top", Page(700, 900, {80, 60, 536, 780}, {{20, 6, 496, 30}})});
    // A light backing, the boxes 14-37 pixels inside the edges.
    c.push_back({"light_backing", Page(700, 900, {100, 100, 500, 700},
                                       {{100, 14, 300, 30}, {14, 200, 30, 300}, {456, 200, 30, 300}, {100, 663, 300, 23}},
                                       100, false, 160)});
    // A sheet running past the top and bottom, a band at the bottom border across it:
    // the backing is what the left side shows from corner to corner, not the band the
    // bottom rows show more of.
    c.push_back({"band_at_the_border_past_it", Page(849, 424, {20, -50, 829, 494}, {{10, 462, 819, 12}})});
    return c;
}

INSTANTIATE_TEST_SUITE_P(Pages, SheetExtent, ::testing::ValuesIn(Cases()),
                         [](const ::testing::TestParamInfo<ExtentCase>& i) { return std::string(i.param.name); });

// Landscape: a 1003 x 1700 page whose 800 x 1200 sheet touches the left border with a
// box along that edge, and the same page transposed (the sheet at the top border); a
// 1700 x 1003 page with the sheet at its top border. Transposed pages give transposed
// crops.
TEST_F(FreshEngines, TransposedPageGivesTheTransposedCrop)
{
    const SheetPage upright = Draw(Page(1003, 1700, {0, 250, 800, 1200}, {{10, 100, 30, 1000}}));
    const SheetPage turned = Transposed(upright);
    for (uint8_t engine : {kPlainEngine, kCarrierEngine}) {
        SCOPED_TRACE(engine == kPlainEngine ? "plain" : "carrier");
        const Crop a = RunRoad(Road::kDeskewCrop, upright, engine, 1, 1);
        const Crop b = RunRoad(Road::kDeskewCrop, turned, engine, 1, 1);
        CheckCrop(upright, a, engine);
        CheckCrop(turned, b, engine);
        // The carrier-sheet engine trims 0.02 inch off a top or bottom it sees and none
        // off the sides: up to 4 pixels apart each way.
        const int apart = engine == kPlainEngine ? 0 : 2 * 4;
        EXPECT_NEAR(a.width, b.height, apart);
        EXPECT_NEAR(a.height, b.width, apart);
    }
}

// A shadow cast along the sheet's left and top edges, 1 to 4 pixels wide, on a light
// backing: the page's mirror and its transpose give the crop's mirror and transpose,
// pixel for pixel (plain engine). The edge placed halfway between two pixels went
// inwards at the left and outwards at the right, so the mirror kept a line of backing
// more.
TEST_F(FreshEngines, MirroredAndTransposedPagesGiveTheTurnedCropWithAShadow)
{
    for (int shadow = 1; shadow <= 4; ++shadow) {
        SCOPED_TRACE("shadow " + std::to_string(shadow) + " px");
        SheetPage page = Page(703, 900, {101, 120, 500, 660}, {}, 100, false, 174);
        page.paper = 235;
        SheetPage upright = Draw(page);
        const Rect& s = upright.sheet;
        for (int d = 1; d <= shadow; ++d) {
            for (int y = s.y - shadow; y < s.y + s.h; ++y) *upright.at(s.x - d, y) = 120;
            for (int x = s.x - shadow; x < s.x + s.w; ++x) *upright.at(x, s.y - d) = 120;
        }
        const Crop a = RunRoad(Road::kDeskewCrop, upright, kPlainEngine, 1, 1);
        ASSERT_EQ(a.msg, 0);
        const Crop m = RunRoad(Road::kDeskewCrop, Mirrored(upright), kPlainEngine, 1, 1);
        const Crop t = RunRoad(Road::kDeskewCrop, Transposed(upright), kPlainEngine, 1, 1);
        ASSERT_EQ(m.width, a.width);
        ASSERT_EQ(m.height, a.height);
        ASSERT_EQ(t.width, a.height);
        ASSERT_EQ(t.height, a.width);
        for (int y = 0; y < a.height; ++y)
            for (int x = 0; x < a.width; ++x) {
                const uint8_t v = a.bytes[size_t(y) * size_t(a.width) + size_t(x)];
                ASSERT_EQ(m.bytes[size_t(y) * size_t(a.width) + size_t(a.width - 1 - x)], v) << x << "," << y;
                ASSERT_EQ(t.bytes[size_t(x) * size_t(a.height) + size_t(y)], v) << x << "," << y;
            }
    }
}

}  // namespace
}  // namespace sheet_extent
