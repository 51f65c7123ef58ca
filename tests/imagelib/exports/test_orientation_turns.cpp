// AutoOrientation's turned page against the page turned pixel by pixel here: 1, 8 and 24
// bits, every width and height from 1 to 17 and an A4 page at 300 dpi, every quarter
// turn, into a new block, a block of the library and in place. The detection is a hook
// that answers the turn asked, so the turn alone is under test; an angle that is none of
// the four quarter turns is refused.
#include <gtest/gtest.h>

#include <cstring>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "imagelib/services/allocator.h"
#include "imagelib/services/library_state.h"
#include "imagelib/services/result_codes.h"
#include "veltro/nidata.h"
#include "veltro/page_analysis_exports.h"

namespace {

using Bytes = std::vector<uint8_t>;

int64_t gAngle = 0;

long TurnBy(const void*, int64_t* angle, long, long, long, long, long, long*, long*, long, long, long, long, long,
            long)
{
    *angle = gAngle;
    return 0;
}

long Companion() { return 0; }

// The hook answers the turn the test asks for as long as the fixture lives.
class OrientationTurns : public ::testing::Test {
protected:
    void SetUp() override { InstallOrientationHooks(TurnBy, Companion); }
    void TearDown() override { InstallOrientationHooks(nullptr, nullptr); }
};

struct Page {
    uint8_t bits;
    uint32_t width, lines;
    Bytes rows;  // tight
};

uint64_t RowBytes(uint8_t bits, uint32_t width) { return (uint64_t(width) * bits + 7) / 8; }

bool BitAt(const uint8_t* row, uint64_t x) { return row[x / 8] & (0x80 >> x % 8); }

// A pattern no quarter turn maps onto itself. The spare bits of each 1-bit row's last
// byte are set: they are no pixels, and a turn must not take them for any.
Page Make(uint8_t bits, uint32_t width, uint32_t lines)
{
    Page p{bits, width, lines, Bytes(RowBytes(bits, width) * lines, 0)};
    const uint64_t stride = RowBytes(bits, width);
    for (uint32_t y = 0; y < lines; ++y) {
        uint8_t* row = p.rows.data() + y * stride;
        if (bits != 1) {
            for (uint64_t b = 0; b < stride; ++b) row[b] = uint8_t(y * 7 + b * 13 + (b * y) % 5);
            continue;
        }
        for (uint32_t x = 0; x < width; ++x)
            if ((x * 3 + y * 5 + x * y) % 7 < 3) row[x / 8] |= uint8_t(0x80 >> x % 8);
        if (width % 8) row[stride - 1] |= uint8_t(0xFF >> width % 8);
    }
    return p;
}

// The page turned counter-clockwise by angle / 11520 quarters, pixel for pixel, in tight
// rows whose spare bits are white.
Page TurnedByHand(const Page& p, int64_t angle)
{
    const int quarters = int(angle / 11520);
    const bool swapped = quarters % 2 == 1;
    Page t{p.bits, swapped ? p.lines : p.width, swapped ? p.width : p.lines, {}};
    const uint64_t from = RowBytes(p.bits, p.width), to = RowBytes(t.bits, t.width), bytes = p.bits / 8;
    t.rows.assign(to * t.lines, 0);
    if (p.bits == 1 && t.width % 8)
        for (uint64_t y = 0; y < t.lines; ++y) t.rows[y * to + to - 1] = uint8_t(0xFF >> t.width % 8);
    for (uint64_t y = 0; y < p.lines; ++y)
        for (uint64_t x = 0; x < p.width; ++x) {
            uint64_t column = x, row = y;
            if (quarters == 1) column = y, row = p.width - 1 - x;
            if (quarters == 2) column = p.width - 1 - x, row = p.lines - 1 - y;
            if (quarters == 3) column = p.lines - 1 - y, row = x;
            const uint8_t* src = p.rows.data() + y * from;
            uint8_t* dst = t.rows.data() + row * to;
            if (p.bits == 1) {
                if (BitAt(src, x)) dst[column / 8] |= uint8_t(0x80 >> column % 8);
            } else {
                for (uint64_t b = 0; b < bytes; ++b) dst[column * bytes + b] = src[x * bytes + b];
            }
        }
    return t;
}

NIDATA Record(const Page& p)
{
    NIDATA ni{};
    NIInImage& in = ni.InImage;
    in.ScanMode = p.bits == 1 ? kModeBW : p.bits == 8 ? kModeGray : kModeRGB;
    in.BitsPerPixel = p.bits;
    in.SamplePerPixel = p.bits == 24 ? 3 : 1;
    in.Pixel = p.width;
    in.Line = p.lines;
    in.BytesPerLine = uint32_t(RowBytes(p.bits, p.width));
    in.XRes = in.YRes = 300;
    return ni;
}

enum class Into { kNewBlock, kLibraryBlock, kInPlace };
const char* const kIntoNames[] = {"into a new block", "into a block of the library", "in place"};

// One turn of the page into one kind of block, against the turn by hand.
void ExpectTurned(const Page& p, int64_t angle, const Page& want, Into into)
{
    const std::string what = std::to_string(p.bits) + "-bit " + std::to_string(p.width) + " x " +
                             std::to_string(p.lines) + " turned " + std::to_string(angle) + " " +
                             kIntoNames[int(into)];
    Bytes page = p.rows;
    NIDATA ni = Record(p);
    void* out = into == Into::kInPlace ? page.data() : into == Into::kLibraryBlock ? AllocateMemory(nullptr, 16, 0)
                                                                                   : nullptr;
    void* const given = out;
    gAngle = angle;
    int64_t status = 0;
    const int64_t msg = AutoOrientation(page.data(), &out, &ni, nullptr, &status);
    if (into == Into::kInPlace && want.rows.size() > page.size()) {
        // A 1-bit quarter turn whose rows take more bytes than the page's.
        EXPECT_EQ(msg, SS_ILLEGALDATA) << what;
        EXPECT_EQ(status, ERR_ILLEGALDATA) << what;
        EXPECT_EQ(out, given) << what;
        EXPECT_EQ(page, p.rows) << what << ": a refusal wrote the page";
        return;
    }
    ASSERT_EQ(msg, SS_SUCCESS) << what << ", status " << status;
    EXPECT_EQ(+ni.OutImage.ImageWidth, want.width) << what;
    EXPECT_EQ(+ni.OutImage.ImageHeight, want.lines) << what;
    if (p.bits == 1) {
        EXPECT_EQ(uint64_t(ni.OutImage.BW.BytesPerLine), RowBytes(1, want.width)) << what;
    }
    ASSERT_NE(out, nullptr) << what;
    const auto* turned = static_cast<const uint8_t*>(out);
    EXPECT_TRUE(std::memcmp(turned, want.rows.data(), want.rows.size()) == 0) << what << ": not the page turned";
    if (into == Into::kInPlace) {
        EXPECT_EQ(out, page.data()) << what;
        EXPECT_TRUE(std::equal(page.begin() + want.rows.size(), page.end(), p.rows.begin() + want.rows.size()))
            << what << ": bytes past the turned rows changed";
        return;
    }
    EXPECT_NE(out, given) << what;
    EXPECT_EQ(page, p.rows) << what << ": the page was written";
    FreeMemory(out);
}

struct Sizes {
    const char* name;
    uint8_t bits;
    std::vector<std::pair<uint32_t, uint32_t>> sizes;
};

void PrintTo(const Sizes& t, std::ostream* os) { *os << t.name; }

std::vector<std::pair<uint32_t, uint32_t>> SmallSizes()
{
    std::vector<std::pair<uint32_t, uint32_t>> all;
    for (uint32_t w = 1; w <= 17; ++w)
        for (uint32_t h = 1; h <= 17; ++h) all.push_back({w, h});
    return all;
}

const std::vector<std::pair<uint32_t, uint32_t>> kA4{{2480, 3508}};

const Sizes kTable[] = {
    {"OneBitSmall", 1, SmallSizes()}, {"GraySmall", 8, SmallSizes()}, {"ColourSmall", 24, SmallSizes()},
    {"OneBitA4", 1, kA4},             {"GrayA4", 8, kA4},             {"ColourA4", 24, kA4},
};

class OrientationTurnTable : public OrientationTurns, public ::testing::WithParamInterface<Sizes> {};

TEST_P(OrientationTurnTable, EachTurnIsThePageTurnedPixelForPixel)
{
    const Sizes& t = GetParam();
    for (const auto& [width, lines] : t.sizes) {
        const Page p = Make(t.bits, width, lines);
        for (int64_t angle : {int64_t(0), int64_t(11520), int64_t(23040), int64_t(34560)}) {
            const Page want = TurnedByHand(p, angle);
            for (Into into : {Into::kNewBlock, Into::kLibraryBlock, Into::kInPlace}) ExpectTurned(p, angle, want, into);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Depths, OrientationTurnTable, ::testing::ValuesIn(kTable),
                         [](const ::testing::TestParamInfo<Sizes>& info) { return std::string(info.param.name); });

// An angle the detection gives that is none of the four quarter turns is no orientation:
// refused, with the page, *pDes and the record's sizes as they were, measured or turned.
TEST_F(OrientationTurns, AnAngleThatIsNoQuarterTurnIsRefused)
{
    const Page p = Make(8, 13, 11);
    for (int64_t angle : {int64_t(1), int64_t(11519), int64_t(-11520), int64_t(46080), int64_t(INT64_MAX)})
        for (uint8_t rotate : {uint8_t(0), uint8_t(6)})
            for (Into into : {Into::kNewBlock, Into::kLibraryBlock, Into::kInPlace}) {
                const std::string what = "angle " + std::to_string(angle) + ", Rotate " + std::to_string(rotate) +
                                         " " + kIntoNames[int(into)];
                Bytes page = p.rows;
                NIDATA ni = Record(p);
                ni.OutImage.Rotate = rotate;
                void* out = into == Into::kInPlace       ? page.data()
                            : into == Into::kLibraryBlock ? AllocateMemory(nullptr, 16, 0)
                                                          : nullptr;
                void* const given = out;
                gAngle = angle;
                int64_t status = 0;
                EXPECT_EQ(AutoOrientation(page.data(), &out, &ni, nullptr, &status), SS_ILLEGALDATA) << what;
                EXPECT_EQ(status, ERR_ORIENTATIONFAIL) << what;
                EXPECT_EQ(out, given) << what;
                EXPECT_EQ(page, p.rows) << what;
                EXPECT_EQ(+ni.OutImage.ImageWidth, 0u) << what;
                if (into == Into::kLibraryBlock) FreeMemory(given);
            }
}

}  // namespace
