// Damaged and hostile streams are refused with the codec's codes and without reads or
// writes outside the buffers (run under ASan); strip requests must line up with rows.
#include "imagelib/jpeg/jpg_interface.h"
#include "imagelib/jpeg/jpg_jobs.h"
#include "tests/imagelib/jpeg/jpeg_test_support.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>

using namespace jpegtest;

namespace {

Bytes grayStream(int w = 32, int h = 32, const char* options = "-grayscale")
{
    static std::map<std::string, Bytes> cache;
    std::string key = std::to_string(w) + "x" + std::to_string(h) + options;
    if (!cache.count(key)) cache[key] = cjpeg(makePicture(w, h, 1), options);
    return cache[key];
}

int32_t parse(const Bytes& s)
{
    int32_t id = 0;
    int64_t bits, w, h;
    JpgHeaderFacts facts{&bits, &w, &h, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
    // An exact-size copy so that ASan sees a one-byte over-read.
    std::unique_ptr<uint8_t[]> exact(new uint8_t[s.size()]);
    std::copy(s.begin(), s.end(), exact.get());
    int32_t r = KZJPGWriteJFIF(&id, exact.get(), uint32_t(s.size()), 0, facts);
    if (r == JPGMsg_Ok) {
        Bytes raster(size_t(w) * h * (bits / 8));
        r = KZJPGJpegDecoderStrip(&id, raster.data(), int32_t(bits), 1, 0, int32_t(h), int32_t(w * bits / 8));
    }
    KZJPGResetJpeg(&id);
    return r;
}

struct DamageCase {
    const char* name;
    std::function<void(Bytes&)> damage;
    int32_t expected;
};

class DamagedStreams : public ::testing::TestWithParam<DamageCase> {};

TEST_P(DamagedStreams, AreRefused)
{
    Bytes s = grayStream();
    ASSERT_EQ(parse(s), JPGMsg_Ok);
    GetParam().damage(s);
    EXPECT_EQ(parse(s), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Decoder, DamagedStreams,
    ::testing::Values(
        DamageCase{"HuffmanCountsAbove256", [](Bytes& s) { s[findMarker(s, 0xC4) + 5 + 15] = 0xFF; s[findMarker(s, 0xC4) + 5 + 14] = 0xFF; }, -302},
        DamageCase{"HuffmanOverfull", [](Bytes& s) { s[findMarker(s, 0xC4) + 5] = 3; }, -302},
        DamageCase{"HuffmanSlotAbove3", [](Bytes& s) { s[findMarker(s, 0xC4) + 4] = 0x05; }, -302},
        DamageCase{"QuantSlotAbove3", [](Bytes& s) { s[findMarker(s, 0xDB) + 4] = 0x04; }, -302},
        DamageCase{"QuantSixteenBit", [](Bytes& s) { s[findMarker(s, 0xDB) + 4] = 0x10; }, -4},
        DamageCase{"SamplingZero", [](Bytes& s) { s[findMarker(s, 0xC0) + 11] = 0x01; }, -302},
        DamageCase{"SamplingAbove2", [](Bytes& s) { s[findMarker(s, 0xC0) + 11] = 0x41; }, -4},
        DamageCase{"FrameSlotMissingTable", [](Bytes& s) { s[findMarker(s, 0xC0) + 12] = 0x02; }, -302},
        DamageCase{"ScanNamesMissingTable", [](Bytes& s) { s[findMarker(s, 0xDA) + 6] = 0x23; }, -302},
        DamageCase{"SegmentLengthPastEnd", [](Bytes& s) { s[findMarker(s, 0xC0) + 2] = 0xFF; }, -302},
        DamageCase{"Truncated", [](Bytes& s) { s.resize(findMarker(s, 0xC4) + 10); }, -302},
        DamageCase{"Progressive", [](Bytes& s) { s[findMarker(s, 0xC0) + 1] = 0xC2; }, -4},
        DamageCase{"ZeroWidth", [](Bytes& s) { s[findMarker(s, 0xC0) + 7] = 0; s[findMarker(s, 0xC0) + 8] = 0; }, -302},
        DamageCase{"NoScanData", [](Bytes& s) { s.resize(findMarker(s, 0xDA)); s.push_back(0xFF); s.push_back(0xD9); }, -302},
        DamageCase{"ScanCutShort", [](Bytes& s) { s.resize(findMarker(s, 0xDA) + 30); }, -301},
        DamageCase{"ExifIfdOutsideSegment",
                   [](Bytes& s) {
                       const uint8_t app1[] = {0xFF, 0xE1, 0x00, 0x12, 'E', 'x', 'i', 'f', 0, 0, 'M', 'M', 0, 0x2A,
                                               0x7F, 0xFF, 0xFF, 0xF0, 0, 0};
                       s.insert(s.begin() + 2, app1, app1 + sizeof(app1));
                   },
                   -302}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(DamagedStreams, AcRunPastLastCoefficientEndsTheBlock)
{
    // One block: DC 0, then a run of 15 zeros with size 1 repeated: the fifth run would
    // pass coefficient 63.
    Bytes s = grayStream(8, 8);
    size_t scan = findMarker(s, 0xDA);
    size_t data = scan + 2 + ((s[scan + 2] << 8) | s[scan + 3]);
    // K.3/K.5 codes: DC size 0 = 00, AC 0xF1 = 1111111111110101 + 1 bit.
    Bytes bits = {0x3F, 0xFD, 0x7F, 0xFF, 0x5F, 0xFF, 0xD7, 0xFF, 0xF5, 0xFF, 0xFD, 0x7F, 0xFF, 0x5F, 0xFF, 0xD0};
    Bytes damaged(s.begin(), s.begin() + long(data));
    for (uint8_t b : bits) {
        damaged.push_back(b);
        if (b == 0xFF) damaged.push_back(0x00);
    }
    damaged.push_back(0xFF);
    damaged.push_back(0xD9);
    EXPECT_EQ(parse(damaged), -301);
}

// Decodes a stream whole, then again in strips of 16 lines; the status of each road
// (the first non-zero status of the strips). The message is 0 either way.
std::pair<int64_t, int64_t> decodeStatuses(const Bytes& s)
{
    std::unique_ptr<uint8_t[]> exact(new uint8_t[s.size()]);
    std::copy(s.begin(), s.end(), exact.get());
    int64_t bits, w, h, bpl, xr, yr, whole = 0, strips = 0;
    uint8_t id = 0;
    uint8_t* raster = nullptr;
    EXPECT_EQ(jpgDecoder(&id, exact.get(), &raster, s.size(), 0, 0, 1, &bits, &w, &h, &bpl, &xr, &yr, &whole), 0);
    FreeMemory(raster);
    for (int64_t y = 0, status = 0; y < h; y += 16) {
        raster = nullptr;
        int64_t msg = jpgDecoder(&id, exact.get(), &raster, s.size(), y, 16, 1, &bits, &w, &h, &bpl, &xr, &yr, &status);
        FreeMemory(raster);
        EXPECT_EQ(msg, 0);
        if (status != 0) {
            strips = status;
            break;
        }
    }
    jpgReset(&id, 0);
    return {whole, strips};
}

TEST(CutStreams, RunningOutBeforeTheLastMcuIsDamagedWhateverTheRestartLayout)
{
    // Cuts a few bytes around every restart marker (and, without markers, across the
    // scan), and drops the last bytes of an interval that other intervals follow.
    // Intervals span several MCUs, so no cut falls inside the image's last MCU.
    for (const char* options : {"-sample 2x2 -restart 1", "-sample 2x1 -restart 3B", "-grayscale -restart 2B",
                                "-sample 1x1 -restart 5B", "-sample 2x2"}) {
        const Bytes s = cjpeg(makePicture(64, 48, 3, 7), options);
        ASSERT_EQ(decodeStatuses(s), std::make_pair(int64_t(0), int64_t(0))) << options;
        std::vector<std::pair<std::string, Bytes>> damaged;
        std::vector<size_t> markers;
        for (size_t i = findMarker(s, 0xDA); i + 1 < s.size(); ++i)
            if (s[i] == 0xFF && s[i + 1] >= 0xD0 && s[i + 1] <= 0xD7) markers.push_back(i);
        for (size_t m : markers) {
            for (size_t cut = m - 3; cut <= m + 3; ++cut)
                damaged.emplace_back("cut at " + std::to_string(cut), Bytes(s.begin(), s.begin() + long(cut)));
            for (long dropped = 1; m != markers.back() && dropped <= 3; ++dropped) {
                // FF left before the marker would still be read as the FF of the data.
                if (s[m - size_t(dropped) - 1] == 0xFF) continue;
                Bytes d = s;
                d.erase(d.begin() + long(m) - dropped, d.begin() + long(m));
                damaged.emplace_back(std::to_string(dropped) + " bytes dropped before " + std::to_string(m), d);
            }
        }
        if (markers.empty())
            for (size_t cut = findMarker(s, 0xDA) + 20; cut + 8 < s.size(); cut += s.size() / 9)
                damaged.emplace_back("cut at " + std::to_string(cut), Bytes(s.begin(), s.begin() + long(cut)));
        for (const auto& [what, stream] : damaged) {
            auto statuses = decodeStatuses(stream);
            EXPECT_EQ(statuses.first, -1007) << options << ", " << what << " of " << s.size();
            EXPECT_EQ(statuses.second, -1007) << options << ", strips, " << what << " of " << s.size();
        }
    }
}

TEST(StripRequests, MustLineUpWithRows)
{
    Bytes s = cjpeg(makePicture(40, 100, 3), "-sample 2x2");
    struct Case { int64_t posY, lines; int64_t msg; };
    // A strip must span multiples of 16 lines until the last, and a later one start
    // where the one before ended (a line inside an MCU row never does).
    for (Case c : {Case{0, 20, -4003}, Case{8, 16, -4005}, Case{0, 32, 0}}) {
        uint8_t id = 0;
        uint8_t* raster = nullptr;
        int64_t bits, w, h, bpl, xr, yr, status;
        int64_t msg = 0;
        if (c.posY > 0) {
            msg = jpgDecoder(&id, s.data(), &raster, s.size(), 0, 16, 1, &bits, &w, &h, &bpl, &xr, &yr, &status);
            FreeMemory(raster);
            raster = nullptr;
            ASSERT_EQ(msg, 0);
        }
        msg = jpgDecoder(&id, s.data(), &raster, s.size(), c.posY, c.lines, 1, &bits, &w, &h, &bpl, &xr, &yr, &status);
        LibraryBuffer owner(raster);
        EXPECT_EQ(msg, c.msg) << c.posY << "+" << c.lines;
        jpgReset(&id, 0);
    }
    // Straight into the core: a strip starting off an MCU row is refused too.
    int32_t id = 0;
    int64_t bits, w, h;
    JpgHeaderFacts facts{&bits, &w, &h, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
    ASSERT_EQ(KZJPGWriteJFIF(&id, s.data(), uint32_t(s.size()), 0, facts), JPGMsg_Ok);
    Bytes raster(size_t(w) * 3 * 32);
    EXPECT_EQ(KZJPGJpegDecoderStrip(&id, raster.data(), 24, 1, 8, 16, int32_t(w * 3)), JPGMsg_WrongParam);
    // So is a 3-byte output in an order that places a fourth byte; a refused strip
    // leaves the job for the strip asked rightly.
    Bytes exact(size_t(w) * 3 * 16);
    EXPECT_EQ(KZJPGJpegDecoderStrip(&id, exact.data(), 24, 5, 0, 16, int32_t(w * 3)), JPGMsg_WrongParam);
    EXPECT_EQ(KZJPGJpegDecoderStrip(&id, exact.data(), 24, 1, 0, 16, int32_t(w * 3)), JPGMsg_Ok);
    KZJPGResetJpeg(&id);
}

TEST(Sizes, RasterThatCannotBeAllocatedIsRefused)
{
    // A header announcing 65535 x 65535 colour pixels (12 GiB of raster) in a few hundred
    // bytes: refused as too short for its size before any raster is asked for.
    Bytes s = cjpeg(makePicture(16, 16, 3), "-sample 1x1");
    size_t sof = findMarker(s, 0xC0);
    s[sof + 5] = s[sof + 6] = s[sof + 7] = s[sof + 8] = 0xFF;
    uint8_t id = 0;
    uint8_t* raster = nullptr;
    int64_t bits, w, h, bpl, xr, yr, status;
    EXPECT_EQ(jpgDecoder(&id, s.data(), &raster, s.size(), 0, 0, 1, &bits, &w, &h, &bpl, &xr, &yr, &status), -4005);
    EXPECT_EQ(status, -1007);
    EXPECT_EQ(raster, nullptr);
    EXPECT_EQ(id, 0);
}

TEST(Encoder, NoisyWideRowsGrowTheSegment)
{
    // Full-range noise at the top quality step: each MCU row of this width needs far more
    // than the initial 2 MiB segment and the 1 MiB headroom of a row.
    const int w = 16000, h = 128;
    Bytes raster(size_t(w) * h * 3);
    uint32_t s = 99;
    for (uint8_t& b : raster) b = uint8_t((s = s * 1103515245u + 12345u) >> 24);
    uint8_t* stream = nullptr;
    uint64_t size = 0;
    int64_t status = 0;
    ASSERT_EQ(jpgEncoder(raster.data(), &stream, 0, 0x2F, 24, 1, w, h, w * 3, 300, 300, &size, &status), 0);
    LibraryBuffer owner(stream);
    EXPECT_GT(size, 3u * 1024 * 1024);
    std::string warnings;
    Image decoded = djpeg(Bytes(stream, stream + size), &warnings);
    EXPECT_EQ(warnings, "");
    EXPECT_EQ(decoded.width, w);
}

}  // namespace
