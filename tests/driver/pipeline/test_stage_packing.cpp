// Packing and geometry stages: sensor re-ordering, colour layout, channel delay, cut,
// mirror, padding and width change.

#include "tests/driver/pipeline/stage_runner.h"

namespace {

// Each test runs a small page through one pipeline stage and compares the output byte for byte
// with an expectation written by hand or built from a formula. A parameter struct and a stage id
// make a StageRunner; Page then takes the page, its bytes per line and optionally the lines per
// packet. Tests that look at what a stage carries from one packet to the next call Reset once and
// then Packet repeatedly. Page bytes mostly encode their own position, so a wrong byte shows where
// it came from.
TEST(PackingStages, ColourPlanesAndTriples)
{
    const CImageProcess_Parameter_Pixel param{3};
    StageRunner pack(IMAGE_PROCESS_QUEBEC_COLOR_PACK, param);
    StageRunner unpack(IMAGE_PROCESS_BACKGROUND_COLOR_UNPACK, param);
    const Bytes planar = {1, 2, 3, 11, 12, 13, 21, 22, 23};
    const Bytes triples = {1, 11, 21, 2, 12, 22, 3, 13, 23};
    EXPECT_EQ(pack.Page(planar, 9), triples);
    EXPECT_EQ(unpack.Page(triples, 9), planar);

    // Five lines go through in packets of 2, 2 and 1 for packing and 3 and 2 for unpacking, so the
    // round trip can't depend on both stages seeing the same packet borders.
    const Bytes page = PatternPage(9 * 5);
    EXPECT_EQ(unpack.Page(pack.Page(page, 9, 2), 9, 3), page);
}

// The sensor line of the 300-dpi sensor holds 2580 pixels in three interleaved segments
// of 860: stored pixel 3i + s is pixel i of segment s. Each stored pixel here carries
// its own storage number (16 bits, big-endian), so output pixel g, the g-th of segment
// order, must read 3 (g mod 860) + g / 860.
TEST(PackingStages, ThreeSegmentSensorLine)
{
    const DWORD sensor = 2580, segment = 860;
    Bytes line;
    for (DWORD q = 0; q < sensor; ++q)
        line.insert(line.end(), {BYTE(q >> 8), BYTE(q)});
    // Two identical lines, fed one per packet below, must give the same output twice; anything
    // left over from the first line would show in the second.
    const Bytes page = [&] {
        Bytes twoLines = line;
        twoLines.insert(twoLines.end(), line.begin(), line.end());
        return twoLines;
    }();

    // The windows cover the hard spots: 850 to 869 crosses from segment 0 to 1 at 860, 2570 to
    // 2589 runs ten pixels past the sensor, and 1715 reversed runs from pixel 864 down to 855,
    // crossing the same border backwards.
    struct Case {
        DWORD left;
        DWORD pixels;
        BYTE reverse;
    } cases[] = {{850, 20, 0}, {0, 5, 1}, {2570, 20, 0}, {1715, 10, 1}};
    for (const Case& c : cases) {
        CImageProcess_Parameter_RomeoCisPack param{};
        param.dwResolution = 300;
        param.dwPixelSize = 2;
        param.dwLeft = c.left;
        param.dwPixels = c.pixels;
        param.blReverse = c.reverse;
        StageRunner runner(IMAGE_PROCESS_ROMEO_CIS_PACK, param);
        ASSERT_TRUE(runner.blInitialized);
        Bytes expectedLine;
        for (DWORD j = 0; j < c.pixels; ++j) {
            DWORD g = c.left + j;
            // This test comes before the mirroring, so padding stays at the right end in either
            // direction and the unsigned subtraction below can't wrap. The fill 0xFFFF can't pass
            // for a storage number, as the highest is 2579.
            if (g >= sensor) {
                expectedLine.insert(expectedLine.end(), {0xFF, 0xFF});
                continue;
            }
            if (c.reverse)
                g = sensor - 1 - g;
            // For example, g = 859 reads stored pixel 3 * 859 + 0 = 2577, while its neighbour g =
            // 860 reads 3 * 0 + 1 = 1.
            const DWORD q = 3 * (g % segment) + g / segment;
            expectedLine.insert(expectedLine.end(), {BYTE(q >> 8), BYTE(q)});
        }
        Bytes expected = expectedLine;
        expected.insert(expected.end(), expectedLine.begin(), expectedLine.end());
        EXPECT_EQ(runner.Page(page, line.size(), 1), expected) << c.left << " " << c.pixels;
    }
}

// A plane holds byte 4p + s for pixel p of section s; with two sections' worth of two
// pixels the plane is 0..7 and the second plane 8..15.
TEST(PackingStages, FourSectionSensorLine)
{
    Bytes line(16);
    for (size_t i = 0; i < line.size(); ++i)
        line[i] = BYTE(i);

    // Sections are laid out 3, 2, 1, 0, so the plain case reads 3, 7 from section 3, then 2, 6,
    // then 1, 5, then 0, 4. Each case starts from a fresh copy and changes only what it is about.
    auto base = [] {
        CImageProcess_Parameter_PapaRgbCisPack p{};
        p.dwPixelsPerSection = 2;
        p.dwBytesPerPixel = 1;
        p.bSectionOrder[0] = 3;
        p.bSectionOrder[1] = 2;
        p.bSectionOrder[2] = 1;
        p.bSectionOrder[3] = 0;
        return p;
    };
    struct Case {
        const char* name;
        CImageProcess_Parameter_PapaRgbCisPack param;
        Bytes expected;
    } cases[] = {
        {"reordered sections", base(), {3, 7, 2, 6, 1, 5, 0, 4}},
        {"sections in place, section 0 cut left", [&] {
             // Section 0 holds bytes 0 and 4; losing its left pixel leaves 4, and the other
             // sections follow whole, which makes seven pixels.
             auto p = base();
             p.blNotReorderSection = 1;
             p.bCutSection0Left = 1;
             return p;
         }(), {4, 1, 5, 2, 6, 3, 7}},
        {"cuts ignored", [&] {
             auto p = base();
             p.blNotCutUnUsedPixels = 1;
             p.bCutSection3Right = 1;
             return p;
         }(), {3, 7, 2, 6, 1, 5, 0, 4}},
        {"reversed from pixel 4, padded past the sections", [&] {
             // The whole line reversed is 4, 0, 5, 1, 6, 2, 7, 3. Starting at pixel 4 leaves four
             // real pixels, and the remaining two are filled with 0xFF.
             auto p = base();
             p.blReverse = 1;
             p.dwLeft = 4;
             return p;
         }(), {6, 2, 7, 3, 0xFF, 0xFF}},
        {"two bytes per pixel", [&] {
             // With one pixel per section a plane is four bytes, so the two bytes of section s are
             // s and 4 + s, and they come out side by side.
             auto p = base();
             p.dwPixelsPerSection = 1;
             p.dwBytesPerPixel = 2;
             p.bCutSection2Left = 1;  // section 2 keeps nothing
             return p;
         }(), {3, 7, 1, 5, 0, 4}},
    };
    for (Case& c : cases) {
        // The requested width follows from the expected bytes: 6 bytes at two per pixel ask for 3
        // pixels. A new case needs a whole number of pixels in its expectation.
        c.param.dwPixels = DWORD(c.expected.size() / c.param.dwBytesPerPixel);
        StageRunner runner(IMAGE_PROCESS_PAPA_RGB_CIS_PACK, c.param);
        ASSERT_TRUE(runner.blInitialized) << c.name;
        const size_t sensorLine = 4 * c.param.dwPixelsPerSection * c.param.dwBytesPerPixel;
        const Bytes page(line.begin(), line.begin() + sensorLine);
        EXPECT_EQ(runner.Page(page, sensorLine), c.expected) << c.name;
    }
}

// Pixel x of line k carries 16k + 4x + channel, so every sample names its origin.
Bytes ChannelPage(size_t lines, size_t width)
{
    Bytes page;
    for (size_t k = 0; k < lines; ++k)
        for (size_t x = 0; x < width; ++x)
            for (size_t c = 0; c < 3; ++c)
                page.push_back(BYTE(16 * k + 4 * x + c));
    // Values are unique only while 4x + c stays below 16 and k below 16, that is, up to 4 pixels
    // and 16 lines.
    return page;
}

TEST(PackingStages, ChannelLineDelay)
{
    const size_t width = 2, lines = 9;
    const Bytes page = ChannelPage(lines, width);
    const DWORD skips[3] = {0, 2, 4};
    const CImageProcess_Parameter_LineDifference param{DWORD(width), {skips[0], skips[1], skips[2]}};
    StageRunner runner(IMAGE_PROCESS_LINE_DIFFERENCE, param);
    ASSERT_TRUE(runner.chain.Reset());
    EXPECT_TRUE(runner.Packet(Bytes(page.begin(), page.begin() + 4 * 3 * width)).empty());

    Bytes expected;
    for (size_t k = 0; k + 4 < lines; ++k)
        for (size_t x = 0; x < width; ++x)
            for (size_t c = 0; c < 3; ++c)
                expected.push_back(BYTE(16 * (k + skips[c]) + 4 * x + c));
    EXPECT_EQ(runner.Page(page, 3 * width), expected);
    ExpectSameInAnyPackets(runner, page, 3 * width);

    const CImageProcess_Parameter_LineDifference none{DWORD(width), {0, 0, 0}};
    StageRunner passing(IMAGE_PROCESS_LINE_DIFFERENCE, none);
    EXPECT_EQ(passing.Page(page, 3 * width, 2), page);
}

// A stage still inside its top margin succeeds with no output.
TEST(PackingStages, CutTopCountsAcrossCalls)
{
    CImageProcess_Parameter_CutImage param{};
    param.Pixel = 4;
    param.dwCutTop = 10;
    StageRunner runner(IMAGE_PROCESS_CUT_IMAGE, param);
    // Reset is called once only, because the four packets below have to share one running count of
    // cut lines.
    ASSERT_TRUE(runner.chain.Reset());
    const Bytes fourLines = PatternPage(16);
    EXPECT_EQ(runner.Packet(fourLines).size(), 0u);
    EXPECT_EQ(runner.Packet(fourLines).size(), 0u);
    // Eight of the ten lines are already gone, so this packet loses its first two lines, 8 bytes,
    // and keeps the other two.
    EXPECT_EQ(runner.Packet(fourLines), Bytes(fourLines.begin() + 8, fourLines.end()));
    EXPECT_EQ(runner.Packet(fourLines), fourLines);
}

TEST(PackingStages, CutSidesAndDelayedTop)
{
    // Colour lines of 3 pixels; one pixel cut on each side keeps bytes 3 to 5.
    const size_t line = 9, lines = 6;
    const Bytes page = PatternPage(line * lines);
    auto kept = [&](size_t k) { return Bytes(page.begin() + k * line + 3, page.begin() + k * line + 6); };

    CImageProcess_Parameter_CutImage param{};
    param.blColor = 1;
    param.Pixel = 3;
    param.dwCutLeft = 1;
    param.dwCutRight = 1;
    param.dwCutTop = 2;
    StageRunner plain(IMAGE_PROCESS_CUT_IMAGE, param);
    // Both runners get the same cuts apart from this flag, so any difference in their output comes
    // from the delay.
    param.blDelayCutTop = 1;
    StageRunner delayed(IMAGE_PROCESS_CUT_IMAGE, param);

    Bytes afterTop, behindTop;
    for (size_t k = 0; k < lines; ++k) {
        const Bytes b = kept(k);
        if (k >= 2)
            afterTop.insert(afterTop.end(), b.begin(), b.end());
        if (k < lines - 2)
            behindTop.insert(behindTop.end(), b.begin(), b.end());
    }
    EXPECT_EQ(plain.Page(page, line), afterTop);
    EXPECT_EQ(delayed.Page(page, line), behindTop);
    ExpectSameInAnyPackets(plain, page, line);
    ExpectSameInAnyPackets(delayed, page, line);
}

TEST(PackingStages, MirrorKeepsTheBytesOfEachPixel)
{
    const CImageProcess_Parameter_HorizontalMirror colour{3, 3};
    StageRunner runner(IMAGE_PROCESS_HORIZONTAL_MIRROR, colour);
    EXPECT_EQ(runner.Page({1, 2, 3, 4, 5, 6, 7, 8, 9}, 9), (Bytes{7, 8, 9, 4, 5, 6, 1, 2, 3}));

    const CImageProcess_Parameter_HorizontalMirror gray{5, 1};
    StageRunner grayRunner(IMAGE_PROCESS_HORIZONTAL_MIRROR, gray);
    // Two lines in packets of one: each line is mirrored within itself, and the order of the lines
    // stays.
    EXPECT_EQ(grayRunner.Page({1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, 5, 1), (Bytes{5, 4, 3, 2, 1, 10, 9, 8, 7, 6}));
}

TEST(PackingStages, PaddingAndWidth)
{
    const Bytes page = {1, 2, 3, 4, 5, 6};
    const CImageProcess_Parameter_LeftRightPadding padding{3, 2, 1, 0xEE};
    StageRunner padder(IMAGE_PROCESS_LEFT_RIGHT_PADDING, padding);
    // Each 3-byte line grows to 6: two fill bytes on the left, one on the right.
    EXPECT_EQ(padder.Page(page, 3, 1), (Bytes{0xEE, 0xEE, 1, 2, 3, 0xEE, 0xEE, 0xEE, 4, 5, 6, 0xEE}));

    // Equal width copies, a wider line is filled with 9 on the right, and a narrower one keeps its
    // leftmost pixels.
    struct Case {
        DWORD dest;
        Bytes expected;
    } cases[] = {
        {3, {1, 2, 3, 4, 5, 6}},
        {5, {1, 2, 3, 9, 9, 4, 5, 6, 9, 9}},
        {1, {1, 4}},
    };
    for (const Case& c : cases) {
        const CImageProcess_Parameter_ModifyWidth width{3, c.dest, 9};
        StageRunner runner(IMAGE_PROCESS_MODIFY_WIDTH, width);
        EXPECT_EQ(runner.Page(page, 3), c.expected) << c.dest;
    }

    const CImageProcess_Parameter_NoProcessing copy{3};
    StageRunner copier(IMAGE_PROCESS_NO_PROCESSING, copy);
    EXPECT_EQ(copier.Page(page, 3, 1), page);
}

} // namespace
