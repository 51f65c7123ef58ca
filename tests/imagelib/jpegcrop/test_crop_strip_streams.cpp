// Strips as both crop exports take them: JFIF strips with restart intervals of every
// length (made by cjpeg), bytes after the end marker, scans cut short and frame headers
// that claim more than their data can hold; and a page whose strips go through both
// exports. A page's output is checked against the strips' own decodes.
#include "tests/imagelib/jpegcrop/crop_export_calls.h"

#include "imagelib/services/allocator.h"

#include <algorithm>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

using namespace croptest;

// Named: the test program is built as one unit.
namespace cropstripstreams {

constexpr int kWidth = 64, kStripLines = 64;

// One strip of a page: cjpeg's options for it, its lines, and what is done to the stream.
struct StripMake {
    std::string options;
    int lines = kStripLines;
    Bytes (*edit)(Bytes) = nullptr;
};

// A strip of cjpeg at quality 75 (and the options), at 200 dpi as a scanner's strips
// state it (cjpeg leaves the density unset).
Bytes CjpegStrip(const Image& part, const std::string& options)
{
    Bytes strip = jpegtest::cjpeg(part, "-quality 75 -dct int " + options);
    if (strip.size() > 20 && strip[2] == 0xFF && strip[3] == 0xE0) {
        const uint8_t density[] = {1, 0, 200, 0, 200};
        std::copy(std::begin(density), std::end(density), strip.begin() + 13);
    }
    return strip;
}

// The strips of a page, made by cjpeg, each with its last 16 lines black, so that the
// strips' last restart intervals are short and end close to the end marker.
std::vector<Bytes> PageStrips(int channels, const std::vector<StripMake>& makes)
{
    int lines = 0;
    for (const StripMake& m : makes) lines += m.lines;
    Image page = jpegtest::makePicture(kWidth, lines, channels);
    const size_t row = size_t(kWidth) * channels;
    std::vector<Bytes> strips;
    int top = 0;
    for (const StripMake& m : makes) {
        std::fill(page.pixels.begin() + long(row * (top + m.lines - 16)), page.pixels.begin() + long(row * (top + m.lines)),
                  0);
        Image part{kWidth, m.lines, channels,
                   Bytes(page.pixels.begin() + long(row * top), page.pixels.begin() + long(row * (top + m.lines)))};
        Bytes strip = CjpegStrip(part, m.options);
        strips.push_back(m.edit ? m.edit(std::move(strip)) : std::move(strip));
        top += m.lines;
    }
    return strips;
}

int RestartMarkers(const Bytes& s)
{
    int n = 0;
    for (size_t i = 0; i + 1 < s.size(); ++i) n += s[i] == 0xFF && s[i + 1] >= 0xD0 && s[i + 1] <= 0xD7;
    return n;
}

NIDATA JfifStripRecord(int channels, bool jfifOut)
{
    NIDATA ni = pageRecord(channels * 8, true, kWidth, kStripLines, 200);
    if (jfifOut) {
        askJfifOut(ni, 75);
        ni.OutImage.OutMode |= 0x2000;  // compact: the strips' own data handed out
    }
    return ni;
}

// The page's expected lines: each strip decoded on its own.
Bytes Expected(const std::vector<Bytes>& strips)
{
    Bytes all;
    for (const Bytes& s : strips) {
        const Image d = decode(s);
        all.insert(all.end(), d.pixels.begin(), d.pixels.end());
    }
    return all;
}

// Gives the strips without asking for the page; false (a failure noted) when one is not
// taken, so that a table goes on with its next row.
bool GiveStrips(Family f, const std::vector<Bytes>& strips, NIDATA& ni)
{
    for (const Bytes& s : strips) {
        const ExportAnswer a = Call(f, &s, false, ni);
        EXPECT_EQ(a.msg, 0) << "a strip of " << s.size() << " bytes";
        EXPECT_EQ(a.status, 0);
        if (a.msg != 0 || a.status != 0) return false;
    }
    return true;
}

class CropStripStreams : public CropTest {};

// Restart intervals from one block to longer than the strip, on gray and 4:2:0 colour
// strips, between which a strip without them comes: the page holds every strip whole,
// whichever export collects it and whatever the output; djpeg reads the JFIF output
// without a warning. (Both exports hand out the
// same streams, so djpeg reads one export's, for time.)
TEST_F(CropStripStreams, StripsWithRestartIntervalsOfEveryLengthGiveTheirWholePage)
{
    // In MCUs (B) or MCU rows: a strip is 64 gray MCUs in rows of 8, or 16 colour ones
    // in rows of 4; the lengths are sampled around 1, a row and the whole strip.
    const char* intervals[] = {"",           "-restart 1B",  "-restart 2B",  "-restart 3B",  "-restart 7B",
                               "-restart 9B", "-restart 15B", "-restart 16B", "-restart 17B", "-restart 1",
                               "-restart 63B", "-restart 65B", "-restart 500B"};
    for (const int channels : {1, 3})
        for (const char* restart : intervals) {
            const std::vector<Bytes> strips = PageStrips(channels, {{restart}, {""}, {restart}});
            ASSERT_FALSE(strips[0].empty()) << "cjpeg " << restart;
            const Bytes expected = Expected(strips);
            std::vector<Bytes> firstStreams;
            for (const Family f : {Family::kCrop, Family::kCropCont})
                for (const bool jfifOut : {true, false}) {
                    SCOPED_TRACE(std::string(NameOf(f)) + ", " + (channels == 1 ? "gray" : "colour") + ", cjpeg " +
                                 restart + ", " + std::to_string(RestartMarkers(strips[0])) + " RSTn a strip, " +
                                 (jfifOut ? "JFIF" : "raster") + " out");
                    NIDATA ni = JfifStripRecord(channels, jfifOut);
                    if (!GiveStrips(f, strips, ni)) continue;
                    const AskedPage page = AskPage(f, ni, jfifOut, channels);
                    EXPECT_EQ(page.msg, 0);
                    if (page.msg != 0) continue;
                    EXPECT_EQ(page.status, 0);
                    EXPECT_EQ(page.lines, 3 * kStripLines);
                    EXPECT_EQ(page.pixels, expected);
                    if (!jfifOut) continue;
                    if (f == Family::kCrop) {
                        int lines = 0;
                        for (const Bytes& out : page.streams) {
                            std::string warnings;
                            lines += jpegtest::djpeg(out, &warnings).height;
                            EXPECT_EQ(warnings, "");
                        }
                        EXPECT_EQ(lines, 3 * kStripLines);
                        firstStreams = page.streams;
                    } else {
                        EXPECT_EQ(page.streams, firstStreams);
                    }
                }
        }
}

// Bytes behind a strip's end marker are no part of its scan: the page is the one the
// strips without them give.
TEST_F(CropStripStreams, BytesAfterTheEndMarkerLeaveThePageAsItIs)
{
    const Bytes zeros(300, 0), ones(80, 0xFF), junk = {0x12, 0xFF, 0xD0, 0x00, 0xFF, 0xD9, 0x34};
    for (const char* restart : {"", "-restart 1"})
        for (const Bytes* padding : {&zeros, &ones, &junk}) {
            std::vector<Bytes> strips = PageStrips(1, {{restart}, {restart}});
            const Bytes expected = Expected(strips);
            for (Bytes& s : strips) s.insert(s.end(), padding->begin(), padding->end());
            for (const Family f : {Family::kCrop, Family::kCropCont}) {
                SCOPED_TRACE(std::string(NameOf(f)) + ", cjpeg " + restart + ", " + std::to_string(padding->size()) +
                             " bytes after the end marker");
                NIDATA ni = JfifStripRecord(1, false);
                if (!GiveStrips(f, strips, ni)) continue;
                const AskedPage page = AskPage(f, ni, false, 1);
                EXPECT_EQ(page.msg, 0);
                EXPECT_EQ(page.lines, 2 * kStripLines);
                EXPECT_EQ(page.pixels, expected);
            }
        }
}

// A strip whose scan stops short of its end marker is refused, and the page goes on
// with the strips given before it.
TEST_F(CropStripStreams, AStripCutInsideItsScanIsRefusedAndThePageGoesOn)
{
    const std::vector<Bytes> strips = PageStrips(1, {{"-restart 1"}, {"-restart 1"}});
    const Bytes& whole = strips[1];
    size_t lastRestart = 0;
    for (size_t i = 0; i + 1 < whole.size(); ++i)
        if (whole[i] == 0xFF && whole[i + 1] >= 0xD0 && whole[i + 1] <= 0xD7) lastRestart = i;
    ASSERT_GT(lastRestart, 0u);
    const size_t cuts[] = {whole.size() - 2, whole.size() - 1, lastRestart + 2, lastRestart, whole.size() / 2 + 1};
    for (const Family f : {Family::kCrop, Family::kCropCont})
        for (const size_t cut : cuts) {
            SCOPED_TRACE(std::string(NameOf(f)) + ", cut to " + std::to_string(cut) + " of " +
                         std::to_string(whole.size()) + " bytes");
            NIDATA ni = JfifStripRecord(1, false);
            if (!GiveStrips(f, {strips[0]}, ni)) continue;
            const Bytes cutStrip(whole.begin(), whole.begin() + long(cut));
            const ExportAnswer refused = Call(f, &cutStrip, false, ni);
            EXPECT_EQ(refused.msg, SS_ILLEGALDATA);
            EXPECT_EQ(refused.status, ERR_ILLEGALDATA);
            if (!GiveStrips(f, {whole}, ni)) continue;
            const AskedPage page = AskPage(f, ni, false, 1);
            EXPECT_EQ(page.msg, 0);
            EXPECT_EQ(page.lines, 2 * kStripLines);
            EXPECT_EQ(page.pixels, Expected(strips));
        }
}

// Sets a stream's SOF0 frame size.
Bytes WithFrame(Bytes s, int width, int height)
{
    for (size_t i = 0; i + 8 < s.size(); ++i)
        if (s[i] == 0xFF && s[i + 1] == 0xC0) {
            s[i + 5] = uint8_t(height >> 8), s[i + 6] = uint8_t(height);
            s[i + 7] = uint8_t(width >> 8), s[i + 8] = uint8_t(width);
            break;
        }
    return s;
}

// A frame header that claims more blocks than the scan's data can code is refused
// before anything is taken for the page, however many bytes follow the end marker; the
// job keeps its strips. The whole-page call holds the same rule.
TEST_F(CropStripStreams, AFrameHeaderLargerThanItsDataIsRefused)
{
    struct Claim {
        int width, height;
    };
    const Claim claims[] = {{65000, 65535}, {65535, 65535}, {64, 65535}, {8192, 8192}, {2048, 2048}};
    const Bytes padding(400000, 0);
    for (const int channels : {1, 3}) {
        const std::vector<Bytes> strips = PageStrips(channels, {{""}, {""}});
        for (const Claim& c : claims)
            for (const bool padded : {false, true})
                for (const Family f : {Family::kCrop, Family::kCropCont}) {
                    SCOPED_TRACE(std::string(NameOf(f)) + ", " + std::to_string(channels) + " channels, " +
                                 std::to_string(c.width) + " x " + std::to_string(c.height) +
                                 (padded ? ", padded" : ""));
                    Bytes claim = WithFrame(strips[1], c.width, c.height);
                    if (padded) claim.insert(claim.end(), padding.begin(), padding.end());
                    NIDATA ni = JfifStripRecord(channels, false);
                    if (!GiveStrips(f, {strips[0]}, ni)) continue;
                    const ExportAnswer refused = Call(f, &claim, false, ni);
                    EXPECT_EQ(refused.msg, SS_ILLEGALDATA);
                    EXPECT_EQ(refused.status, ERR_ILLEGALDATA);
                    if (refused.msg == 0) Call(f, nullptr, false, ni);  // the job dropped
                    if (refused.msg != 0 && GiveStrips(f, {strips[1]}, ni)) {
                        const AskedPage page = AskPage(f, ni, false, channels);
                        EXPECT_EQ(page.msg, 0);
                        EXPECT_EQ(page.lines, 2 * kStripLines);
                    }

                    NIDATA whole = JfifStripRecord(channels, false);
                    const ExportAnswer wholeRefused = Call(f, &claim, true, whole);
                    EXPECT_EQ(wholeRefused.msg, SS_ILLEGALDATA);
                    EXPECT_EQ(wholeRefused.status, ERR_ILLEGALDATA);
                }
    }
}

// A claim its scan's data hold at two bits a unit (an 8 x 8 gray block, a colour MCU's
// three components) is taken; one MCU more is refused, at the strip's own call and as a
// whole page. Strips of flat paper, whose data are short enough for a frame of one MCU
// column to claim that many.
TEST_F(CropStripStreams, AFrameHeaderIsHeldToItsDataToTheLastMcu)
{
    for (const int channels : {1, 3}) {
        const Bytes strip = CjpegStrip({kWidth, kStripLines, channels, Bytes(size_t(kWidth) * kStripLines * channels, 200)}, "");
        const uint32_t unitsOfAnMcu = channels == 1 ? 1 : 3, mcuSide = channels == 1 ? 8 : 16;  // cjpeg's 2x2
        const uint32_t held = uint32_t(jpegtest::codedBytes(strip) * 4 / unitsOfAnMcu);
        ASSERT_LE(mcuSide * (held + 1), 65535u);
        for (const uint32_t mcus : {held, held + 1}) {
            const Bytes claim = jpegtest::withClaim(strip, mcuSide, mcuSide * mcus);
            for (const Family f : {Family::kCrop, Family::kCropCont}) {
                SCOPED_TRACE(std::string(NameOf(f)) + ", " + std::to_string(channels) + " channels, " +
                             std::to_string(mcus) + " MCUs of the " + std::to_string(held) + " the data hold");
                NIDATA ni = JfifStripRecord(channels, false);
                const ExportAnswer a = Call(f, &claim, false, ni);
                if (mcus == held) {
                    EXPECT_EQ(a.msg, 0);
                    Call(f, nullptr, false, ni);  // the job released
                    continue;
                }
                EXPECT_EQ(a.msg, SS_ILLEGALDATA);
                EXPECT_EQ(a.status, ERR_ILLEGALDATA);
                NIDATA whole = JfifStripRecord(channels, false);
                const ExportAnswer wholeRefused = Call(f, &claim, true, whole);
                EXPECT_EQ(wholeRefused.msg, SS_ILLEGALDATA);
                EXPECT_EQ(wholeRefused.status, ERR_ILLEGALDATA);
            }
        }
    }
}

// A page's strips through both crop exports make one page: the job knows its first
// call, whichever export makes it, and the page is every strip given, in order.
TEST_F(CropStripStreams, APageGivenThroughBothExportsIsTheWholePage)
{
    const Family A = Family::kCrop, B = Family::kCropCont;
    const std::vector<std::vector<Family>> orders = {{A, A, B}, {B, B, A}, {A, B, A}, {B, A, B}, {A, A, A}, {B, B, B}};
    for (const bool jfif : {false, true}) {
        std::vector<Bytes> strips;
        for (const uint8_t value : {10, 20, 30}) {
            const Image flat{kWidth, kStripLines, 1, Bytes(size_t(kWidth) * kStripLines, value)};
            strips.push_back(jfif ? encodeLines(flat, 0, kStripLines) : flat.pixels);
        }
        const Bytes expected = jfif ? Expected(strips) : [&] {
            Bytes all;
            for (const Bytes& s : strips) all.insert(all.end(), s.begin(), s.end());
            return all;
        }();
        for (const std::vector<Family>& order : orders)
            for (const bool lastBrought : {true, false}) {
                std::string trace = jfif ? "JFIF strips:" : "raster strips:";
                for (const Family f : order) trace += std::string(" ") + NameOf(f);
                SCOPED_TRACE(trace + (lastBrought ? ", the last strip with the asking call" : ", then asked"));
                NIDATA ni = pageRecord(8, jfif, kWidth, kStripLines, 200);
                for (size_t k = 0; k + 1 < strips.size(); ++k) ASSERT_EQ(Call(order[k], &strips[k], false, ni).msg, 0);
                if (!lastBrought) {
                    ASSERT_EQ(Call(order.back(), &strips.back(), false, ni).msg, 0);
                }
                const AskedPage page = AskPage(order.back(), ni, false, 1, lastBrought ? &strips.back() : nullptr);
                ASSERT_EQ(page.msg, 0);
                EXPECT_EQ(page.status, 0);
                EXPECT_EQ(page.lines, 3 * kStripLines);
                EXPECT_EQ(page.pixels, expected);
                EXPECT_EQ(ni.OutImage.InternalUse, 0);
            }
    }
}

// An Adobe segment behind the JFIF one: colour without the YCbCr transform (transform 0).
Bytes WithoutColourTransform(Bytes s)
{
    const uint8_t adobe[] = {0xFF, 0xEE, 0x00, 0x0E, 'A', 'd', 'o', 'b', 'e', 0x00, 0x64, 0, 0, 0, 0, 0};
    const size_t behindJfif = 4 + ((size_t(s[4]) << 8) | s[5]);
    s.insert(s.begin() + long(behindJfif), std::begin(adobe), std::end(adobe));
    return s;
}

// A page whose strips differ in one thing their data decode by, or whose strips are not
// whole MCU rows.
struct OddStrips {
    const char* name;
    int channels;
    std::vector<StripMake> strips;
    int refused;  // the strip the page cannot hold, -1 for none
};

// Strips of 64 x 64 and 60 or 56 lines: 8 gray MCU rows and 7.5; 4 colour ones of 16
// lines (cjpeg's 2x2) and 3.5. A 2x1 strip and a 1x2 strip hold 32 MCUs each.
const OddStrips kOddStrips[] = {
    {"GrayQuantisationTables", 1, {{"-quality 30"}, {"-quality 98"}, {"-quality 30"}}, -1},
    {"ColourQuantisationTables", 3, {{"-quality 30"}, {"-quality 98"}, {"-quality 30"}}, -1},
    {"GrayHuffmanTables", 1, {{""}, {"-optimize"}, {""}}, -1},
    {"ColourHuffmanTables", 3, {{""}, {"-optimize"}, {""}}, -1},
    {"SamplingOfTheSameMcuCount", 3, {{"-sample 2x1"}, {"-sample 1x2"}, {"-sample 2x1"}}, -1},
    {"SamplingOfAnotherMcuCount", 3, {{"-sample 2x2"}, {"-sample 1x1"}, {"-sample 2x2"}}, -1},
    {"ColourTransform", 3, {{"-sample 1x1"}, {"-sample 1x1", kStripLines, WithoutColourTransform}, {"-sample 1x1"}}, -1},
    {"ComponentCount", 3, {{""}, {"-grayscale"}, {""}}, 1},
    {"RestartInterval", 1, {{""}, {"-restart 1"}, {""}}, -1},
    {"GrayLinesNotWholeRowsFirst", 1, {{"", 60}, {"", 60}, {"", 60}}, -1},
    {"GrayLinesNotWholeRowsMiddle", 1, {{""}, {"", 60}, {""}}, -1},
    {"GrayLinesNotWholeRowsLast", 1, {{""}, {""}, {"", 60}}, -1},
    {"ColourLinesNotWholeRowsFirst", 3, {{"", 56}, {"", 56}, {"", 56}}, -1},
    {"ColourLinesNotWholeRowsMiddle", 3, {{""}, {"", 56}, {""}}, -1},
    {"ColourLinesNotWholeRowsLast", 3, {{""}, {""}, {"", 56}}, -1},
};

void PrintTo(const OddStrips& r, std::ostream* os) { *os << r.name; }

class CropOddStrips : public CropTest, public ::testing::WithParamInterface<OddStrips> {};

// Every strip's own decode in its place, whichever export collects the strips and
// whatever the output (the strips' own data handed out in compact JFIF); a strip of
// other components is refused as not continuing the page, and the page goes on.
TEST_P(CropOddStrips, EveryStripDecodesInPlace)
{
    const OddStrips& r = GetParam();
    const std::vector<Bytes> strips = PageStrips(r.channels, r.strips);
    std::vector<Bytes> held;
    for (size_t k = 0; k < strips.size(); ++k)
        if (int(k) != r.refused) held.push_back(strips[k]);
    const Bytes expected = Expected(held);
    int lines = 0;
    for (const StripMake& m : r.strips) lines += m.lines;
    if (r.refused >= 0) lines -= r.strips[size_t(r.refused)].lines;
    for (const Family f : {Family::kCrop, Family::kCropCont})
        for (const bool jfifOut : {true, false}) {
            SCOPED_TRACE(std::string(NameOf(f)) + (jfifOut ? ", JFIF out" : ", raster out"));
            NIDATA ni = JfifStripRecord(r.channels, jfifOut);
            bool given = true;
            for (size_t k = 0; k < strips.size() && given; ++k) {
                const ExportAnswer a = Call(f, &strips[k], false, ni);
                const bool refused = int(k) == r.refused;
                const int64_t msg = refused ? int64_t(SS_ILLEGALDATA) : 0, status = refused ? int64_t(ERR_STREAMENDED) : 0;
                EXPECT_EQ(a.msg, msg) << "strip " << k;
                EXPECT_EQ(a.status, status) << "strip " << k;
                given = a.msg == msg;
            }
            if (!given) {
                Call(f, nullptr, false, ni);  // the job dropped
                continue;
            }
            const AskedPage page = AskPage(f, ni, jfifOut, r.channels);
            EXPECT_EQ(page.msg, 0);
            EXPECT_EQ(page.status, 0);
            EXPECT_EQ(page.lines, lines);
            EXPECT_TRUE(page.pixels == expected) << "other rows than the strips' own decodes";
        }
}

INSTANTIATE_TEST_SUITE_P(Pages, CropOddStrips, ::testing::ValuesIn(kOddStrips),
                         [](const ::testing::TestParamInfo<OddStrips>& i) { return std::string(i.param.name); });

}  // namespace cropstripstreams
