// A page's frame header against its scan data: restart markers of every interval and
// bytes after the end marker change no line; a page its scan cannot hold is refused
// before its raster is asked for, whatever follows the end marker or fills comment and
// application segments; a page its scan can hold is taken, to the last MCU.
#include "imagelib/jpeg/jpg_interface.h"
#include "tests/imagelib/jpeg/jpeg_test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <malloc.h>
#include <map>

using namespace jpegtest;

namespace {

// The library's allocator, the raster's, with every request counted and those above a
// bound refused: a claim that slips through asks for its gigabytes here and gets none.
constexpr uint64_t kRefusedAbove = 64ull << 20;
uint64_t gLargest = 0;

void* TallyAlloc(size_t n)
{
    gLargest = std::max<uint64_t>(gLargest, n);
    return n > kRefusedAbove ? nullptr : std::malloc(n);
}
void* TallyRealloc(void* block, size_t n)
{
    gLargest = std::max<uint64_t>(gLargest, n);
    return n > kRefusedAbove ? nullptr : std::realloc(block, n);
}
size_t TallyUsable(void* block)
{
    return malloc_usable_size(block);
}

struct ClaimDecode {
    int64_t msg = 0, status = 0;
    Bytes raster;
    bool handedOut = false;  // a failed call that still handed out a raster
    uint8_t id = 0;          // the job byte after a failed call
};

// Decodes a stream (an exact-size copy) whole, or in strips of `strip` lines from the top
// down to the first failure; the raster of all lines decoded.
ClaimDecode decodeClaimed(const Bytes& s, int64_t strip = 0)
{
    std::unique_ptr<uint8_t[]> exact(new uint8_t[s.size()]);
    std::copy(s.begin(), s.end(), exact.get());
    ClaimDecode d;
    int64_t bits = 0, w = 0, h = 1, bpl = 0, xr, yr;
    for (int64_t y = 0; y < h && d.msg == 0 && d.status == 0; y += strip ? strip : h) {
        uint8_t* raster = nullptr;
        d.msg = jpgDecoder(&d.id, exact.get(), &raster, s.size(), y, strip, 1, &bits, &w, &h, &bpl, &xr, &yr, &d.status);
        LibraryBuffer owner(raster);
        if (d.msg != 0) {
            d.handedOut = raster != nullptr;
            break;
        }
        const int64_t lines = strip ? std::min(strip, h - y) : h;
        d.raster.insert(d.raster.end(), raster, raster + size_t(lines * bpl));
    }
    if (d.msg == 0) jpgReset(&d.id, 0);
    return d;
}

// What may stand around a stream's scan and must not count as its data: bytes after
// the end marker, or comment or application segments before the scan.
struct ScanFiller {
    const char* name;
    Bytes (*add)(const Bytes& s, uint64_t bytes);
};

const ScanFiller kFillers[] = {
    {"nothing", [](const Bytes& s, uint64_t) { return s; }},
    {"zeros after the end marker", [](const Bytes& s, uint64_t n) { return withTail(s, n, 0x00); }},
    {"FF bytes after the end marker", [](const Bytes& s, uint64_t n) { return withTail(s, n, 0xFF); }},
    {"comment segments", [](const Bytes& s, uint64_t n) { return withSegments(s, 0xFE, n); }},
    {"APP15 segments", [](const Bytes& s, uint64_t n) { return withSegments(s, 0xEF, n); }},
};

// A stream of cjpeg, with the MCU its sampling gives.
struct RestartSource {
    std::string options;
    int channels;
    uint32_t mcuWidth, mcuHeight;
};

// Restart intervals of every length, from one MCU to more than the page holds, on pages
// of 15 gray MCUs (5 a row) and of 9 and 18 colour MCUs (3 a row), and whole MCU rows.
std::vector<RestartSource> restartSources()
{
    std::vector<RestartSource> sources;
    for (int n = 1; n <= 16; ++n) sources.push_back({"-grayscale -restart " + std::to_string(n) + "B", 1, 8, 8});
    for (int n = 1; n <= 10; ++n) {
        sources.push_back({"-sample 2x2 -restart " + std::to_string(n) + "B", 3, 16, 16});
        sources.push_back({"-sample 2x1 -restart " + std::to_string(n) + "B", 3, 16, 8});
    }
    for (int rows = 1; rows <= 3; ++rows) {
        sources.push_back({"-grayscale -restart " + std::to_string(rows), 1, 8, 8});
        sources.push_back({"-sample 2x2 -restart " + std::to_string(rows), 3, 16, 16});
    }
    return sources;
}

// Made once for both tables: each cjpeg run forks the test.
const Bytes& sourceStream(const RestartSource& src)
{
    static std::map<std::string, Bytes> made;
    Bytes& s = made[src.options];
    // 40 x 24 gray: 5 x 3 MCUs; 48 x 48 colour: 3 x 3 MCUs of 2x2, 3 x 6 of 2x1.
    if (s.empty()) s = cjpeg(src.channels == 1 ? makePicture(40, 24, 1, 5) : makePicture(48, 48, 3, 5),
                             src.options + " -quality 90");
    return s;
}

const Bytes& withoutRestarts(const RestartSource& src)
{
    RestartSource plain = src;
    plain.options = plain.options.substr(0, plain.options.find(" -restart"));
    return sourceStream(plain);
}

class ScanClaims : public ::testing::Test {
protected:
    void SetUp() override
    {
        gLargest = 0;
        ASSERT_EQ(SetAllocFunctions(TallyAlloc, std::free, TallyRealloc, TallyUsable), 1);
    }
    void TearDown() override { SetAllocFunctions(nullptr, nullptr, nullptr, nullptr); }

