// The dynamic-threshold engine end to end: accuracy on shaded text pages, in-place
// use, independence from earlier runs, refusals and odd page shapes.
#include "imagelib/threshold/orvel.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "imagelib/services/product_settings.h"
#include "imagelib/services/result_codes.h"
#include "test_programs.h"
#include "tests/imagelib/threshold/text_page.h"

namespace {

// What one DoOrvel call leaves behind: its return value, the status it wrote, the output rows and
// the record as the engine changed it.
struct Outcome {
    int64_t msg;
    int64_t status;
    std::vector<uint8_t> out;
    NIDATA ni;
};

// Takes the record by value, so engine write-backs show only in the returned ni and a test can
// reuse its own record for the next run. outSize must cover every output row the engine writes;
// nothing here checks it against the record.
Outcome binarise(const std::vector<uint8_t>& src, NIDATA ni, size_t outSize)
{
    Outcome r{};
    // The 0xA5 fill makes bytes the engine never wrote recognisable, which the test without 1-bit
    // output relies on.
    r.out.assign(outSize, 0xA5);
    r.status = 0;
    r.msg = DoOrvel(r.out.data(), src.data(), &ni, ni.InImage.Line, &r.status, 0);
    r.ni = ni;
    return r;
}

// Every resolution class on light and on dark pages (the gamma curve's path) whose
// glyphs are sized for the resolution.
TEST(Orvel, ShadedTextPageAgreesWithTruth)
{
    const struct {
        uint16_t res;
        int width, height;
    } cases[] = {{200, 1000, 700}, {300, 900, 600},   {400, 1200, 800},
                 {600, 1800, 1200}, {800, 2400, 1600}, {1200, 3600, 2400}};
    // Each pair is the shade range of the paper; the second pair is the dark page.
    const int shades[][2] = {{235, 150}, {140, 70}};
    for (const auto& c : cases) {
        for (const auto& shade : shades) {
            // The last argument scales the text with the resolution: 1.0 at 200 dpi, 1.5 at 300
            // and 6.0 at 1200.
            const TextPage page = RenderTextPage(c.width, c.height, 7, shade[0], shade[1], c.res / 200.0);
            const NIDATA ni = LineartRecord(c.width, c.height, c.width, c.res);
            // Output rows hold whole bytes only, so the width rounds down. The 900-pixel page
            // gives 112 bytes or 896 pixels, and its last four columns are neither written nor
            // compared.
            const Outcome r = binarise(page.gray, ni, size_t(c.width / 8) * c.height);
            ASSERT_EQ(r.msg, 0) << c.res;
            EXPECT_EQ(r.status, 0) << c.res;
            // Unary plus hands the macro a temporary value instead of binding a reference to the
            // record's field.
            EXPECT_EQ(+r.ni.OutImage.ImageWidth, uint32_t(c.width / 8 * 8)) << c.res;
            EXPECT_EQ(+r.ni.OutImage.ImageHeight, uint32_t(c.height)) << c.res;
            const double agree = AgreementWithTruth(page, r.out.data(), c.width / 8, c.width / 8 * 8);
            EXPECT_GT(agree, 0.99) << c.res << " dpi, paper from " << shade[0] << " to " << shade[1];
        }
    }
}

// Compares a run into a second buffer with one where source and destination are the same memory,
// so output written over rows still to be read would show up as a difference. The four resolutions
// take the cell sizes 2, 3, 4 and 8.
TEST(Orvel, InPlaceEqualsSeparateBuffers)
{
    for (uint16_t res : {200, 300, 600, 1200}) {
        for (uint8_t bits : {8, 24}) {
            const TextPage page = RenderTextPage(333, 301, 3);
            const int bpp = bits / 8;
            std::vector<uint8_t> src(page.gray.size() * bpp);
            // The third colour byte is 3 higher, so the samples of a pixel are not all equal.
            // Under 3-6-1 luminance weights the gray is unchanged: for 200, (600 + 1200 + 203) /
            // 10 is still 200.
            for (size_t i = 0; i < page.gray.size(); ++i)
                for (int c = 0; c < bpp; ++c)
                    src[i * bpp + c] = uint8_t(page.gray[i] + (c == 2 ? 3 : 0));
            const NIDATA ni = LineartRecord(333, 301, 333 * bpp, res, bits);
            const Outcome separate = binarise(src, ni, 41 * 301);

            NIDATA inPlaceNi = ni;
            std::vector<uint8_t> shared = src;
            int64_t status = 0;
            ASSERT_EQ(DoOrvel(shared.data(), shared.data(), &inPlaceNi, 301, &status, 0), 0);
            // The packed result sits at the front of the source buffer, 41 bytes for each of 301
            // rows. The rest is leftover source and must be cut off before the vectors are
            // compared.
            shared.resize(41 * 301);
            EXPECT_EQ(shared, separate.out) << int(bits) << "-bit at " << res << " dpi";
        }
    }
}

// Runs A, C, B, C, A, then A again after a reset. B differs in size, resolution, background hint
// and sensitivity, so state kept from it would change the second C or A.
TEST(Orvel, ResultDoesNotDependOnEarlierRuns)
{
    const TextPage a = RenderTextPage(400, 300, 1, 240, 100);
    const TextPage b = RenderTextPage(300, 420, 2, 120, 60);
    const TextPage c = RenderTextPage(640, 520, 4, 230, 140, 3.0);
    const NIDATA na = LineartRecord(400, 300, 400, 150);
    NIDATA nb = LineartRecord(300, 420, 300, 600);
    nb.InImage.BackgroundColor = 255;
    nb.OutImage.BW.DyThreshold = 5;
    const NIDATA nc = LineartRecord(640, 520, 640, 1200);

    const Outcome firstA = binarise(a.gray, na, 50 * 300);
    const Outcome firstC = binarise(c.gray, nc, 80 * 520);
    binarise(b.gray, nb, 37 * 420);
    const Outcome againC = binarise(c.gray, nc, 80 * 520);
    const Outcome againA = binarise(a.gray, na, 50 * 300);
    OrvelResetEngine();
    const Outcome afterReset = binarise(a.gray, na, 50 * 300);
    EXPECT_EQ(firstA.out, againA.out);
    EXPECT_EQ(firstC.out, againC.out);
    EXPECT_EQ(firstA.out, afterReset.out);
    // The background level is written back into the record, so it too must not depend on earlier
    // pages.
    EXPECT_EQ(firstA.ni.InImage.BackgroundColor, againA.ni.InImage.BackgroundColor);
}

TEST(Orvel, PaddedRowsGiveTheTightResult)
{
    // Both layouts hold the same 250 pixels per row; the padded one adds 13 bytes, so reading
    // spare bytes as pixels would put black at the right edge.
    const TextPage page = RenderTextPage(250, 200, 5);
    std::vector<uint8_t> padded(size_t(263) * 200, 0);  // spare bytes are black
    for (int y = 0; y < 200; ++y)
        std::copy_n(page.gray.begin() + y * 250, 250, padded.begin() + y * 263);
    for (uint16_t res : {200, 300, 600, 1200}) {
        const Outcome tight = binarise(page.gray, LineartRecord(250, 200, 250, res), 31 * 200);
        const Outcome wide = binarise(padded, LineartRecord(250, 200, 263, res), 31 * 200);
        EXPECT_EQ(tight.out, wide.out) << res;
        // A stride below the row's pixels is read as the least stride.
        const Outcome narrow = binarise(page.gray, LineartRecord(250, 200, 100, res), 31 * 200);
        EXPECT_EQ(tight.out, narrow.out) << res;
    }
}

TEST(Orvel, DefaultsFilledIntoTheRecord)
{
    // The expected defaults depend on the product settings, so they are reset before the record's
    // zero fields are filled in.
    ResetProductSettings();
    const TextPage page = RenderTextPage(1001, 60, 9);
    NIDATA ni = LineartRecord(1001, 60, 1001, 200);
    ni.OutImage.BW.DyThreshold = 0;
    ni.OutImage.BW.BytesPerLine = 0;
    const Outcome r = binarise(page.gray, ni, 125 * 60);
    ASSERT_EQ(r.msg, 0);
    // Zero asks for the default: sensitivity becomes 20, and the line length becomes 1001 / 8 =
    // 125 bytes, which cuts the reported width to 1000 pixels.
    EXPECT_EQ(r.ni.OutImage.BW.DyThreshold, 20);
    EXPECT_EQ(+r.ni.OutImage.BW.BytesPerLine, 125);
    EXPECT_EQ(+r.ni.OutImage.ImageWidth, 1000u);

    // Without the 1-bit output the destination stays untouched.
    ni.OutImage.OutMode = 0;
    // binarise worked on a copy, so ni still has its zero fields here. With no packed rows to fit,
    // the reported width stays at the full 1001.
    const Outcome none = binarise(page.gray, ni, 125 * 60);
    EXPECT_EQ(+none.ni.OutImage.ImageWidth, 1001u);
    EXPECT_EQ(none.out, std::vector<uint8_t>(125 * 60, 0xA5));
}

// Each case spoils one valid 64 x 64 record and expects a return code with its matching status,
// and no byte written to the destination.
TEST(Orvel, RefusedRecords)
{
    struct Case {
        const char* name;
        void (*change)(NIDATA&);
        int64_t msg, status;
    } cases[] = {
        {"four samples", [](NIDATA& n) { n.InImage.SamplePerPixel = 4; }, SS_NOTSUPPORT, ERR_BITSUNSUPPORTED},
        {"16 bits", [](NIDATA& n) { n.InImage.BitsPerPixel = 16; }, SS_NOTSUPPORT, ERR_BITSUNSUPPORTED},
        {"second generation, narrower than its window",
         [](NIDATA& n) {
             n.OutImage.BW.Mode = 10;
             n.InImage.Pixel = 7;
         },
         SS_ILLEGALDATA, ERR_ILLEGALDATA},
        {"no pixels", [](NIDATA& n) { n.InImage.Pixel = 0; }, SS_BITSUNSUPPORTED, ERR_ILLEGALDATA},
        {"no lines", [](NIDATA& n) { n.InImage.Line = 0; }, SS_BITSUNSUPPORTED, ERR_ILLEGALDATA},
        {"too large", [](NIDATA& n) { n.InImage.Pixel = n.InImage.Line = 70000; }, SS_LOWMEMORY, ERR_LOWMEMORY},
        {"too large at 1200 dpi",
         [](NIDATA& n) {
             n.InImage.XRes = 1200;
             // Pixel times Line is 12,884,901,885 here, beyond 32 bits, so a size computed in 32
             // bits would wrap to a smaller one and might be granted.
             n.InImage.Pixel = 0xFFFFFFFFu;
             n.InImage.Line = 3;
         },
         SS_LOWMEMORY, ERR_LOWMEMORY},
    };
    // Sized for the unspoiled record only. The cases that enlarge the page or its samples
    // therefore have to be refused before any row is read.
    const std::vector<uint8_t> src(64 * 64, 200);
    for (const Case& c : cases) {
        NIDATA ni = LineartRecord(64, 64, 64, 200);
        c.change(ni);
        if (c.msg == SS_LOWMEMORY)
            ni.InImage.BytesPerLine = 64;  // never read: the work images cannot be had
        int64_t status = 0;
        std::vector<uint8_t> out(8 * 64, 0xA5);
        EXPECT_EQ(DoOrvel(out.data(), src.data(), &ni, 64, &status, 0), c.msg) << c.name;
        EXPECT_EQ(status, c.status) << c.name;
        EXPECT_EQ(out, std::vector<uint8_t>(8 * 64, 0xA5)) << c.name;
    }
}

// With bit 7 of the sensitivity only the band passes paint: the bottom band from the
// row above the first cell row (3 cells down) to three cells below it, from there the
// top band. The painted rows show the cell size that the resolution picked.
TEST(Orvel, ResolutionPicksTheCellSize)
{
    // The resolutions sit on both sides of each switch: 250, 500 and 900 dpi are the first to use
    // cells of 3, 4 and 8 pixels.
    const struct {
        uint16_t res;
        int cell;
    } cases[] = {{249, 2}, {250, 3}, {499, 3}, {500, 4}, {899, 4}, {900, 8}, {2400, 8}};
    const int w = 101, h = 203;  // a multiple of no cell size
    for (const auto& c : cases) {
        // For a cell of 3, anchor is 9 and extra is 203 % 3 = 2, so rows 9 to 19 must be black and
        // all others white.
        const int anchor = 3 * c.cell, extra = h % c.cell;
        // Light enough for no gamma curve; brighter above the first cell row.
        std::vector<uint8_t> src(size_t(w) * h, 200);
        std::fill_n(src.begin(), anchor * w, 225);
        NIDATA ni = LineartRecord(w, h, w, c.res);
        ni.OutImage.BW.DyThreshold = 0x80 | 20;
        // 13 bytes hold 104 pixels, so all 101 columns are kept; the default of 101 / 8 = 12 would
        // drop the last five.
        ni.OutImage.BW.BytesPerLine = 13;
        const Outcome r = binarise(src, ni, size_t(13) * h);
        ASSERT_EQ(r.msg, 0);
        for (int y = 0; y < h; ++y) {
            const bool black = y >= anchor && y < 2 * anchor + extra;
            // A set bit is white and the leftmost pixel is the top bit of its byte. Counting the
            // whole row catches a band that stops short of either side.
            int whites = 0;
            for (int x = 0; x < w; ++x)
                whites += r.out[size_t(y) * 13 + x / 8] >> (7 - x % 8) & 1;
            EXPECT_EQ(whites, black ? 0 : w) << c.res << " dpi, row " << y;
        }
    }
}

// Odd and tiny shapes reach the padding, band and border paths; ASan checks the reads.
TEST(Orvel, OddAndTinyPagesStayInside)
{
    const int shapes[][2] = {{1, 1},   {2, 3},   {5, 13},  {6, 14},  {7, 15},  {8, 20},  {9, 21},
                             {11, 27}, {12, 28}, {23, 55}, {24, 56}, {25, 57}, {35, 39}, {39, 41},
                             {41, 35}, {3, 200}, {200, 3}, {101, 47}};
    for (uint16_t res : {200, 300, 600, 1200}) {
        for (const auto& s : shapes) {
            const int w = s[0], h = s[1];
            const TextPage page = RenderTextPage(w, h, uint32_t(w * h), 200, 90);
            // Rounded up, because a page narrower than 8 pixels would otherwise get rows of zero
            // bytes.
            const int outBytes = (w + 7) / 8;
            // The record's background level is also an input, so both ends of its range are tried.
            for (uint8_t hint : {0, 255}) {
                NIDATA ni = LineartRecord(w, h, w, res);
                ni.OutImage.BW.BytesPerLine = uint16_t(outBytes);
                ni.InImage.BackgroundColor = hint;
                // The output vector has exactly the bytes the page needs, so a write past the last
                // row leaves the allocation and ASan reports it.
                const Outcome r = binarise(page.gray, ni, size_t(outBytes) * h);
                EXPECT_EQ(r.msg, 0) << w << "x" << h << " at " << res;
                EXPECT_EQ(+r.ni.OutImage.ImageHeight, uint32_t(h));
            }
        }
    }
}

// A light page on a dark backing: the backing must not pull the paper level down, so
// plain paper stays white.
TEST(Orvel, DarkBackingAroundLightPaper)
{
    // Backing of 20 surrounds paper of 220 to 224, with a bar of 40 printed on it. The bar is
    // lighter than the backing, yet it has to come out black while the paper around it stays
    // white.
    const int w = 600, h = 500;
    std::vector<uint8_t> src(size_t(w) * h, 20);
    for (int y = 60; y < 440; ++y)
        for (int x = 80; x < 520; ++x)
            src[size_t(y) * w + x] = uint8_t(220 + (x + y) % 5);
    for (int y = 200; y < 210; ++y)
        for (int x = 150; x < 450; ++x)
            src[size_t(y) * w + x] = 40;
    NIDATA ni = LineartRecord(w, h, w, 200);
    const Outcome r = binarise(src, ni, 75 * h);
    ASSERT_EQ(r.msg, 0);
    // The reported background follows the dark backing, not the paper, so the white checks below
    // hold even with a low level in the record.
    EXPECT_GT(r.ni.InImage.BackgroundColor, 0);
    EXPECT_LT(r.ni.InImage.BackgroundColor, 128);
    auto white = [&](int x, int y) { return r.out[size_t(y) * 75 + x / 8] >> (7 - x % 8) & 1; };
    EXPECT_TRUE(white(300, 120));
    EXPECT_TRUE(white(300, 400));
    EXPECT_FALSE(white(300, 205));
}

// ImageMagick's local adaptive threshold on the same page, for comparison only.
TEST(Orvel, BesideImageMagickLocalAdaptiveThreshold)
{
    const TextPage page = RenderTextPage(1000, 700, 11);
    const std::string dir = ::testing::TempDir();
    const std::string in = dir + "orvel_page.pgm", out = dir + "orvel_lat.pgm";
    {
        std::ofstream f(in, std::ios::binary);
        f << "P5\n1000 700\n255\n";
        f.write(reinterpret_cast<const char*>(page.gray.data()), std::streamsize(page.gray.size()));
    }
    // -depth 8 keeps the reply at one byte per pixel, which the read into peer below assumes.
    const std::string cmd = std::string(PELVOX_PROGRAM_CONVERT) + " " + in + " -lat 25x25-5% -depth 8 " + out;
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    std::ifstream f(out, std::ios::binary);
    std::string magic;
    int pw, ph, maxv;
    f >> magic >> pw >> ph >> maxv;
    // Skips the single whitespace byte that ends the PGM header; formatted reads leave it in the
    // stream, and it would shift every pixel by one.
    f.get();
    std::vector<uint8_t> peer(size_t(pw) * ph);
    f.read(reinterpret_cast<char*>(peer.data()), std::streamsize(peer.size()));
    ASSERT_EQ(pw, 1000);
    size_t agree = 0;
    // truth is nonzero for ink while a high peer value is white, so the two agree when they
    // differ.
    for (size_t i = 0; i < peer.size(); ++i)
        agree += (peer[i] > 127) != bool(page.truth[i]);
    const double peerShare = double(agree) / double(peer.size());

    const Outcome r = binarise(page.gray, LineartRecord(1000, 700, 1000, 200), 125 * 700);
    const double ours = AgreementWithTruth(page, r.out.data(), 125, 1000);
    // Only the engine's share is held to a limit; the ImageMagick figure is printed, though a
    // failing convert command still fails the test.
    std::printf("pixels agreeing with the truth: engine %.4f, ImageMagick -lat %.4f\n", ours, peerShare);
    EXPECT_GT(ours, 0.99);
}

}  // namespace
