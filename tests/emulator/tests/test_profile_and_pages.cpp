// Profile parsing and the page generators behind the emulated sheets.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "tests/emulator/profile.h"
#include "tests/emulator/render_cache.h"
#include "tests/pages/page_render.h"
#include "tests/pages/pnm_file.h"
#include "tests/pages/ruler_measure.h"

namespace emu = pelvox::emulator;
namespace pages = pelvox::pages;

namespace {

TEST(EmulatorProfile, ReadsDevicesSheetsAndFaults)
{
    emu::Profile p;
    std::string error;
    // The two numbers after the text are the vendor and product ids for devices that name none:
    // the first device overrides vid with 0x1234 and keeps pid 0x0A01.
    ASSERT_TRUE(emu::ParseProfile("# two scanners\n"
                                  "device serial=A vid=0x1234 duplex_mode=1 demux=8 jpeg=bare endpoints=81:02,02:02\n"
                                  "sheets count=2 sides=simplex front=gradient length=3300\n"
                                  "fault jam sheet=2 side=rear offset=4096\n"
                                  "device repeat=3\n",
                                  0xFE11, 0x0A01, &p, &error))
        << error;
    // One device from the first line and three from repeat=3.
    ASSERT_EQ(p.devices.size(), 4u);
    const emu::DeviceProfile& a = p.devices[0];
    EXPECT_EQ(a.vid, 0x1234);
    EXPECT_EQ(a.pid, 0x0A01);
    EXPECT_EQ(a.duplexMode, 1);
    EXPECT_EQ(a.jpeg, emu::JpegStyle::kBare);
    ASSERT_EQ(a.endpoints.size(), 2u);
    ASSERT_EQ(a.sheets.size(), 2u);
    EXPECT_FALSE(a.sheets[0].duplex);
    // A simplex sheet still has a rear entry, and its content is white.
    EXPECT_EQ(a.sheets[0].rear.kind, pages::ContentKind::kWhite);
    ASSERT_EQ(a.faults.size(), 1u);
    // The word jam turns into a mark raised during reads with code 0x8001. The rear is side 1, and
    // the offset is kept as written.
    EXPECT_EQ(a.faults[0].action, emu::FaultAction::kReadMark);
    EXPECT_EQ(a.faults[0].ascq, 0x8001);
    EXPECT_EQ(a.faults[0].side, 1);
    EXPECT_EQ(a.faults[0].offset, 4096);
    // Repeated devices differ by serial number and address.
    EXPECT_NE(p.devices[1].serial, p.devices[2].serial);
    EXPECT_NE(p.devices[1].address, p.devices[2].address);
}

TEST(EmulatorProfile, NamesTheLineOfAnError)
{
    // Each text breaks one thing: an unknown fault, sheets before any device, an unknown content,
    // a vid that is no number, an unknown usb error word.
    const char* bad[] = {"device\nfault no_such_fault\n", "sheets count=1\n", "device\nsheets front=crayon\n",
                         "device vid=banana\n", "device\nfault usb error=sometimes\n"};
    for (const char* text : bad) {
        emu::Profile p;
        std::string error;
        EXPECT_FALSE(emu::ParseProfile(text, 1, 2, &p, &error)) << text;
        // rfind with position 0 can match only at the start, so this holds just when the message
        // begins with "line ".
        EXPECT_EQ(error.rfind("line ", 0), 0u) << error;
    }
}

// What no scanner of the described kind sends is refused when the profile loads, the
// message naming the device's line and what is at fault or missing.
TEST(EmulatorProfile, RefusesWhatNoSuchScannerSends)
{
    // Each text is well formed line by line and is refused for a combination. The second never
    // names a mode: jpeg=jfif alone brings in mode 7, which the message must still name. The last
    // three each leave out a part of the flatbed description: the sizes and resolution, the
    // resolution alone, then the device-type bits.
    const struct {
        const char* text;
        std::vector<std::string> named;
    } refused[] = {
        {"device duplex_mode=6\nsheets count=1 eof_lines=100\n", {"line 1:", "eof_lines=100", "duplex_mode=6"}},
        {"# on-board JPEG: mode 7 by default\ndevice jpeg=jfif\nsheets count=1 eof_lines=50\n",
         {"line 2:", "eof_lines=50", "duplex_mode=7"}},
        {"device duplex_mode=2\nsheets count=1 length=3000 rear_length=2000\n", {"rear_length=2000", "duplex_mode=2"}},
        {"device\nsheets count=1 sides=duplex length=1500 rear_length=1200\n", {"rear_length=1200", "duplex_mode=0"}},
        {"device duplex_mode=5\nsheets count=1 length=1200 rear_length=1500\n", {"rear_length=1500", "duplex_mode=5"}},
        {"device duplex_mode=3\nsheets count=1\nfault blank side=rear\n", {"fault blank side=rear", "duplex_mode=3"}},
        {"device\ninquiry 55=0xB4\n",
         {"0xB4", "flatbed width (inquiry 18-20)", "flatbed length (inquiry 21-23)", "(inquiry 62-63)"}},
        {"device\ninquiry 55=0xB4 19=0x09 20=0xF6\ninquiry 22=0x0C 23=0xE4\n", {"but not the flatbed vertical resolution"}},
        {"device\ninquiry 19=0x09 20=0xF6 22=0x0C 23=0xE4 62=0x02 63=0x58\n", {"but not the device-type bit 0x80 or 0x20"}},
    };
    for (const auto& c : refused) {
        emu::Profile p;
        std::string error;
        EXPECT_FALSE(emu::ParseProfile(c.text, 1, 2, &p, &error)) << c.text;
        // The fragments may stand in any order in the message, but none may be missing.
        for (const std::string& word : c.named) EXPECT_NE(error.find(word), std::string::npos) << error;
    }
    // Close neighbours of the refused texts, so that a check that grows too strict fails here:
    // eof_lines with equal sides in modes 0 and 1, a rear length in modes 4 and 6, and the flatbed
    // bytes complete. There 0x09 0xF6 reads as 2550, 0x0C 0xE4 as 3300 and 0x02 0x58 as 600, and
    // 0xB4 has both bits 0x80 and 0x20 set.
    const char* accepted[] = {
        "device duplex_mode=1\nsheets count=1 eof_lines=100 length=3000 rear_length=3000\nfault blank side=front\n",
        "device duplex_mode=0\nsheets count=1 eof_lines=100 length=2000 rear_length=2000\nfault blank side=rear\n",
        "device duplex_mode=4\nsheets count=1 rear_length=2000\n",
        "device duplex_mode=6\nsheets count=1 rear_length=2000\n",
        "device\ninquiry 55=0xB4 19=0x09 20=0xF6 22=0x0C 23=0xE4 62=0x02 63=0x58\n",
    };
    for (const char* text : accepted) {
        emu::Profile p;
        std::string error;
        EXPECT_TRUE(emu::ParseProfile(text, 1, 2, &p, &error)) << text << error;
    }
}

TEST(EmulatorProfile, DefaultScenarioIsOneReferenceScannerWithDuplexSheets)
{
    emu::Profile p;
    std::string error;
    // The default text goes through the same parser as a user's profile, so a syntax change that
    // breaks it shows here. Its vid must come out as the one passed in.
    ASSERT_TRUE(emu::ParseProfile(emu::DefaultProfileText(), 0xFE11, 0x0A01, &p, &error)) << error;
    ASSERT_EQ(p.devices.size(), 1u);
    EXPECT_EQ(p.devices[0].vid, 0xFE11);
    EXPECT_GE(p.devices[0].sheets.size(), 2u);
    EXPECT_TRUE(p.devices[0].sheets[0].duplex);
    EXPECT_EQ(p.devices[0].duplexMode, 0);  // raw duplex: front and rear in each read pair
}

// The widths used with this are no multiples of 8, so a renderer that confuses pixels with bytes
// per line shows up. In lineart 39 pixels need 5 bytes, which leaves one bit over in each line.
struct DepthCase {
    uint32_t bpp;
    uint32_t pixels;
};

class PatternPage : public ::testing::TestWithParam<DepthCase> {};

// Every sample of the pattern is what the published formula says, at odd widths too.
TEST_P(PatternPage, EveryPixelIsCheckable)
{
    const DepthCase c = GetParam();
    pages::ContentChoice content;
    // The salt, the sheet 3 and the side 1 must be the same numbers that PatternBit and
    // PatternSample get below, or no sample would match.
    content.salt = 9;
    const pages::Geometry g{c.pixels, 37, c.bpp, 300};
    const std::vector<uint8_t> page = pages::RenderPage(content, g, 3, 1);
    ASSERT_EQ(page.size(), (size_t)g.BytesPerLine() * g.lines);
    for (uint32_t y = 0; y < g.lines; ++y) {
        // For lineart the loop runs over whole bytes, so the bits after the last pixel must carry
        // on the pattern too instead of being left at zero.
        for (uint32_t x = 0; x < (c.bpp == 1 ? g.BytesPerLine() * 8 : c.pixels); ++x) {
            if (c.bpp == 1) {
                // The leftmost pixel is the highest bit of its byte and a set bit is black: x = 10
                // is byte 1, mask 0x20.
                const bool black = page[y * g.BytesPerLine() + x / 8] & (0x80 >> (x % 8));
                ASSERT_EQ(black, pages::PatternBit(9, 3, 1, x, y)) << x << "," << y;
                continue;
            }
            // One channel at 8 bits and three at 24. Lineart must not get here, as 1 / 8 would
            // give no channels and check nothing.
            const uint32_t ch = c.bpp / 8;
            for (uint32_t k = 0; k < ch; ++k)
                ASSERT_EQ(page[(size_t)y * g.BytesPerLine() + x * ch + k], pages::PatternSample(9, 3, 1, x, y, k));
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Depths, PatternPage, ::testing::Values(DepthCase{8, 35}, DepthCase{24, 41}, DepthCase{1, 39}),
                         [](const ::testing::TestParamInfo<DepthCase>& info) {
                             // Builds names such as 8bpp_35pixels. googletest needs them unique
                             // and made of letters, digits and underscores.
                             return std::to_string(info.param.bpp) + "bpp_" + std::to_string(info.param.pixels) + "pixels";
                         });

TEST(PageContent, TextAndGradientPagesHaveInkAndRange)
{
    const pages::Geometry g{300, 120, 8, 100};
    pages::ContentChoice text;
    text.kind = pages::ContentKind::kText;
    const std::vector<uint8_t> t = pages::RenderPage(text, g, 1, 0);
    // Only samples of exactly 0 count as ink. The page has 300 * 120 = 36000 samples, so the
    // bounds ask for more than 100 and fewer than 9000 of them: some text, but no mostly black
    // page.
    const size_t dark = std::count(t.begin(), t.end(), 0);
    EXPECT_GT(dark, 100u);
    EXPECT_LT(dark, t.size() / 4);
    pages::ContentChoice ramp;
    ramp.kind = pages::ContentKind::kGradient;
    const std::vector<uint8_t> r = pages::RenderPage(ramp, g, 1, 0);
    // The ramp runs across the page: the first line starts at black in column 0 and reaches white
    // in column 299, the last.
    EXPECT_EQ(r[0], 0);
    EXPECT_EQ(r[299], 255);
}

TEST(PageContent, PnmFileIsPlacedAndScaledToThePage)
{
    const std::string path = ::testing::TempDir() + "/emulator_page.ppm";
    {
        // The inner block closes the stream, so the whole file is on disk before the page is
        // rendered from it.
        std::ofstream f(path, std::ios::binary);
        // The comment line inside the header is there on purpose, as the reader has to skip it to
        // find the size.
        f << "P6\n# two by two\n2 2\n255\n";
        // Red and green in the first line, blue and (10, 20, 30) in the second. The channels
        // differ, so a swapped line, column or channel is noticed.
        const unsigned char px[12] = {255, 0, 0, 0, 255, 0, 0, 0, 255, 10, 20, 30};
        f.write(reinterpret_cast<const char*>(px), sizeof px);
    }
    pages::ContentChoice content;
    // The number after @ is the file's own resolution: 150 on a page of 300 dpi doubles each file
    // pixel, so the file fills 4x4 of the 6x6 page.
    ASSERT_TRUE(pages::ParseContent("pnm:" + path + "@150", &content));
    const std::vector<uint8_t> page = pages::RenderPage(content, pages::Geometry{6, 6, 24, 300}, 1, 0);
    // At twice the file's resolution each file pixel covers 2x2 page pixels; the rest is white.
    EXPECT_EQ(page[(1 * 6 + 1) * 3 + 0], 255);
    EXPECT_EQ(page[(1 * 6 + 2) * 3 + 1], 255);
    EXPECT_EQ(page[(3 * 6 + 3) * 3 + 2], 30);
    EXPECT_EQ(page[(5 * 6 + 5) * 3], 255);
    EXPECT_THROW(pages::ReadPnm(path + ".missing"), std::runtime_error);
    // The temporary stream is closed at the end of this statement, so ReadPnm sees the new
    // content: a header that promises 12 bytes with none behind it.
    std::ofstream(path, std::ios::binary) << "P6\n2 2\n255\n";
    EXPECT_THROW(pages::ReadPnm(path), std::runtime_error);  // short pixel data
    std::remove(path.c_str());
}

// A flat page holds its level in every sample of every depth (lineart black below 128);
// levels outside a byte are refused.
TEST(PageContent, FlatPagesHoldTheirLevel)
{
    // In lineart a black byte is 0xFF, eight set bits. 127 and 128 stand on either side of the
    // threshold.
    const struct {
        const char* text;
        uint32_t bpp;
        uint8_t byte;
    } cases[] = {{"flat:0", 8, 0},   {"flat:128", 24, 128}, {"flat:255", 8, 255},
                 {"flat:0", 1, 0xFF}, {"flat:127", 1, 0xFF}, {"flat:128", 1, 0x00}};
    for (const auto& c : cases) {
        pages::ContentChoice content;
        ASSERT_TRUE(pages::ParseContent(c.text, &content)) << c.text;
        // 40 pixels are exactly 5 bytes of lineart, so no leftover bits blur the comparison with
        // one repeated byte.
        const pages::Geometry g{40, 5, c.bpp, 300};
        EXPECT_EQ(pages::RenderPage(content, g, 1, 0), std::vector<uint8_t>(g.BytesPerLine() * 5, c.byte))
            << c.text << " at " << c.bpp << " bits";
    }
    pages::ContentChoice content;
    // No number at all, one above the largest byte, and a number with a letter behind it.
    for (const char* bad : {"flat:", "flat:256", "flat:12x"})
        EXPECT_FALSE(pages::ParseContent(bad, &content)) << bad;
}

// A page of any depth as 8-bit gray (lineart: a set bit black).
std::vector<uint8_t> GrayOf(const std::vector<uint8_t>& page, const pages::Geometry& g)
{
    if (g.bitsPerPixel != 1)
        return pages::ConvertRaster(page, g.bitsPerPixel, g.pixels, g.lines, 8);
    // The result has no padding between lines, whereas a lineart page fills each line up to a
    // whole byte. The index below therefore turns i into a line and a column first.
    std::vector<uint8_t> gray((size_t)g.pixels * g.lines);
    for (size_t i = 0; i < gray.size(); ++i) {
        const size_t bit = (i / g.pixels) * g.BytesPerLine() * 8 + i % g.pixels;
        gray[i] = (page[bit / 8] & (0x80u >> (bit % 8))) ? 0 : 255;
    }
    return gray;
}

// The ruler's lines lie where the ruler puts them at each resolution and depth, as the
// measurement of scanned pages finds them.
TEST(PageContent, RulerLinesMeasureTrue)
{
    pages::ContentChoice ruler;
    ASSERT_TRUE(pages::ParseContent("ruler", &ruler));
    for (uint32_t dpi : {75u, 150u, 200u, 300u, 600u})
        for (uint32_t bpp : {1u, 8u, 24u}) {
            // About two inches wide and one and a half high. Integer division trims the width to a
            // multiple of 8: 75 dpi gives 150, then 144, and 112 lines.
            const pages::Geometry g{dpi * 2 / 8 * 8, dpi * 3 / 2, bpp, dpi};  // whole bytes of lineart
            const pages::RulerLines lines = pages::MeasureRuler(GrayOf(pages::RenderPage(ruler, g, 1, 0), g), g.pixels, g.lines);
            // The number of lines down the page is the same at each resolution, because the ruler
            // is laid out by length and not by pixels.
            EXPECT_EQ(lines.down.size(), 8u) << dpi << " dpi, " << bpp << " bits";
            // CheckRulerLines returns an empty text when the lines fit, so a failure prints its
            // complaint.
            EXPECT_EQ(pages::CheckRulerLines(lines.down, dpi, g.pixels, 0.5), "") << dpi << " dpi, " << bpp;
            EXPECT_EQ(pages::CheckRulerLines(lines.across, dpi, g.lines, 0.5), "") << dpi << " dpi, " << bpp;
        }
}

// Sides served again from the render cache are the bytes a fresh render gives: pages that
// differ only in sheet, side, salt or geometry never stand in for each other, and a PNM
// file rewritten at the same path is read again.
TEST(PageContent, CachedSidesEqualFreshRenders)
{
    // This uses EXPECT_TRUE because googletest's ASSERT macros return without a value and can't
    // stand in a lambda that returns one.
    auto content = [](const char* text, uint32_t salt) {
        pages::ContentChoice c;
        c.salt = salt;
        EXPECT_TRUE(pages::ParseContent(text, &c));
        return c;
    };
    // The other three each differ from a4Gray in one field: width, depth or resolution. A cache
    // key that drops one of these would mix up two of the pages below.
    const pages::Geometry a4Gray{64, 40, 8, 300}, wide{96, 40, 8, 300}, colour{64, 40, 24, 300},
        lowRes{64, 40, 8, 200};
    // The first four entries keep content and geometry and change the sheet, the side or the salt,
    // one at a time.
    const struct {
        pages::ContentChoice content;
        pages::Geometry geometry;
        int sheet, side;
    } cases[] = {
        {content("pattern", 0), a4Gray, 1, 0}, {content("pattern", 0), a4Gray, 2, 0},
        {content("pattern", 0), a4Gray, 1, 1}, {content("pattern", 7), a4Gray, 1, 0},
        {content("text", 0), colour, 1, 0},    {content("text", 0), colour, 2, 1},
        {content("gradient", 0), a4Gray, 1, 0}, {content("gradient", 0), wide, 3, 1},
        {content("gradient", 0), colour, 2, 0}, {content("white", 0), a4Gray, 1, 0},
        {content("white", 0), colour, 1, 0},   {content("flat:0", 0), a4Gray, 1, 0},
        {content("flat:128", 0), a4Gray, 1, 0}, {content("ruler", 0), a4Gray, 1, 0},
        {content("ruler", 0), lowRes, 1, 0},
    };
    // The second pass asks for the same sides again, when the cache may already hold them, and
    // must get the same bytes as the first.
    for (int pass = 0; pass < 2; ++pass)
        for (const auto& k : cases)
            EXPECT_EQ(*emu::RenderedSide(k.content, k.geometry, k.sheet, k.side),
                      pages::RenderPage(k.content, k.geometry, k.sheet, k.side))
                << "pass " << pass << " sheet " << k.sheet << " side " << k.side << " pixels " << k.geometry.pixels;

    const std::string path = ::testing::TempDir() + "/emulator_cached_page.pgm";
    const pages::Geometry g{2, 1, 8, 300};
    // Both files have the same path and the same length and differ only in their pixel values, so
    // neither of the first two is enough to tell them apart.
    for (unsigned char value : {40, 200}) {
        std::ofstream f(path, std::ios::binary);
        f << "P5\n2 1\n255\n" << value << value;
        // Closed before the render, or the new pixels could still sit in the stream's buffer.
        f.close();
        EXPECT_EQ(*emu::RenderedSide(content(("pnm:" + path).c_str(), 0), g, 1, 0), std::vector<uint8_t>(2, value));
    }
    std::remove(path.c_str());
}

}  // namespace