    // Refused as a page its scan cannot hold, nothing handed out or kept, no raster asked.
    static void expectRefused(const Bytes& s, const std::string& what)
    {
        for (int64_t strip : {int64_t(0), int64_t(16)}) {
            gLargest = 0;
            const ClaimDecode d = decodeClaimed(s, strip);
            const std::string where = what + (strip ? ", first strip" : ", whole");
            EXPECT_TRUE(d.msg == -4005 && d.status == -1007) << where << " answered " << d.msg << " / " << d.status;
            EXPECT_FALSE(d.handedOut) << where;
            EXPECT_EQ(d.id, 0) << where;
            EXPECT_LT(gLargest, uint64_t(1) << 20) << where << ": a raster was asked for";
        }
    }
};

// The same page with restart markers of every interval decodes to the lines it has
// without them, whole and in strips; bytes after the end marker (zeros, FF, the stream
// once more) and large comment and application segments change no line.
TEST_F(ScanClaims, RestartIntervalsAndPaddingChangeNoLine)
{
    for (const RestartSource& src : restartSources()) {
        const Bytes s = sourceStream(src);
        ASSERT_FALSE(s.empty()) << src.options;
        const ClaimDecode plain = decodeClaimed(withoutRestarts(src));
        ASSERT_TRUE(plain.msg == 0 && plain.status == 0 && !plain.raster.empty()) << src.options;
        const std::pair<std::string, Bytes> variants[] = {
            {"as written", s},
            {"64 KB of zeros after the end marker", withTail(s, 65536, 0x00)},
            {"FF bytes after the end marker", withTail(s, 999, 0xFF)},
            {"the stream twice", [&] { Bytes t = s; t.insert(t.end(), s.begin(), s.end()); return t; }()},
            {"three large comment segments", withSegments(s, 0xFE, 3 * 65533)},
            {"an APP15 segment", withSegments(s, 0xEF, 40000)},
        };
        for (const auto& [what, stream] : variants)
            for (int64_t strip : {int64_t(0), int64_t(16)}) {
                const ClaimDecode d = decodeClaimed(stream, strip);
                const std::string where = src.options + ", " + what + (strip ? ", in strips" : ", whole");
                EXPECT_TRUE(d.msg == 0 && d.status == 0) << where << " answered " << d.msg << " / " << d.status;
                EXPECT_TRUE(d.raster == plain.raster) << where << ": other lines";
            }
    }
}

// A claim its scan holds at two bits an MCU is taken (decoded as far as the data goes);
// one MCU more is refused, whatever fills the stream beside its scan to the length the
// claim would need. Every restart interval, so that every segment of the scan counts.
TEST_F(ScanClaims, TheScanHoldsTheClaimToTheLastMcu)
{
    for (const RestartSource& src : restartSources()) {
        const Bytes s = sourceStream(src);
        ASSERT_FALSE(s.empty()) << src.options;
        const uint64_t coded = codedBytes(s);
        // The MCUs `coded` bytes hold at two bits each, in one column, or in four when
        // one column would pass 65535 lines.
        const uint64_t held = coded * 4;
        const uint32_t columns = held + 1 <= 65535 / src.mcuHeight ? 1 : 4;
        auto claim = [&](uint64_t mcus) {
            const uint64_t rows = (mcus + columns - 1) / columns;
            return withClaim(s, columns * src.mcuWidth, uint32_t(rows * src.mcuHeight));
        };
        const Bytes taken = claim(held), refused = claim(columns == 1 ? held + 1 : held + columns);
        const ClaimDecode d = decodeClaimed(taken);
        EXPECT_EQ(d.msg, 0) << src.options << ": a claim of " << held << " MCUs in " << coded
                            << " bytes answered " << d.msg << " / " << d.status;
        for (const ScanFiller& f : kFillers)
            expectRefused(f.add(refused, coded + 8), src.options + ", one MCU past the scan, " + f.name);
    }
}

// Pages far larger than their scan (the largest frame header, and a 20000 x 20000 page of
// a 16 x 16 stream), the stream filled beside its scan to the length the claim would
// need at two bits an MCU: refused before the raster is asked for.
TEST_F(ScanClaims, LargeClaimsAreRefusedWhateverFillsTheStream)
{
    struct Claim {
        const char* options;
        uint32_t width, height;
        uint32_t mcuWidth, mcuHeight;
    };
    const Claim claims[] = {
        {"-sample 2x2", 65535, 65535, 16, 16},
        {"-sample 2x2", 20000, 20000, 16, 16},
        {"-sample 2x2 -restart 1B", 20000, 20000, 16, 16},
        {"-grayscale", 4000, 4000, 8, 8},
        {"-grayscale", 65535, 1, 8, 8},
    };
    for (const Claim& c : claims) {
        const Bytes s = cjpeg(makePicture(16, 16, std::string(c.options).find("gray") == std::string::npos ? 3 : 1), c.options);
        ASSERT_FALSE(s.empty()) << c.options;
        const uint64_t mcus = uint64_t((c.width + c.mcuWidth - 1) / c.mcuWidth) * ((c.height + c.mcuHeight - 1) / c.mcuHeight);
        const Bytes claimed = withClaim(s, c.width, c.height);
        for (const ScanFiller& f : kFillers)
            expectRefused(f.add(claimed, (mcus * 2 + 7) / 8 + 1),
                          std::string(c.options) + ", " + std::to_string(c.width) + " x " + std::to_string(c.height) +
                              ", " + f.name);
    }
}

}  // namespace
