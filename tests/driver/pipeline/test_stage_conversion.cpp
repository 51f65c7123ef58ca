// Colour and depth conversion stages against values worked out by hand.

#include <cstring>

#include "tests/driver/pipeline/stage_runner.h"

namespace {

CImageProcess_Parameter_ColorToGray GrayParameter(DWORD pixel, BYTE filter)
{
    CImageProcess_Parameter_ColorToGray p{};
    p.Pixel = pixel;
    p.CofficientR = 0.212671;
    p.CofficientG = 0.71516;
    p.CofficientB = 0.072169;
    p.ColorFilter = filter;
    return p;
}

TEST(ConversionStages, WideningDoublesEveryByte)
{
    const Bytes input = {0x00, 0x7F, 0xFF, 0x12, 0x34, 0x56};
    const Bytes expected = {0x00, 0x00, 0x7F, 0x7F, 0xFF, 0xFF, 0x12, 0x12, 0x34, 0x34, 0x56, 0x56};
    const CImageProcess_Parameter_Pixel pixel{2};
    StageRunner colour(IMAGE_PROCESS_C24_TO_C48, pixel);
    StageRunner gray(IMAGE_PROCESS_G8_TO_G16, pixel);
    EXPECT_EQ(colour.Page(input, 6), expected);
    EXPECT_EQ(gray.Page(input, 2, 1), expected);
}

// Weights truncate to 2126, 7151 and 721 per 10000.
TEST(ConversionStages, ColourToGrayByWeightsOrChannel)
{
    const Bytes pixels = {255, 255, 255, 100, 150, 200, 0, 0, 1, 7, 9, 11};
    struct Case {
        BYTE filter;
        Bytes gray;
    } cases[] = {
        {0, {254, 142, 0, 8}},  // 2549490, 1429450, 721 and 87172 over 10000
        {1, {255, 100, 0, 7}},
        {2, {255, 150, 0, 9}},
        {3, {255, 200, 1, 11}},
    };
    for (const Case& c : cases) {
        const auto param = GrayParameter(2, c.filter);
        StageRunner g8(IMAGE_PROCESS_C24_TO_G8, param);
        StageRunner g16(IMAGE_PROCESS_C24_TO_G16, param);
        EXPECT_EQ(g8.Page(pixels, 6, 1), c.gray) << int(c.filter);
        Bytes doubled;
        for (BYTE v : c.gray)
            doubled.insert(doubled.end(), {v, v});
        EXPECT_EQ(g16.Page(pixels, 6), doubled) << int(c.filter);
    }
}

TEST(ConversionStages, ThresholdKeepsPixelsAtTheThresholdBlack)
{
    const CImageProcess_Parameter_G8ToLineart param{4, 128};
    StageRunner runner(IMAGE_PROCESS_G8_TO_LINEART, param);
    // Two 4-pixel lines make one byte; bits run on across the line end. The two
    // pixels past the last whole byte give nothing.
    const Bytes input = {128, 129, 0, 255, 127, 200, 128, 130, 0, 0};
    EXPECT_EQ(runner.Packet(input), Bytes{0xAA});
}

// Pattern 15 as given for the device family, row by row.
const BYTE kPattern15[8][8] = {
    {6, 238, 62, 222, 10, 226, 50, 210},   {134, 70, 190, 126, 138, 74, 178, 114},
    {38, 198, 22, 254, 42, 202, 26, 242},  {166, 102, 150, 86, 170, 106, 154, 90},
    {14, 230, 54, 214, 2, 234, 58, 218},   {142, 78, 182, 118, 130, 66, 186, 122},
    {46, 206, 30, 246, 34, 194, 18, 250},  {174, 110, 158, 94, 162, 98, 146, 82},
};

Bytes DitherByMatrix(const Bytes& page, size_t width, const BYTE (*matrix)[8])
{
    Bytes out(page.size() / 8, 0);
    for (size_t i = 0; i < out.size() * 8; ++i) {
        const bool white = page[i] > matrix[(i / width) % 8][(i % width) % 8];
        if (!white)
            out[i / 8] |= BYTE(0x80 >> (i % 8));
    }
    return out;
}

TEST(ConversionStages, HalftoneFollowsThePageRowsAcrossPackets)
{
    CImageProcess_Parameter_G8ToHalftone param{};
    param.Pixel = 16;
    param.bTableIndex = 15;
    StageRunner runner(IMAGE_PROCESS_G8_TO_HALFTONE, param);
    const Bytes page = PatternPage(16 * 19);
    EXPECT_EQ(runner.Page(page, 16), DitherByMatrix(page, 16, kPattern15));
    ExpectSameInAnyPackets(runner, page, 16);
}

TEST(ConversionStages, HalftoneCustomTableAndOutOfRangeIndex)
{
    CImageProcess_Parameter_G8ToHalftone custom{};
    custom.Pixel = 8;
    custom.blCustomHalftoneTable = 1;
    custom.bTableIndex = 15;
    for (int r = 0; r < 8; ++r)
        for (int c = 0; c < 8; ++c)
            custom.bCustomHalftoneTable[r][c] = BYTE(16 * r + 2 * c);
    StageRunner customRunner(IMAGE_PROCESS_G8_TO_HALFTONE, custom);
    const Bytes page = PatternPage(8 * 9, 11);
    EXPECT_EQ(customRunner.Page(page, 8, 4), DitherByMatrix(page, 8, custom.bCustomHalftoneTable));

    CImageProcess_Parameter_G8ToHalftone first{}, outside{};
    first.Pixel = outside.Pixel = 8;
    outside.bTableIndex = 16;
    StageRunner firstRunner(IMAGE_PROCESS_G8_TO_HALFTONE, first);
    StageRunner outsideRunner(IMAGE_PROCESS_G8_TO_HALFTONE, outside);
    EXPECT_EQ(outsideRunner.Page(page, 8), firstRunner.Page(page, 8));
}

TEST(ConversionStages, ErrorDiffusionSolidPagesStaySolid)
{
    const CImageProcess_Parameter_G8ToErrorDiffusion param{16};
    StageRunner runner(IMAGE_PROCESS_G8_TO_ERROR_DIFFUSION, param);
    EXPECT_EQ(runner.Page(Bytes(16 * 5, 255), 16, 2), Bytes(10, 0x00));
    EXPECT_EQ(runner.Page(Bytes(16 * 5, 0), 16, 3), Bytes(10, 0xFF));
}

// One 8-pixel line, worked through by hand from the error rows of -1 at the page start.
// Gray 100 everywhere: the errors -101, 111, -52, -123, 101, -57, -125 alternate the
// pixels. With 150 and 255 next to pixel 1, its edge measure (100) is above 70, so it
// takes no diffused error and stays black.
TEST(ConversionStages, ErrorDiffusionWorkedLines)
{
    const CImageProcess_Parameter_G8ToErrorDiffusion param{8};
    StageRunner runner(IMAGE_PROCESS_G8_TO_ERROR_DIFFUSION, param);
    EXPECT_EQ(runner.Page(Bytes(8, 100), 8), Bytes{0xB6});
    EXPECT_EQ(runner.Page(Bytes{100, 100, 150, 255, 255, 255, 255, 255}, 8), Bytes{0xC0});
}

TEST(ConversionStages, ErrorDiffusionRestartsAtEveryPage)
{
    const CImageProcess_Parameter_G8ToErrorDiffusion param{24};
    StageRunner runner(IMAGE_PROCESS_G8_TO_ERROR_DIFFUSION, param);
    const Bytes page = PatternPage(24 * 6, 5);
    const Bytes first = runner.Page(page, 24, 2);
    EXPECT_EQ(first.size(), page.size() / 8);
    EXPECT_EQ(runner.Page(page, 24, 2), first);
}

CImageProcess_Parameter_YCCToC24 YccParameter(DWORD pixel, double kR, double kG, double kB)
{
    CImageProcess_Parameter_YCCToC24 p{};
    p.Pixel = pixel;
    p.fYCCRPart = kR;
    p.fYCCGPart = kG;
    p.fYCCBPart = kB;
    return p;
}

CImageProcess_Parameter_C24ToR2YCC EncoderParameter(const CImageProcess_Parameter_YCCToC24& p)
{
    return {p.Pixel, p.fYCCRPart, p.fYCCGPart, p.fYCCBPart};
}

// With the weights 0, 1, 0 the luma is G and the chroma halves of R - G and B - G, so
// blocks can be checked by hand: (100, 50, 20) codes as Y 50, Cr 25 - 128, Cb -15 - 128,
// stored as 153 and 113.
TEST(ConversionStages, YccBlocksByHand)
{
    const auto decode = YccParameter(2, 0, 1, 0);
    const auto encode = EncoderParameter(decode);
    StageRunner encoder(IMAGE_PROCESS_C24_TO_R2YCC, encode);
    StageRunner decoder(IMAGE_PROCESS_R2YCC_TO_C24, decode);

    const Bytes grays = {10, 10, 10, 20, 20, 20, 30, 30, 30, 40, 40, 40};
    EXPECT_EQ(encoder.Packet(grays), (Bytes{10, 30, 20, 40, 128, 128}));
    Bytes colour;
    for (int i = 0; i < 4; ++i)
        colour.insert(colour.end(), {100, 50, 20});
    const Bytes block = {50, 50, 50, 50, 153, 113};
    EXPECT_EQ(encoder.Packet(colour), block);
    EXPECT_EQ(decoder.Packet(block), colour);
}

// The usual luma weights do not sum to exactly 1 in binary, so a gray's Y and chroma can
// truncate one step off (chroma -127 for -128); the decoder then lands grays within
// three steps in G. Saturated white blocks come back as 255, not wrapped to 0.
TEST(ConversionStages, YccRoundTripKeepsGraysAndWhite)
{
    const DWORD width = 6;
    const auto decode = YccParameter(width, 0.299, 0.587, 0.114);
    const auto encode = EncoderParameter(decode);
    StageRunner encoder(IMAGE_PROCESS_C24_TO_R2YCC, encode);
    StageRunner decoder(IMAGE_PROCESS_R2YCC_TO_C24, decode);
    Bytes page;
    for (int line = 0; line < 4; ++line)
        for (DWORD x = 0; x < width; ++x) {
            const BYTE v = line >= 2 ? 255 : BYTE(37 * x + 61 * line);
            page.insert(page.end(), {v, v, v});
        }
    const Bytes coded = encoder.Page(page, 2 * 3 * width, 2);
    ASSERT_EQ(coded.size(), page.size() / 2);
    const Bytes back = decoder.Page(coded, 3 * width, 1);
    ASSERT_EQ(back.size(), page.size());
    for (size_t i = 0; i < 2 * 3 * width; ++i)
        EXPECT_LE(std::abs(int(back[i]) - int(page[i])), i % 3 == 1 ? 3 : 1) << i;
    EXPECT_EQ(Bytes(back.begin() + 2 * 3 * width, back.end()), Bytes(2 * 3 * width, 255));
}

TEST(ConversionStages, YccDecoderAppliesItsGammaTables)
{
    auto decode = YccParameter(2, 0, 1, 0);
    decode.blApplyGamma = 1;
    for (int v = 0; v < 256; ++v) {
        decode.bGammaTable[0][v] = 0;  // not read
        decode.bGammaTable[1][v] = BYTE(255 - v);
        decode.bGammaTable[2][v] = BYTE(v / 2);
        decode.bGammaTable[3][v] = 7;
    }
    StageRunner decoder(IMAGE_PROCESS_R2YCC_TO_C24, decode);
    const Bytes out = decoder.Packet({50, 60, 70, 80, 153, 113});
    // Before gamma: line 0 (100, 50, 20), (120, 70, 40); line 1 (110, 60, 30), (130, 80, 50).
    EXPECT_EQ(out, (Bytes{155, 25, 7, 135, 35, 7, 145, 30, 7, 125, 40, 7}));
}

// A line pair: Y plane of line 0, Y plane of line 1, then the Cb and the Cr plane.
TEST(ConversionStages, PlanarYccPairs)
{
    auto param = YccParameter(2, 0, 1, 0);
    StageRunner plain(IMAGE_PROCESS_ROMEO_YCC422_TO_C24, param);
    // Column 0: cb -15, cr 25; column 1: cb 0, cr 72 (R of Y 250 would be 394).
    const Bytes pair = {50, 250, 60, 10, 113, 128, 153, 200};
    EXPECT_EQ(plain.Page(pair, 8), (Bytes{100, 50, 20, 255, 250, 250, 110, 60, 30, 154, 10, 10}));

    param.blApplyGamma = 1;
    std::memset(param.bGammaTable, 0, sizeof(param.bGammaTable));
    StageRunner black(IMAGE_PROCESS_ROMEO_YCC422_TO_C24, param);
    EXPECT_EQ(black.Page(pair, 8), Bytes(12, 0));

    CImageProcess_Parameter_RomeoYCC422ToTrueGray gray{};
    gray.Pixel = 2;
    StageRunner yOnly(IMAGE_PROCESS_ROMEO_YCC422_TO_TRUE_GRAY, gray);
    EXPECT_EQ(yOnly.Page(pair, 8), (Bytes{50, 250, 60, 10}));
    gray.blApplyGamma = 1;
    for (int v = 0; v < 256; ++v)
        gray.bGammaTable[v] = BYTE(v + 1);
    StageRunner yGamma(IMAGE_PROCESS_ROMEO_YCC422_TO_TRUE_GRAY, gray);
    EXPECT_EQ(yGamma.Page(pair, 8), (Bytes{51, 251, 61, 11}));
}

// Units the stages do not convert (an odd trailing line, a short pair) come out as
// zeros rather than whatever the output buffer held before.
TEST(ConversionStages, PartialYccUnitsAreCleared)
{
    const auto decode = YccParameter(2, 0, 1, 0);
    const auto encode = EncoderParameter(decode);
    StageRunner encoder(IMAGE_PROCESS_C24_TO_R2YCC, encode);
    StageRunner decoder(IMAGE_PROCESS_R2YCC_TO_C24, decode);
    encoder.Packet(Bytes(4 * 6, 200));  // leaves non-zero bytes in the buffer
    const Bytes threeLines(3 * 6, 90);
    EXPECT_EQ(encoder.Packet(threeLines), (Bytes{90, 90, 90, 90, 128, 128, 0, 0, 0}));
    decoder.Packet(Bytes(12, 200));
    const Bytes out = decoder.Packet({90, 90, 90, 90, 128, 128, 1, 2});
    EXPECT_EQ(out, (Bytes{90, 90, 90, 90, 90, 90, 90, 90, 90, 90, 90, 90, 0, 0, 0, 0}));
}

TEST(ConversionStages, SoftwareGammaHasATablePerSample)
{
    CImageProcess_Parameter_SWGamma param{};
    param.dwSamplesPerPixel = 3;
    param.dwPixelsPerLine = 2;
    for (int v = 0; v < 256; ++v) {
        param.bGammaTable[0][v] = BYTE(v);
        param.bGammaTable[1][v] = BYTE(255 - v);
        param.bGammaTable[2][v] = 7;
    }
    StageRunner runner(IMAGE_PROCESS_SW_GAMMA, param);
    // The two bytes past the last whole line pass unchanged.
    EXPECT_EQ(runner.Packet({10, 20, 30, 40, 50, 60, 1, 2}), (Bytes{10, 235, 7, 40, 205, 7, 1, 2}));
}

} // namespace
