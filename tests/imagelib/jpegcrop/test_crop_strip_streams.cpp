// Strips as both crop exports take them: JFIF strips with restart intervals of every
// length (made by cjpeg), bytes after the end marker, scans cut short and frame headers
// that claim more than their data can hold; and a page whose strips go through both
// exports. A page's output is checked against the strips' own decodes.
#include "tests/imagelib/jpegcrop/crop_export_calls.h"

#include "imagelib/services/allocator.h"

#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

using namespace croptest;

// Named: the test program is built as one unit.
namespace cropstripstreams {

constexpr int kWidth = 64, kStripLines = 64;

// The strips of a page, one for each set of cjpeg options, whose last 16 lines are
// black, so that the strips' last restart intervals are short and end close to the end
// marker.
std::vector<Bytes> PageStrips(int channels, const std::vector<std::string>& cjpegOptions)
{
    const int count = int(cjpegOptions.size());
    Image page = jpegtest::makePicture(kWidth, count * kStripLines, channels);
    const size_t row = size_t(kWidth) * channels;
    std::vector<Bytes> strips;
    for (int s = 0; s < count; ++s) {
        for (int y = s * kStripLines + 48; y < (s + 1) * kStripLines; ++y)
            std::fill_n(page.pixels.begin() + long(row * y), row, 0);
        Image part{kWidth, kStripLines, channels,
                   Bytes(page.pixels.begin() + long(row * s * kStripLines),
                         page.pixels.begin() + long(row * (s + 1) * kStripLines))};
        Bytes strip = jpegtest::cjpeg(part, "-quality 75 -dct int " + cjpegOptions[size_t(s)]);
        // cjpeg leaves the density unset: 200 dpi, as a scanner's strips state it.
        if (strip.size() > 20 && strip[2] == 0xFF && strip[3] == 0xE0) {
            const uint8_t density[] = {1, 0, 200, 0, 200};
            std::copy(std::begin(density), std::end(density), strip.begin() + 13);
        }
        strips.push_back(std::move(strip));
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
            const std::vector<Bytes> strips = PageStrips(channels, {restart, "", restart});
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
            std::vector<Bytes> strips = PageStrips(1, {restart, restart});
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
    const std::vector<Bytes> strips = PageStrips(1, {"-restart 1", "-restart 1"});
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
        const std::vector<Bytes> strips = PageStrips(channels, {"", ""});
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

}  // namespace cropstripstreams
