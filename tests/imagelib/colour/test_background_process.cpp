// The background module: bgpBackgroundProcess's checks in order, too-small pages, the
// position tables, the work-image mean and the fixed and dynamic thresholds.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "imagelib/colour/bgp_steps.h"
#include "imagelib/services/allocator.h"
#include "imagelib/services/result_codes.h"

namespace {

// The defaults are a 300 x 300 page of 8 bits at 200 dpi. A test changes only the fields it is
// about, so a different result can be put down to those fields.
struct Call {
    // bpl does not follow w. A case that widens the page has to set both, or the short-row check
    // could answer in place of the one under test.
    int64_t bpp = 8, seq = 0, w = 300, h = 300, bpl = 300, xres = 200, yres = 200, mode = 0, removeAll = 0, pad = 0,
            noHatch = 0, perf = 1;
    int64_t region = 100;
    uint8_t fg = 10, bg = 10;
    bool noSrc = false;
};

// With no buffer given to Process, out is memory the call allocated, and after a success the test
// has to release it with FreeMemory.
struct Outcome {
    int64_t msg, status;
    uint8_t* out;
};

// A null given leaves the output to be allocated by the call, while a non-null one is used as the
// output buffer. The arguments without a field in Call, 80 and the three 255s, are the same for
// every test that goes through here.
Outcome Process(const Call& c, const std::vector<uint8_t>& page, uint8_t* given = nullptr, int64_t* status = nullptr)
{
    // No test expects 77, so a status the call never wrote shows up as a mismatch.
    int64_t st = 77;
    uint8_t* out = given;
    const int64_t msg = bgpBackgroundProcess(c.noSrc ? nullptr : page.data(), &out, c.bpp, c.seq, c.w, c.h, c.bpl,
                                             c.xres, c.yres, c.mode, c.removeAll, c.pad, c.noHatch, c.perf, 80,
                                             c.region, c.fg, c.bg, 255, 255, 255, status ? status : &st);
    return {msg, status ? *status : st, out};
}

TEST(BgpBackgroundProcess, ChecksInOrder)
{
    // 640000 bytes are more than the default page needs but far fewer than the 70000 x 300 of the
    // "too wide" case, so that size must be refused before a pixel is read.
    const std::vector<uint8_t> page(400 * 400 * 4, 200);
    // Cases that break two rules pin the order, because the codes tell which check spoke first.
    // Sensitivity 21 together with sequence 6 must give -4003 and -1007, whereas sequence 6 alone
    // gives -4002 and -1006.
    const struct {
        const char* what;
        void (*change)(Call&);
        int64_t msg, status;
    } cases[] = {
        {"no source", [](Call& c) { c.noSrc = true, c.bpp = 16; }, -4003, -1013},
        {"16 bits before the size", [](Call& c) { c.bpp = 16, c.w = 0; }, -4002, -1006},
        {"no width", [](Call& c) { c.w = 0; }, -4003, -1007},
        {"too wide", [](Call& c) { c.w = 70000, c.bpl = 70000; }, -4003, -1007},
        {"short rows", [](Call& c) { c.bpl = 299; }, -4003, -1007},
        {"small region with mode 1", [](Call& c) { c.region = 40, c.mode = 1; }, -4003, -1007},
        {"small region with mode 0 refused by the engine", [](Call& c) { c.region = 40; }, -4003, -1007},
        {"remove-all 3", [](Call& c) { c.removeAll = 3, c.mode = 1; }, -4003, -1007},
        {"background sensitivity 21 before the sequence", [](Call& c) { c.bg = 21, c.seq = 6; }, -4003, -1007},
        {"foreground sensitivity 21", [](Call& c) { c.fg = 21; }, -4003, -1007},
        {"sequence 6", [](Call& c) { c.seq = 6; }, -4002, -1006},
        {"mode 2", [](Call& c) { c.mode = 2; }, -4003, -1007},
        {"performance mode 3", [](Call& c) { c.perf = 3; }, -4003, -1007},
        {"40 dpi", [](Call& c) { c.xres = 40; }, -4002, -1014},
        {"unequal resolutions for the dynamic threshold of the page itself",
         [](Call& c) { c.perf = 0, c.noHatch = 1, c.yres = 150; }, -4002, -1014},
    };
    for (const auto& k : cases) {
        // A fresh Call for each case keeps one case's change out of the next.
        Call c;
        k.change(c);
        const Outcome o = Process(c, page);
        EXPECT_EQ(o.msg, k.msg) << k.what;
        EXPECT_EQ(o.status, k.status) << k.what;
        EXPECT_EQ(o.out, nullptr) << k.what;  // an output this call allocated went back
    }
    // Process always passes a status address, so a null one needs a direct call. The other
    // arguments equal Call's defaults, which leaves the null status as the reason for -4003.
    uint8_t* out = nullptr;
    EXPECT_EQ(bgpBackgroundProcess(page.data(), &out, 8, 0, 300, 300, 300, 200, 200, 0, 0, 0, 0, 1, 80, 100, 10, 10,
                                   255, 255, 255, nullptr),
              -4003);
}

TEST(BgpBackgroundProcess, TooSmallPageIsCopied)
{
    // 150 x 2000 at 200 dpi: narrower than an inch. Rows of 160 bytes.
    Call c;
    c.w = 150, c.h = 2000, c.bpl = 160;
    std::vector<uint8_t> page(160 * 2000);
    // Neighbouring pixels differ by 7 and neighbouring rows by 160 * 7 mod 256 = 96, so a copy
    // shifted by a pixel or a row cannot pass.
    for (size_t i = 0; i < page.size(); ++i) page[i] = uint8_t(i * 7);
    const Outcome o = Process(c, page);
    ASSERT_EQ(o.msg, 0);
    // The message is 0 although nothing was processed; only the status -1024 tells a plain copy
    // from a processed page.
    EXPECT_EQ(o.status, -1024);
    ASSERT_NE(o.out, nullptr);
    // Only the 150 image bytes of each row are compared. The output keeps the source's row length
    // of 160, and its last 10 bytes are left open.
    for (int y = 0; y < 2000; ++y)
        ASSERT_TRUE(std::equal(page.begin() + y * 160, page.begin() + y * 160 + 150, o.out + y * 160)) << y;
    FreeMemory(o.out);

    auto inPlace = page;
    int64_t status = 0;
    // Source and output are the same buffer here. The pointer must come back unchanged, and the
    // whole buffer, row padding included, must keep its bytes.
    uint8_t* out = inPlace.data();
    ASSERT_EQ(bgpBackgroundProcess(inPlace.data(), &out, 8, 0, 150, 2000, 160, 0, 0, 0, 0, 0, 0, 1, 80, 100, 10, 10,
                                   0, 0, 0, &status),
              0);  // resolution 0 reads as 200
    EXPECT_EQ(status, -1024);
    EXPECT_EQ(out, inPlace.data());
    EXPECT_EQ(inPlace, page);
}

TEST(BgpSteps, PositionTablesAndChannelPositions)
{
    // Ten positions with a margin of 8 on each side. t points at position 0, so t[-8] to t[17] are
    // valid indices.
    std::vector<int32_t> table(10 + 16);
    int32_t* t = table.data() + 8;
    ASSERT_EQ(bgpGetPosition(t, 300, 300, 10, 10, 8, 12), 1);
    for (int i = -8; i < 18; ++i) EXPECT_EQ(t[i], std::clamp(i, 0, 9)) << i;
    // From 300 to 150 dpi each output position advances two input positions, so t[9] is 18, still
    // inside the 20 available.
    ASSERT_EQ(bgpGetPosition(t, 150, 300, 10, 20, 8, 12), 1);
    for (int i = 0; i < 10; ++i) EXPECT_EQ(t[i], 2 * i);
    EXPECT_EQ(t[-8], 0);
    // A table longer than its input stops at the last position.
    ASSERT_EQ(bgpGetPosition(t, 300, 300, 10, 4, 8, 12), 1);
    EXPECT_EQ(t[9], 3);
    EXPECT_EQ(bgpGetPosition(t, 0, 300, 10, 10, 8, 12), -2);

    // Four entries are needed even for three channels, since the call writes the fourth as 3.
    int32_t pos[4] = {};
    ASSERT_EQ(bgpGetRGBChannelSequence(3, 4, pos), 1);
    EXPECT_EQ(std::vector<int32_t>(pos, pos + 4), (std::vector<int32_t>{2, 1, 0, 3}));
    EXPECT_EQ(bgpGetRGBChannelSequence(2, 0, pos), -2);
    EXPECT_EQ(bgpGetRGBChannelSequence(3, -1, pos), -2);

    const uint8_t rgb[3] = {200, 40, 10};
    uint8_t lcc[3], back[3];
    bgpRGBToLCC_8u(rgb, lcc);
    // The first value is the mean, 250 / 3 = 83. The second is half of R - B, 95 + 128 = 223, and
    // the third a quarter of 2G - (R + B), where -130 >> 2 is -33 and gives 95.
    EXPECT_EQ(lcc[0], 83);
    EXPECT_EQ(lcc[1], (190 >> 1) + 128);
    EXPECT_EQ(lcc[2], ((80 - 210) >> 2) + 128);
    bgpLCCToRGB_8u(lcc, back);
    // The division and the shifts drop low bits, so the way back is only close to the original.
    EXPECT_NEAR(back[0], 200, 3);
}

TEST(BgpSteps, WorkImageMeanAndThresholds)
{
    // 600 to 150 dpi: samples 2 pixels apart, the edge repeated at the corner.
    std::vector<uint8_t> src(8 * 8);
    // Each value encodes its place, 10 per column and 1 per row, so a mean shows which samples
    // went into it.
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) src[y * 8 + x] = uint8_t(10 * x + y);
    uint8_t dst[4] = {};
    ASSERT_EQ(bgpScaleRGB({src.data(), 1, 0, 8, 8, 8, 600, 600}, dst, 8, 1, 0, 2, 2, 2, 150, false), 1);
    // Around (0, 0) the offsets -2, 0 and 2 read columns and rows 0, 0 and 2. The columns add 3 *
    // 20 and the rows 3 * 2, and 66 / 9 gives 7.
    EXPECT_EQ(dst[0], (3 * 20 + 3 * 2) / 9);
    EXPECT_EQ(dst[3], 44);
    // The plain mode takes the single sample at (4, 4). On this even ramp it equals the mean of
    // rows and columns 2, 4 and 6, so both modes give 44.
    ASSERT_EQ(bgpScaleRGB({src.data(), 1, 0, 8, 8, 8, 600, 600}, dst, 8, 1, 0, 2, 2, 2, 150, true), 1);
    EXPECT_EQ(dst[3], 44);

