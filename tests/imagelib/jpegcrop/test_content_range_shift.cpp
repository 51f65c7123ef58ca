// The content-range crop of a page whose content is moved down: every road to it (a
// whole page or its strips, 42 inches long or short of memory for the crop and deskew
// engine, raster or JFIF), the edge kinds the detection knows, and the content's top and
// bottom, inside the page or on its bottom border, at every offset of the 128-line strips
// the detection walks a page by. The crop moves with the content and keeps its size.
// Every road and case puts the content's top on each line whose compare reaches across
// the first strip's end (that compare once went missing for the first strip alone);
// the other offsets are picked at random each run (tests/sampling/run_seed.h).
#include "tests/imagelib/jpegcrop/crop_test_support.h"

#include "imagelib/jpegcrop/content_range.h"
#include "imagelib/services/result_codes.h"
#include "tests/sampling/run_seed.h"
#include "veltro/jpeg_crop_exports.h"

#include <algorithm>
#include <cstring>
#include <numeric>
#include <random>
#include <string>
#include <utility>
#include <vector>

using namespace croptest;

// Named: the test program is built as one unit.
namespace cropcontentshift {

constexpr int kWalkStrip = 128;  // lines of the detection's strips
constexpr int kPaper = 230, kShade = 205, kInk = 40;
constexpr int kMidInk = (kPaper + kInk) / 2;
constexpr int kFirstTop = 40;  // the content's top on the page not moved: above the first strip's end
constexpr int kRuleGap = 16;

enum class Edge { kDark, kLightShaded, kThinLines };

const char* NameOf(Edge e)
{
    return e == Edge::kDark ? "dark box" : e == Edge::kLightShaded ? "light shaded box" : "thin light lines";
}

struct Case {
    Edge edge;
    bool onBottomBorder;  // the page ends with the content's last line
};

// On the bottom border the content's last lines have no line below them: only the
// background test sees them, so only the dark box is there.
constexpr Case kCases[] = {
    {Edge::kDark, false}, {Edge::kLightShaded, false}, {Edge::kThinLines, false}, {Edge::kDark, true}};

struct Road {
    const char* name;
    bool strips;      // handed in strips of stripLines (JpegCropContEx), else whole (JpegCropEx)
    bool jfif;        // the page or its strips as JFIF
    int channels;
    int dpi;
    bool longPage;    // 42 inches, never the engine's; else the engine runs out of memory
    int stripLines;
    bool lossy;       // the detection reads JPEG-coded lines: the crop moves within a line
    int share;        // of the offsets dealt: the cheap roads take more
};

// A scanner's JFIF strips: quality 92, 8-line MCU rows.
constexpr int64_t kStripQuality = 0x0E;

const Road kRoads[] = {
    {"WholeRasterOf42Inches", false, false, 1, 25, true, 0, false, 8},
    {"WholeColourRasterShortOfMemory", false, false, 3, 200, false, 0, false, 2},
    // Past 32 inches raster strips are gathered into JPEG batches.
    {"RasterStripsOf42Inches", true, false, 1, 50, true, 500, true, 1},
    {"JfifStripsShortOfMemory", true, true, 1, 151, false, 272, true, 1},
};

// The page: dark bars at the content's sides give its columns; between them the edge
// kind gives its lines. A box's edge is seen on d lines (the compare distance), a thin
// line on two; each is as wide as makes the threshold only with all of them seen. The
// content's top is at firstTop + the offset; a page that ends with the content grows by
// the offset.
struct Layout {
    int distance, width, lines, firstTop;
    bool grows;
    int left, contentWidth, contentLines, bar;
    int boxLeft, boxWidth, ruleLeft, ruleWidth;
    int linesAt(int shift) const { return lines + (grows ? shift : 0); }
};

Layout LayoutOf(const Road& r, const Case& c)
{
    const ContentRangeSettings s = contentRangeSettings(r.dpi, r.dpi);
    Layout g{};
    g.distance = s.halfWidth;
    g.bar = 2 * s.halfWidth + 1;
    g.boxWidth = (s.lineThreshold + g.distance - 1) / g.distance + 4;
    g.ruleWidth = (s.lineThreshold + 1) / 2 + 4;
    g.contentWidth = std::max({g.boxWidth, g.ruleWidth, r.dpi}) + 2 * g.bar + 8;
    g.contentLines = (r.dpi + kRuleGap) / kRuleGap * kRuleGap + 1;  // the last thin line at its bottom
    g.left = 16;
    g.width = g.contentWidth + 2 * g.left + 1;
    g.lines = r.longPage ? 42 * r.dpi : kFirstTop + kWalkStrip + g.contentLines + 64;
    g.firstTop = c.onBottomBorder && r.longPage ? g.lines : kFirstTop;
    g.grows = c.onBottomBorder;
    if (g.grows) g.lines = g.firstTop + g.contentLines;
    g.boxLeft = g.left + (g.contentWidth - g.boxWidth) / 2;
    g.ruleLeft = g.left + (g.contentWidth - g.ruleWidth) / 2;
    return g;
}

// The page with the content moved down by shift lines; each kind of line is laid once
// and copied (the test program is built without optimisation).
Image Paint(const Road& r, const Layout& g, Edge e, int shift)
{
    const size_t bytes = size_t(r.channels);
    auto line = [&](int x0, int x1, int level, Bytes base) {
        std::memset(base.data() + size_t(x0) * bytes, level, size_t(x1 - x0) * bytes);
        return base;
    };
    const Bytes paper(size_t(g.width) * bytes, kPaper);
    const int right = g.left + g.contentWidth;
    const Bytes bars = line(right - g.bar, right, kInk, line(g.left, g.left + g.bar, kInk, paper));
    const Bytes box = line(g.boxLeft, g.boxLeft + g.boxWidth, e == Edge::kDark ? kInk : kShade, bars);
    const Bytes rule = line(g.ruleLeft, g.ruleLeft + g.ruleWidth, kShade, bars);
    const int top = g.firstTop + shift, bottom = top + g.contentLines, lines = g.linesAt(shift);
    Image page{g.width, lines, r.channels, Bytes(paper.size() * size_t(lines), kPaper)};
    for (int y = top; y < bottom; ++y) {
        const bool ruled = (y - top) % kRuleGap == 0;
        const Bytes& laid = e != Edge::kThinLines ? box : ruled ? rule : bars;
        std::memcpy(page.pixels.data() + size_t(y) * paper.size(), laid.data(), paper.size());
    }
    return page;
}

struct Crop {
    int64_t msg = 0, status = 0;
    int width = 0, height = 0;
    Bytes pixels;  // packed rows
};

// The page through the road's export calls, raster out.
Crop CropOf(const Road& r, const Image& page)
{
    Crop c;
    NIDATA ni = pageRecord(r.channels * 8, r.jfif, page.width, page.height, r.dpi);
    ni.OutImage.AutoCrop = 1;
    auto call = [&](const Bytes* strip, int lines, const uint8_t* raster, bool ask) {
        void* out = nullptr;
        uint64_t size = 0;
        int64_t got = 0;
        const void* src = strip ? static_cast<const void*>(strip->data()) : raster;
        const uint64_t srcSize = strip ? strip->size() : 0;
        ni.InImage.Line = uint32_t(lines);
        c.msg = r.strips ? JpegCropContEx(src, ask ? &out : nullptr, &ni, nullptr, &size, &c.status, srcSize, nullptr,
                                          0, 0, &got)
                         : JpegCropEx(src, &out, &ni, nullptr, &size, &c.status, srcSize, &got);
        jpegtest::LibraryBuffer owned(static_cast<uint8_t*>(out));
        if (out) c.pixels.insert(c.pixels.end(), owned.get(), owned.get() + got * ni.OutImage.ImageWidth * r.channels);
    };
    const size_t row = size_t(page.width) * size_t(r.channels);
    if (!r.strips) {
        const Bytes stream = r.jfif ? encodeLines(page, 0, page.height, r.dpi, kStripQuality) : Bytes();
        call(r.jfif ? &stream : nullptr, page.height, page.pixels.data(), true);
    } else {
        for (int y = 0; y < page.height && c.msg == 0; y += r.stripLines) {
            const int n = std::min(r.stripLines, page.height - y);
            const Bytes stream = r.jfif ? encodeLines(page, y, n, r.dpi, kStripQuality) : Bytes();
            call(r.jfif ? &stream : nullptr, n, page.pixels.data() + size_t(y) * row, false);
        }
        do call(nullptr, 0, nullptr, true);
        while (c.msg == 0 && c.status == ERR_MORESTRIPS);
    }
    c.width = int(ni.OutImage.ImageWidth);
    c.height = int(ni.OutImage.ImageHeight);
    return c;
}

// Columns [left, left + width) and lines [top, top + height) of the page.
struct Rect {
    int left = 0, top = 0, width = 0, height = 0;
};

// Where the crop lies on the page, by where the left bar's top corner is in it; false
// when no bar is there.
bool PlaceOf(const Crop& c, const Road& r, const Layout& g, int top, Rect* place)
{
    for (int y = 0; y < c.height; ++y)
        for (int x = 0; x < c.width; ++x)
            if (c.pixels[(size_t(y) * size_t(c.width) + size_t(x)) * size_t(r.channels)] < kMidInk) {
                *place = {g.left - x, top - y, c.width, c.height};
                return true;
            }
    return false;
}

// The offsets that go with each case of the road: the page not moved (0), the content's
// top and the line below its bottom each on a strip's first line (on the bottom border
// also the page's last strip of one line and of d lines), the content's top on each line
// from 2d + 1 above the first strip's end to d below it (its edge is seen on the d lines
// above it, each compared with the line d below), and the road's share of every offset
// of a strip, picked at random each run.
std::vector<int> OffsetsOf(size_t road, size_t what, const Layout& g)
{
    std::vector<int> all(kWalkStrip - 1);
    std::iota(all.begin(), all.end(), 1);
    std::shuffle(all.begin(), all.end(), std::mt19937(run_seed::For(kWalkStrip)));
    std::vector<std::pair<size_t, size_t>> takers;  // road and case, as often as the road's share
    for (size_t r = 0; r < std::size(kRoads); ++r)
        for (int k = 0; k < kRoads[r].share; ++k)
            for (size_t c = 0; c < std::size(kCases); ++c) takers.emplace_back(r, c);
    auto onAStart = [](int line) { return (kWalkStrip - line % kWalkStrip) % kWalkStrip; };
    const int below = g.firstTop + g.contentLines;
    std::vector<int> offsets = {0, onAStart(g.firstTop), onAStart(below)};
    if (g.grows)
        for (const int last : {1, g.distance}) offsets.push_back(onAStart(below - last));
    if (g.firstTop < kWalkStrip)
        for (int top = kWalkStrip - 2 * g.distance - 1; top <= kWalkStrip + g.distance; ++top)
            if (top > g.firstTop) offsets.push_back(top - g.firstTop);
    for (size_t i = 0; i < all.size(); ++i)
        if (takers[i % takers.size()] == std::make_pair(road, what)) offsets.push_back(all[i]);
    std::sort(offsets.begin(), offsets.end());
    offsets.erase(std::unique(offsets.begin(), offsets.end()), offsets.end());
    return offsets;
}

class ContentRangeShift : public CropTest, public ::testing::WithParamInterface<size_t> {};

// Each page's crop holds the content and no more than the detection's window around it,
// and is the crop of the page not moved, moved with the content: line for line with the
// same lines where the detection reads the page's own lines, within a line where it
// reads them JPEG-coded.
TEST_P(ContentRangeShift, CropMovesWithTheContent)
{
    const Road& r = kRoads[GetParam()];
    const int slack = r.lossy ? 1 : 0;
    if (!r.longPage) {
        cropstandin::script().msg = SS_LOWMEMORY;
        cropstandin::script().status = ERR_LOWMEMORY;
    }
    const int64_t status = r.longPage ? ERR_NONE : ERR_CROPBYCONTENTRANGE;
    for (size_t what = 0; what < std::size(kCases); ++what) {
        const Case& k = kCases[what];
        const Layout g = LayoutOf(r, k);
        const int d = g.distance;
        Rect base;
        Bytes basePixels;
        for (const int shift : OffsetsOf(GetParam(), what, g)) {
            const int top = g.firstTop + shift, bottom = top + g.contentLines;
            SCOPED_TRACE(std::string(NameOf(k.edge)) + (k.onBottomBorder ? " on the bottom border" : "") +
                         ", content in lines [" + std::to_string(top) + ", " + std::to_string(bottom) + ") of " +
                         std::to_string(g.linesAt(shift)) + ", moved " + std::to_string(shift));
            const Crop c = CropOf(r, Paint(r, g, k.edge, shift));
            ASSERT_EQ(c.msg, 0);
            EXPECT_EQ(c.status, status);
            Rect at;
            ASSERT_TRUE(PlaceOf(c, r, g, top, &at)) << c.width << " x " << c.height;
            EXPECT_LE(at.top, top + slack);
            EXPECT_GE(at.top, top - 2 * d - 1 - slack);
            EXPECT_GE(at.top + at.height, bottom - slack);
            EXPECT_LE(at.top + at.height, bottom + d + slack);
            EXPECT_LE(at.left, g.left + slack);
            EXPECT_GE(at.left, g.left - d - slack);
            EXPECT_GE(at.left + at.width, g.left + g.contentWidth - slack);
            EXPECT_LE(at.left + at.width, g.left + g.contentWidth + d + slack);
            if (shift == 0) {
                base = at, basePixels = c.pixels;
                continue;
            }
            EXPECT_NEAR(at.top - shift, base.top, slack);
            EXPECT_NEAR(at.height, base.height, slack);
            EXPECT_NEAR(at.left, base.left, slack);
            EXPECT_NEAR(at.width, base.width, slack);
            if (!r.lossy) {
                EXPECT_TRUE(c.pixels == basePixels) << "the crop's pixels differ";
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Roads, ContentRangeShift, ::testing::Range<size_t>(0, std::size(kRoads)),
                         [](const ::testing::TestParamInfo<size_t>& i) { return std::string(kRoads[i.param].name); });

}  // namespace cropcontentshift
