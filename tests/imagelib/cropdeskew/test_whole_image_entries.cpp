// The whole-image entries behind edge clean-up: the fixed-size search's rectangle rules,
// its refused formats, and the edge clean of a page with a dark rim.
#include <gtest/gtest.h>

#include <vector>

#include "imagelib/cropdeskew/cdc_random.h"
#include "imagelib/cropdeskew/edge_clean.h"
#include "imagelib/cropdeskew/laminator_entry.h"
#include "imagelib/services/allocator.h"

namespace {

// The test image is 3 x 4 inches at 200 dpi, so 600 x 800 pixels.
constexpr int kDpi = 200, kW = 3 * kDpi, kH = 4 * kDpi;

// A colour page of light paper with a dark rim of `rim` pixels along every edge.
std::vector<uint8_t> rimmedPage(int rim)
{
    // Rows are packed without padding: 600 * 800 * 3 = 1,440,000 bytes, which is why the colour
    // calls pass kW * 3 as the row length. A rim of 0 leaves the page plain.
    std::vector<uint8_t> px(size_t(kW * kH * 3), 235);
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x)
            if (x < rim || y < rim || x >= kW - rim || y >= kH - rim)
                for (int c = 0; c < 3; ++c) px[size_t((y * kW + x) * 3 + c)] = 25;
    return px;
}

TEST(LaminatorEntry, NoSearchGivesTheWholeImage)
{
    const std::vector<uint8_t> page = rimmedPage(0);
    // Starting at -1 tells a zero the call wrote from an output it never touched.
    int64_t found = -1, x = -1, y = -1, sx = -1, sy = -1;
    EXPECT_EQ(KZLaminatorFixedSize(0, 0, 0, 0, page.data(), 8, 3, 1, kW, kH, kW * 3, kDpi, kDpi, &found, &x, &y, &sx,
                                   &sy, 1, 2),
              1);
    EXPECT_EQ(found, 0);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 0);
    EXPECT_EQ(sx, kW);
    EXPECT_EQ(sy, kH);
}

TEST(LaminatorEntry, RefusedFormatsAndResolutions)
{
    const std::vector<uint8_t> page = rimmedPage(0);
    int64_t found, x, y, sx, sy;
    // Each row departs from 3 channels, 200 dpi and mode 0 in one value, so a wrong result points
    // at that value.
    struct Case {
        int64_t channels, xDpi;
        int32_t mode, result;
    } const cases[] = {{2, kDpi, 0, -4}, {3, 49, 0, -4}, {3, kDpi, 4, -2}};
    for (const Case& k : cases) {
        EXPECT_EQ(KZLaminatorFixedSize(3.14, 1.89, 0.3, 0.3, page.data(), 8, k.channels, 1, kW, kH, kW * 3, k.xDpi,
                                       kDpi, &found, &x, &y, &sx, &sy, 0, k.mode),
                  k.result)
            << k.channels << " channels, " << k.xDpi << " dpi, mode " << k.mode;
        // Even a refused call must write the whole image's size, since sx and sy have no value
        // before it.
        EXPECT_EQ(sx, kW);
        EXPECT_EQ(sy, kH);
    }
    uint8_t* out = nullptr;
    int64_t w, h, status = 0;
    // A refusal is told twice: the return value carries the message and the last argument the
    // status. No buffer may be handed out, so out must still be null.
    EXPECT_EQ(cdcLaminatorFixedSize(page.data(), &out, 24, 1, kW, kH, 3.14, 1.89, 0.3, 0.3, kW * 3, 0, 0, 0, &w, &h,
                                    kDpi, kDpi, 0, 0, 0, 0, &status),
              -4002);
    EXPECT_EQ(status, -1006);
    EXPECT_EQ(out, nullptr);
}

TEST(LaminatorEntry, NoCardOnAGrayPageDeliversTheWholeImage)
{
    const std::vector<uint8_t> gray(size_t(kW * kH), 200);
    uint8_t* out = nullptr;
    int64_t w = 0, h = 0, status = 1;
    ASSERT_EQ(cdcLaminatorFixedSize(gray.data(), &out, 8, 0, kW, kH, 0, 0, 0, 0, kW, 0, 0, 0, &w, &h, kDpi, kDpi, 1,
                                    0, 0, 0, &status),
              0);
    EXPECT_EQ(status, 0) << "a gray page is outside the card search (106)";
    EXPECT_EQ(w, kW);
    EXPECT_EQ(h, kH);
    // The call allocated the image it put in out, and the caller has to give it back through
    // FreeMemory.
    FreeMemory(out);
}