    // Two RGB pixels against threshold 100. All channels at exactly 100 make the first background,
    // 255; a single 99 makes the second foreground, 0.
    const uint8_t px[6] = {100, 100, 100, 99, 100, 100};
    uint8_t mask[2] = {};
    ASSERT_EQ(bgpThreshold({px, 3, 1, 2, 1, 6, 100, 100}, 8, {mask, 2, 1, 2, 100}, 255, 0, 100), 1);
    EXPECT_EQ(mask[0], 255);
    EXPECT_EQ(mask[1], 0);

    std::vector<uint8_t> gray(64 * 64, 250);
    std::vector<uint8_t> m(64 * 64);
    EXPECT_EQ(bgpExtractForegroundDT({gray.data(), 1, 0, 64, 64, 64, 300, 200}, 8, {m.data(), 64, 64, 64, 300}, 255,
                                     0, 20, 127),
              -4);
    EXPECT_EQ(bgpExtractForegroundDT({gray.data(), 1, 0, 62, 64, 64, 300, 300}, 8, {m.data(), 62, 64, 64, 300}, 255,
                                     0, 20, 127),
              -4);
    // A page of paper is background throughout, also for a width that is no multiple of 8.
    ASSERT_EQ(bgpExtractForegroundDT({gray.data(), 1, 0, 60, 60, 60, 300, 300}, 8, {m.data(), 60, 60, 64, 300}, 255,
                                     0, 20, 127),
              1);
    // The mask's rows are 64 bytes for 60 pixels, so the index steps by 64 and the last four bytes
    // of a row are not checked.
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 60; ++x) ASSERT_EQ(m[y * 64 + x], 255) << x << "," << y;
}

