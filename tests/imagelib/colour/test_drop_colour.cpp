// DoDropColor: list checks, the plane measurement of tints and shades, darkening,
// degenerate drop directions and the binarisation result.
#include <gtest/gtest.h>

#include <vector>

#include "imagelib/colour/drop_colour.h"

namespace {

constexpr RgbColour kWhite{255, 255, 255}, kBlack{0, 0, 0};
constexpr DropColorEntry kRed{255, 0, 0, 0, 0, 0, 0};

struct Page {
    std::vector<uint8_t> rgb;
    uint32_t width, height;
    NIDATA ni{};

    // White paper with a strip of black text: everything else is set by the test.
    Page(uint32_t w, uint32_t h) : rgb(size_t(w) * h * 3, 255), width(w), height(h)
    {
        for (uint32_t i = 0; i < w * h / 50; ++i) Set(i, {0, 0, 0});
        ni.InImage.ScanMode = 4;
        ni.InImage.BitsPerPixel = 24;
        ni.InImage.Pixel = w;
        ni.InImage.Line = h;
        ni.InImage.XRes = ni.InImage.YRes = 200;
        ni.OutImage.OutMode = 2;
        ni.OutImage.Gray.DropThreshold = 10;
    }
    void Set(uint32_t i, RgbColour c)
    {
        rgb[i * 3] = uint8_t(c.R), rgb[i * 3 + 1] = uint8_t(c.G), rgb[i * 3 + 2] = uint8_t(c.B);
    }
    int64_t Drop(std::vector<DropColorEntry> list, std::vector<uint8_t>& out, int32_t s = 0, int64_t* status = nullptr)
    {
        out.assign(size_t(width) * height, 0x5A);
        uint8_t* dst = out.data();
        int64_t st = 0;
        const DropColourPage page{rgb.data(), width, height, 200, 1, nullptr, 254};
        return DoDropColor(page, list.data(), int32_t(list.size()), kWhite, kBlack, s, &dst, &ni, status ? status : &st);
    }
};

TEST(DoDropColor, ListChecks)
{
    Page page(40, 40);
    std::vector<uint8_t> out;
    const DropColorEntry white{255, 255, 255, 0, 0, 0, 0};
    EXPECT_EQ(page.Drop({}, out), -4002);
    EXPECT_EQ(page.Drop(std::vector<DropColorEntry>(7, kRed), out), -4002);
    EXPECT_EQ(page.Drop({white, white}, out), 1);
    EXPECT_EQ(out[0], 0x5A);  // nothing written
    std::vector<uint8_t> alone;
    EXPECT_EQ(page.Drop({kRed}, alone), 0);
    EXPECT_EQ(page.Drop({white, kRed, white}, out), 0);
    EXPECT_EQ(out, alone);
    page.ni.InImage.ScanMode = 2;
    EXPECT_EQ(page.Drop({kRed}, out), -4002);
}

TEST(DoDropColor, TintsOfTheDropColourVanishAndShadesDarken)
{
    Page page(50, 40);
    // Pixels 1000.. : a tint of red on the line from white, then reds whose distance
    // stretches to 200 and 31 (high 251, low 11).
    page.Set(1000, {255, 128, 128});
    page.Set(1001, {192, 0, 0});
    page.Set(1002, {33, 0, 0});
    std::vector<uint8_t> out;
    ASSERT_EQ(page.Drop({kRed}, out), 0);
    EXPECT_EQ(out[0], 0);
    EXPECT_EQ(out[1000], 255);
    EXPECT_EQ(out[1001], 200);
    EXPECT_EQ(out[1002], 31);
    EXPECT_EQ(out[1999], 255);
    EXPECT_EQ(int(page.ni.OutImage.Gray.Mode), 2);

    page.ni.OutImage.Gray.DropThreshold = 0;  // darkening by 2 s + 1
    ASSERT_EQ(page.Drop({kRed}, out, 15), 0);
    EXPECT_EQ(out[1001], 169);
    EXPECT_EQ(out[1002], 31);
    EXPECT_EQ(out[1000], 255);
    EXPECT_EQ(out[0], 0);
}

TEST(DoDropColor, DropColourAlongTheKeepDirectionIsLeftOut)
{
    Page page(50, 40);
    page.Set(1000, {255, 128, 128});
    std::vector<uint8_t> alone, withGray;
    ASSERT_EQ(page.Drop({kRed}, alone), 0);
    const DropColorEntry gray{128, 128, 128, 0, 0, 0, 0};  // on the line from white to black
    ASSERT_EQ(page.Drop({gray, kRed}, withGray), 0);
    EXPECT_EQ(withGray, alone);
}

TEST(DoDropColor, BinarisationFailureIsReturned)
{
    Page page(64, 64);
    page.ni.OutImage.OutMode = 1;
    std::vector<uint8_t> out;
    int64_t status = 0;
    ASSERT_EQ(page.Drop({kRed}, out, 0, &status), 0);
    EXPECT_EQ(out[0] & 0x80, 0);        // black text
    EXPECT_EQ(out[out.size() / 8 - 1], 0xFF);  // paper
    EXPECT_EQ(int(page.ni.InImage.BitsPerPixel), 8);
    page.ni.InImage.BitsPerPixel = 24;
    page.ni.InImage.ScanMode = 4;
    page.ni.InImage.Line = 0;  // the binarisation refuses an empty page
    EXPECT_EQ(page.Drop({kRed}, out, 0, &status), -4003);
}

}  // namespace