// The query gives the rectangle the cut-out copies, and all zeros when it refuses.
TEST(LaminatorEntry, QueryGivesTheRectangleOfTheCutOut)
{
    const std::vector<uint8_t> gray(size_t(kW * kH), 200);
    uint8_t* out = nullptr;
    int64_t w = 0, h = 0, status = 1;
    ASSERT_EQ(cdcLaminatorFixedSize(gray.data(), &out, 8, 0, kW, kH, 0, 0, 0, 0, kW, 0, 0, 0, &w, &h, kDpi, kDpi, 1,
                                    0, 0, 0, &status),
              0);
    // Only the size and the status are compared below, so the pixels can go at once.
    FreeMemory(out);
    int64_t found = -1, x = -1, y = -1, sx = -1, sy = -1, queried = 1;
    ASSERT_EQ(cdcGetLaminatorFixedSize(gray.data(), 8, 0, kW, kH, kW, 0, 0, 0, 0, &found, &x, &y, &sx, &sy, kDpi, kDpi,
                                       1, 1, &queried),
              0);
    EXPECT_EQ(queried, status);
    EXPECT_EQ(found, 0);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 0);
    EXPECT_EQ(sx, w);
    EXPECT_EQ(sy, h);

    // Here message is the expected return value and status the one expected through the last
    // pointer.
    struct Refusal {
        const char* label;
        const uint8_t* source;
        int64_t bits, width, message, status;
    } const refusals[] = {{"no source", nullptr, 8, kW, -4003, -1013},
                          {"16 bits", gray.data(), 16, kW, -4002, -1006},
                          {"no width", gray.data(), 8, 0, -4003, -1007}};
    for (const Refusal& c : refusals) {
        // Set back before each refusal, or the zeros left by the previous call would pass for
        // written ones.
        found = x = y = sx = sy = -1;
        EXPECT_EQ(cdcGetLaminatorFixedSize(c.source, c.bits, 0, c.width, kH, kW, 0, 0, 0, 0, &found, &x, &y, &sx, &sy,
                                           kDpi, kDpi, 1, 1, &queried),
                  c.message)
            << c.label;
        EXPECT_EQ(queried, c.status) << c.label;
        // The OR is zero only when all five are zero; a single -1 left over makes it -1.
        EXPECT_EQ(found | x | y | sx | sy, 0) << c.label;
    }
}

// Runs the clean with one fill for all four sides and folds both results into one: the message if
// it is not 0, else the status. The library writes through a pointer into `out`, so that vector
// must already have the page's size.
int64_t edgeClean(const std::vector<uint8_t>& page, double fill, std::vector<uint8_t>& out, int64_t srcBits = 24,
                  int64_t dstSeq = 1)
{
    uint8_t* dst = out.data();
    int64_t status = 1;
    cdcSrand(7);  // the same fill noise for every run
    const int64_t message = cdcEdgeClean(0, page.data(), &dst, srcBits, 1, dstSeq, fill, fill, fill, fill, kW, kH,
                                         kW * 3, 0, 0, kDpi, kDpi, &status);
    return message == 0 ? status : message;
}

TEST(EdgeClean, FillsOutsideTheirRangeWorkAsTheNearestBound)
{
    // The rim is 6 pixels wide so that the probe at the end, row 400 and column 2, lies inside it:
    // byte (400 * 600 + 2) * 3 = 720006 starts at 25 and must come out above 200.
    const std::vector<uint8_t> page = rimmedPage(6);
    std::vector<uint8_t> narrow(page.size()), narrowest(page.size()), wide(page.size()), widest(page.size());
    // 0.01 must work as 0.02, and 0.9 as 0.5. The buffers can be compared byte for byte only
    // because edgeClean seeds the generator anew before each run.
    ASSERT_EQ(edgeClean(page, 0.01, narrow), 0);
    ASSERT_EQ(edgeClean(page, 0.02, narrowest), 0);
    EXPECT_EQ(narrow, narrowest);
    ASSERT_EQ(edgeClean(page, 0.9, wide), 0);
    ASSERT_EQ(edgeClean(page, 0.5, widest), 0);
    EXPECT_EQ(wide, widest);
    // The rim is repainted light.
    EXPECT_GT(wide[size_t((kH / 2 * kW + 2) * 3)], 200);

    std::vector<uint8_t> unused(page.size());
    EXPECT_EQ(edgeClean(page, 0.1, unused, 24, 0), -4002) << "colour into gray is not made";
}

}  // namespace