// The work image equals the nine-sample mean (or the nearest sample) read pixel by pixel
// with the page's edge repeated, for every layout and spacing.
TEST(BgpScaleRGB, EqualsTheDirectMean)
{
    const struct {
        int32_t channels, sequence, xRes, dstRes, dstChannels;
    } cases[] = {
        {3, 1, 300, 150, 3}, {4, 2, 600, 150, 3}, {4, 5, 200, 150, 3}, {1, 0, 300, 150, 1},
        {3, 3, 300, 300, 3}, {3, 1, 1200, 100, 1},
    };
    for (const auto& c : cases) {
        // Odd sizes and 5 bytes of row padding expose code that rounds a size or takes the row
        // length for width times channels.
        const int32_t w = 61, h = 47, bpl = w * c.channels + 5;
        std::vector<uint8_t> page(size_t(bpl) * h);
        uint32_t v = 9;
        // A fixed seed and wrapping unsigned arithmetic give the same noise on every run. The top
        // byte is used because the low bits of such a generator repeat quickly.
        for (uint8_t& b : page) b = uint8_t((v = v * 1103515245u + 12345u) >> 24);
        const BgpImage src{page.data(), c.channels, c.sequence, w, h, bpl, c.xRes, c.xRes};
        const int32_t dw = w * c.dstRes / c.xRes, dh = h * c.dstRes / c.xRes, dbpl = dw * c.dstChannels + 3;
        int32_t pos[4] = {0, 1, 2, 0};
        bgpGetRGBChannelSequence(c.channels, c.sequence, pos);
        std::vector<int32_t> cols(size_t(dw) + 16), rows(size_t(dh) + 16);
        ASSERT_EQ(bgpGetPosition(cols.data() + 8, c.dstRes, c.xRes, dw, w, 8, 12), 1);
        ASSERT_EQ(bgpGetPosition(rows.data() + 8, c.dstRes, c.xRes, dh, h, 8, 12), 1);
        // 600 to 150 dpi gives spacing 2 and 1200 to 100 gives 6. 200 to 150 gives 0 and is raised
        // to 1, without which the sampling loops below would never advance.
        const int32_t s = std::clamp((c.xRes / c.dstRes) / 2, 1, 8);
        // The clamp applies to each sample, so edge pixels count several times near the border.
        // One output channel reads the pixel's first byte, even from a three-channel page.
        const auto at = [&](int32_t x, int32_t y, int32_t k) {
            x = std::clamp(x, 0, w - 1), y = std::clamp(y, 0, h - 1);
            return int(page[size_t(y) * bpl + size_t(x) * c.channels + size_t(c.dstChannels == 1 ? 0 : pos[k])]);
        };
        for (bool plain : {false, true}) {
            std::vector<uint8_t> out(size_t(dbpl) * dh, 0);
            ASSERT_EQ(bgpScaleRGB(src, out.data(), 8, c.dstChannels, c.dstChannels == 1 ? 0 : 1, dw, dh, dbpl,
                                  c.dstRes, plain),
                      1);
            for (int32_t y = 0; y < dh; ++y)
                for (int32_t x = 0; x < dw; ++x)
                    for (int32_t k = 0; k < c.dstChannels; ++k) {
                        // The tables start with 8 margin entries, so output position 0 is at index
                        // 8.
                        const int32_t cx = cols[size_t(x) + 8], cy = rows[size_t(y) + 8];
                        int want = at(cx, cy, k);
                        if (!plain) {
                            int sum = 0;
                            for (int dy = -s; dy <= s; dy += s)
                                for (int dx = -s; dx <= s; dx += s) sum += at(cx + dx, cy + dy, k);
                            // The sum is divided once and truncated, so rounding the mean or
                            // averaging in two passes could differ by one.
                            want = sum / 9;
                        }
                        ASSERT_EQ(out[size_t(y) * dbpl + size_t(x) * c.dstChannels + size_t(k)], want)
                            << c.channels << "/" << c.sequence << " " << c.xRes << " plain " << plain << " at " << x
                            << "," << y;
                    }
        }
    }
}

}  // namespace
