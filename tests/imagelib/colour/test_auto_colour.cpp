// Automatic colour detection: the colour limit, colour and gray pages (with chroma noise,
// a small logo, isolated dots, too few lines), and the export's conversion of pages
// that are not colour, Group 4 included.
#include <gtest/gtest.h>
#include <tiffio.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "imagelib/colour/auto_colour.h"
#include "imagelib/services/allocator.h"
#include "imagelib/services/colour_conversion.h"
#include "imagelib/services/result_codes.h"
#include "tests/sampling/run_seed.h"
#include "veltro/page_analysis_exports.h"

namespace {

// Builds small synthetic RGB pages in memory and checks what the colour detector and the export
// built on it make of them. RgbPage keeps the pixels, three bytes each with no row padding, next
// to the NIDATA record that describes them, so the two must agree on size. Tests paint a page with
// Fill and Text, then either call Detect for the verdict alone or hand pixels and record to
// AutoColorDetection, which also writes the converted page. Group 4 output is checked by decoding
// it with libtiff and comparing it with a direct Color2BW conversion.
struct RgbPage {
    uint32_t width, height;
    std::vector<uint8_t> px;
    NIDATA ni{};

    RgbPage(uint32_t w, uint32_t h, uint8_t level) : width(w), height(h), px(size_t(w) * h * 3, level)
    {
        ni.InImage.ScanMode = 4;
        ni.InImage.BitsPerPixel = 24;
        ni.InImage.SamplePerPixel = 3;
        ni.InImage.Pixel = w;
        ni.InImage.Line = h;
        ni.InImage.BytesPerLine = w * 3;
        ni.InImage.XRes = ni.InImage.YRes = 200;
    }
    // The rectangle is not clipped, so the caller must keep x0 + w and y0 + h within the page or
    // the writes run past px.
    void Fill(uint32_t x0, uint32_t y0, uint32_t w, uint32_t h, uint8_t r, uint8_t g, uint8_t b)
    {
        for (uint32_t y = y0; y < y0 + h; ++y)
            for (uint32_t x = x0; x < x0 + w; ++x) {
                uint8_t* p = &px[(size_t(y) * width + x) * 3];
                p[0] = r, p[1] = g, p[2] = b;
            }
    }
    // Gray text lines on the paper.
    void Text()
    {
        // Bars are 6 rows high and start every 30 rows from row 20; a 120-row page gets them at
        // 20, 50, 80 and 110. The width must be over 20, as width - 20 is unsigned and would wrap.
        for (uint32_t y = 20; y + 8 < height; y += 30) Fill(10, y, width - 20, 6, 20, 20, 20);
    }
    int64_t Detect(int64_t threshold = 0)
    {
        int64_t status = 0;
        // EXPECT and not ASSERT, because the fatal form returns without a value and cannot be used
        // in a function that returns one.
        EXPECT_EQ(AutoColor(px.data(), nullptr, &ni, threshold, &status), 0);
        return status;
    }
};

struct HsvCase {
    const char* name;
    uint8_t r, g, b;
    uint16_t h, s, v;
};

class AutoColorHsv : public ::testing::TestWithParam<HsvCase> {};

TEST_P(AutoColorHsv, OnePixel)
{
    const HsvCase& c = GetParam();
    // 999 lies outside the expected values of all three outputs, so one that is left unwritten
    // fails. Fractions are cut off: 255, 128, 0 has hue 60 * 128 / 255 = 30.1 and must give 30.
    uint16_t h = 999, s = 999, v = 999;
    AutoColorRGBToHSV(c.r, c.g, c.b, &h, &s, &v);
    EXPECT_EQ(h, c.h);
    EXPECT_EQ(s, c.s);
    EXPECT_EQ(v, c.v);
}

INSTANTIATE_TEST_SUITE_P(Cases, AutoColorHsv,
                         ::testing::Values(HsvCase{"Red", 255, 0, 0, 0, 100, 100},
                                           HsvCase{"Yellow", 255, 255, 0, 60, 100, 100},
                                           HsvCase{"Green", 0, 255, 0, 120, 100, 100},
                                           HsvCase{"Cyan", 0, 255, 255, 180, 100, 100},
                                           HsvCase{"Blue", 0, 0, 255, 240, 100, 100},
                                           HsvCase{"Magenta", 255, 0, 255, 300, 100, 100},
                                           HsvCase{"OrangeTruncates", 255, 128, 0, 30, 100, 100},
                                           HsvCase{"MidGray", 128, 128, 128, 0, 0, 50},
                                           HsvCase{"Black", 0, 0, 0, 0, 0, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(AutoColor, ColourLimit)
{
    // A request of 0 or 100 yields the product's 37, while 50 is taken as given; a product value
    // of 200 comes out as 117. On a million pixels the limit is 64 times the threshold, as in 37 *
    // 64 = 2368. In the last row that proportion would give less than one pixel for 400 pixels,
    // and 100 is expected instead.
    const struct { int64_t requested, product; uint64_t pixels; int threshold; uint64_t limit; } cases[] = {
        {0, 37, 1000000, 37, 2368}, {100, 37, 1000000, 37, 2368}, {50, 37, 1000000, 50, 3200},
        {0, 200, 1000000, 117, 7488}, {20, 37, 400, 20, 100},
    };
    for (const auto& c : cases) {
        const ColourLimit l = AutoColorLimit(c.requested, c.product, c.pixels);
        EXPECT_EQ(l.threshold, c.threshold) << c.requested;
        EXPECT_EQ(l.limit, c.limit) << c.requested;
    }
}

TEST(AutoColor, TellsColourPagesFromGrayOnes)
{
    std::mt19937 rng(run_seed::For(7));
    std::uniform_int_distribution<int> noise(-6, 6);
    RgbPage gray(400, 500, 235);
    gray.Text();
    // Each byte gets its own noise, so the channels of one pixel can drift up to 12 apart and the
    // gray page is no longer strictly neutral.
    for (size_t i = 0; i < gray.px.size(); ++i) gray.px[i] = uint8_t(std::clamp(gray.px[i] + noise(rng), 0, 255));
    EXPECT_EQ(gray.Detect(), ERR_NOCOLORFOUND) << "chroma noise";

    RgbPage logo = gray;
    logo.Fill(300, 40, 79, 79, 200, 30, 40);  // 1 cm square at 200 dpi
    EXPECT_EQ(logo.Detect(), ERR_COLORFOUND) << "logo";

    RgbPage dots(400, 500, 235);
    // This paints 39 by 49 = 1911 red dots, each a single pixel with plain paper around it; their
    // number alone must not make a colour page.
    for (uint32_t y = 5; y < 495; y += 10)
        for (uint32_t x = 5; x < 395; x += 10) dots.Fill(x, y, 1, 1, 220, 20, 20);
    EXPECT_EQ(dots.Detect(), ERR_NOCOLORFOUND) << "isolated dots";

    // Both pages are solid blue and differ only in height, so the line count alone decides the
    // verdict.
    RgbPage flat(300, 4, 0);
    flat.Fill(0, 0, 300, 4, 30, 60, 220);
    EXPECT_EQ(flat.Detect(), ERR_NOCOLORFOUND) << "four lines";
    RgbPage tall(300, 5, 0);
    tall.Fill(0, 0, 300, 5, 30, 60, 220);
    EXPECT_EQ(tall.Detect(), ERR_COLORFOUND) << "five lines";
}

// Rows of a Group 4 TIFF file, or nothing when libtiff cannot read it.
std::vector<uint8_t> DecodeTiff(const uint8_t* data, size_t size, uint32_t& width, uint32_t& height)
{
    char path[] = "/tmp/autocolour-XXXXXX";
    const int fd = mkstemp(path);
    if (fd < 0) return {};
    EXPECT_EQ(write(fd, data, size), ssize_t(size));
    close(fd);
    std::vector<uint8_t> rows;
    // When the open fails, width and height keep the caller's values, which is why the caller
    // starts them at 0.
    if (TIFF* tif = TIFFOpen(path, "r")) {
        TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &width);
        TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &height);
        std::vector<uint8_t> line(TIFFScanlineSize(tif));
        // A row is appended only after it was read, so a damaged stream gives a short result that
        // the caller's size check catches.
        for (uint32_t y = 0; y < height && TIFFReadScanline(tif, line.data(), y) >= 0; ++y)
            rows.insert(rows.end(), line.begin(), line.end());
        TIFFClose(tif);
    }
    std::remove(path);
    return rows;
}

TEST(AutoColorDetection, GroupFourReplacesTheCallersBlock)
{
    RgbPage page(160, 120, 240);
    page.Text();
    page.ni.OutImage.OutMode = 1;
    page.ni.OutImage.BW.BytesPerLine = 20;
    page.ni.OutImage.BW.BWThreshold = 128;
    page.ni.OutImage.BW.BackgroundColor = 255;
    page.ni.OutImage.BW.Compression = 1;
    std::vector<uint8_t> want(20 * 120);
    Color2BW(want.data(), page.px.data(), 120, 480, 20, 128, 255, 0);

    // The block comes from the library's allocator because the call may release it and put another
    // in des; a vector's memory could not be handed over like this.
    void* des = AllocateMemory(nullptr, 20 * 120, 0);
    void* const original = des;
    int64_t status = 0;
    ASSERT_EQ(AutoColorDetection(page.px.data(), &des, &page.ni, nullptr, &status), 0);
    EXPECT_EQ(status, ERR_NOCOLORFOUND);
    ASSERT_NE(des, original);  // the caller's block went back to the library
    const NIBWOutput& bw = page.ni.OutImage.BW;
    // The encoded length is spread over three byte fields: high 1, median 2 and low 3 would mean
    // 65536 + 512 + 3 = 66051 bytes.
    const size_t size = (size_t(bw.G4SizeHighByte) << 16) | (size_t(bw.G4SizeMedianByte) << 8) | bw.G4SizeLowByte;
    uint32_t w = 0, h = 0;
    const auto rows = DecodeTiff(static_cast<uint8_t*>(des), size, w, h);
    FreeMemory(des);
    EXPECT_EQ(w, 160u);
    EXPECT_EQ(h, 120u);
    ASSERT_EQ(rows.size(), want.size());
    // libtiff hands the rows back with a set bit black.
    for (size_t i = 0; i < rows.size(); ++i) ASSERT_EQ(uint8_t(~rows[i]), want[i]) << i;
}

TEST(AutoColorDetection, ColourPageIsCopiedAndGrayPageConverted)
{
    RgbPage page(120, 90, 240);
    page.Fill(0, 0, 120, 90, 20, 90, 200);
    page.ni.OutImage.OutMode = 2;
    std::vector<uint8_t> out(page.px.size(), 0);
    void* des = out.data();
    int64_t status = 0;
    ASSERT_EQ(AutoColorDetection(page.px.data(), &des, &page.ni, nullptr, &status), 0);
    EXPECT_EQ(status, ERR_COLORFOUND);
    EXPECT_EQ(out, page.px);

    RgbPage gray(120, 90, 240);
    gray.Text();
    gray.ni.OutImage.OutMode = 2;
    // The buffer still holds the colour page, so it is overwritten with 7 to keep old samples from
    // passing as new output.
    std::fill(out.begin(), out.end(), 7);
    ASSERT_EQ(AutoColorDetection(gray.px.data(), &des, &gray.ni, nullptr, &status), 0);
    EXPECT_EQ(status, ERR_NOCOLORFOUND);
    EXPECT_EQ(out[0], 255);           // paper
    // Gray output has one byte per pixel, so this is row 20, column 50, inside the first text bar.
    // Its level of 20 must come out as 0, just as the paper's 240 comes out as 255.
    EXPECT_EQ(out[20 * 120 + 50], 0);  // text
    EXPECT_EQ(uint32_t(gray.ni.OutImage.ImageWidth), 120u);
}

}  // namespace
