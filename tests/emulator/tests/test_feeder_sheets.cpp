// Generated scans lying on the feeder: the window cuts each where it lies, so an offset
// window returns exactly that part of the sheet, and past the file the backing shows.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "tests/emulator/tests/usb_host.h"
#include "tests/pages/synth/page_families.h"
#include "tests/pages/synth/page_files.h"

using namespace pelvox::emulator::testing;
namespace synth = pelvox::synth;

namespace {

// Stores v with its most significant byte first, over the shifts 24, 16, 8 and 0, so 123 becomes
// 00 00 00 7B. The four bytes from `at` on must already lie inside w, since nothing here grows the
// vector.
void Put32At(std::vector<uint8_t>& w, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i) w[at + i] = static_cast<uint8_t>(v >> (24 - 8 * i));
}

// The window's image, read to its end in plain reads.
std::vector<uint8_t> ScanOnce(UsbHost& host, const std::vector<uint8_t>& window, size_t bytes)
{
    // The order matters: 0xE6 with 2 comes first, then the window, then 0xE6 with 0 for the sheet,
    // and only after that are image reads sent.
    EXPECT_EQ(host.Run(UnitCmd(0xE6, 2), 0).status, 0);
    EXPECT_EQ(host.Run(WindowCmd(), 0, window).status, 0);
    EXPECT_EQ(host.Run(UnitCmd(0xE6, 0), 0).status, 0);
    std::vector<uint8_t> image;
    while (image.size() < bytes) {
        // The last read is cut to what is left, so no read asks past the window: 30000 bytes take
        // seven reads of 4096 and one of 1328.
        const uint32_t n = static_cast<uint32_t>(std::min<size_t>(bytes - image.size(), 4096));
        Exchange x = host.Run(ReadCmd(0x0000, n), n);
        // A failed read ends the loop with a short image, which the caller's size check then
        // reports.
        if (x.rc != 0 || x.status != 0) break;
        image.insert(image.end(), x.data.begin(), x.data.end());
    }
    return image;
}

}  // namespace

TEST(EmulatorFeederSheets, OffsetWindowReturnsThatPartOfTheSheet)
{
    const synth::GeneratedPage page = synth::MakePage({synth::Family::kDeskew, 4, 3, true});
    const std::string folder = ::testing::TempDir();
    synth::WritePage(page, folder);
    const std::string path = folder + "/" + page.name + (page.colour ? ".ppm" : ".pgm");
    const uint32_t ch = page.colour ? 3 : 1;
    // The first cut starts at the sheet's corner and the second lies inside it. The third starts
    // 50 pixels before the right edge and is 64 wide, so its last 14 columns show the backing.
    const struct {
        uint32_t left, top, pixels, lines;
    } cuts[] = {{0, 0, 64, 40}, {123, 77, 200, 150}, {uint32_t(page.width) - 50, 300, 64, 20}};
    for (const auto& c : cuts) {
        // Each cut gets a host of its own, because the profile holds one sheet and a scan uses it.
        UsbHost host("device\nsheets count=1 sides=simplex front=feeder:" + path + "@300\n");
        ASSERT_TRUE(host.opened());
        // Left and top count in 1/300 inch, so at 300 dpi they are the file's pixels.
        std::vector<uint8_t> window = Window(1, page.colour ? 0x080 : 0x010, 8 * ch, c.pixels, c.lines);
        // Bytes 7 to 10 of the window hold the left offset and bytes 11 to 14 the top, written
        // over what Window() put there.
        Put32At(window, 7, c.left);
        Put32At(window, 11, c.top);
        const std::vector<uint8_t> image = ScanOnce(host, window, size_t(c.pixels) * c.lines * ch);
        ASSERT_EQ(image.size(), size_t(c.pixels) * c.lines * ch);
        for (uint32_t y = 0; y < c.lines; ++y)
            for (uint32_t x = 0; x < c.pixels; ++x)
                for (uint32_t k = 0; k < ch; ++k) {
                    const uint32_t fx = c.left + x, fy = c.top + y;
                    // Only the right edge is tested for backing, so a cut must end above the
                    // file's last line. In the third cut x = 50 gives fx equal to the width, the
                    // first column expected as 0x16.
                    const uint8_t want = fx < uint32_t(page.width) ? page.pixels[(size_t(fy) * page.width + fx) * ch + k] : 0x16;
                    ASSERT_EQ(image[(size_t(y) * c.pixels + x) * ch + k], want) << "cut at " << c.left << "," << c.top
                                                                              << " pixel " << x << "," << y;
                }
    }
    std::remove(path.c_str());
}

TEST(EmulatorFeederSheets, CentredSheetLiesInTheMiddleOfTheFeeder)
{
    const synth::GeneratedPage page = synth::MakePage({synth::Family::kDeskew, 4, 1, true});
    // The .pgm name and the one byte per pixel in the index below both hold only for a gray page.
    ASSERT_FALSE(page.colour);
    const std::string folder = ::testing::TempDir();
    synth::WritePage(page, folder);
    const std::string path = folder + "/" + page.name + ".pgm";
    // The whole feeder width (8.5 in at 300 dpi): the file sits with equal feeder either side.
    const uint32_t feeder = 2550, lines = 40, offset = (feeder - uint32_t(page.width)) / 2;
    // A page wider than the feeder would have wrapped the unsigned subtraction above, so the test
    // stops here before offset is used.
    ASSERT_LT(uint32_t(page.width), feeder);
    UsbHost host("device\nsheets count=1 sides=simplex front=centred:" + path + "@300\n");
    ASSERT_TRUE(host.opened());
    // No left or top is put into this window, so image column 0 is the feeder's left edge.
    const std::vector<uint8_t> image = ScanOnce(host, Window(1, 0x010, 8, feeder, lines), size_t(feeder) * lines);
    ASSERT_EQ(image.size(), size_t(feeder) * lines);
    for (uint32_t y = 0; y < lines; ++y)
        for (uint32_t x = 0; x < feeder; ++x) {
            // The file covers the columns from offset up to, but not including, offset + width.
            // Outside them x - offset is never evaluated, so it can't wrap.
            const bool onFile = x >= offset && x < offset + uint32_t(page.width);
            const uint8_t want = onFile ? page.pixels[size_t(y) * page.width + (x - offset)] : 0x16;
            ASSERT_EQ(image[size_t(y) * feeder + x], want) << "pixel " << x << "," << y;
        }
    std::remove(path.c_str());
}
