// Calibration gains, the colour matrix and the gamma tables as they go to the scanner,
// checked byte by byte against values worked out by hand. A scripted I/O object stands
// in for the scanner.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "driver/api/job_context.h"
#include "driver/calibration/calibration.h"
#include "driver/support/status_codes.h"
#include "tests/driver/device/fake_io.h"

namespace {

using Bytes = std::vector<BYTE>;

class Calibration : public testing::Test {
protected:
    void TearDown() override { Release(); }
    void Release()
    {
        if (!pIo) return;
        delete item.pIoObject;
        delete item.pScanner;
        InternalDeleteItem(&item);
        pIo = nullptr;
    }
    // A fresh job context with a scripted I/O object and a model of these features
    // whose device-side request has this mode and colour filter.
    void UseModel(std::vector<Device_Features> features, DWORD dwScanMode, BYTE bFilter)
    {
        Release();
        InternalInitializeItem(&item);
        item.pIoObject = pIo = new FakeIo();
        features.push_back(0);
        featureList = features;
        item.pScanner = new CScanner(featureList.data());
        item.pScanner->NewScanParameter.V200.ScanMode = dwScanMode;
        item.pScanner->NewScanParameter.V200.ColorFilter = bFilter;
    }
    // The 36-byte format record: width, bytes per sample, lines, flags, targets R, G, B.
    static FakeReply Format(WORD w, BYTE b, BYTE l, BYTE flags, WORD r, WORD g, WORD bl, BYTE bNeed = 0)
    {
        Bytes f(36, 0);
        f[4] = static_cast<BYTE>(w >> 8);
        f[5] = static_cast<BYTE>(w);
        f[6] = b;
        f[7] = l;
        f[8] = bNeed;
        f[9] = flags;
        const WORD t[3] = {r, g, bl};
        for (int c = 0; c < 3; ++c) {
            f[13 + 2 * c] = static_cast<BYTE>(t[c] >> 8);
            f[14 + 2 * c] = static_cast<BYTE>(t[c]);
        }
        return {f};
    }
    // The sent gain blocks: each block's gains (low byte first after 7 header bytes).
    std::vector<std::vector<WORD>> SentGains() const
    {
        std::vector<std::vector<WORD>> out;
        for (const FakeExchange& x : pIo->exchanges) {
            if (x.bCommand[0] != kOpcodeSend || x.bCommand[4] != 0x82) continue;
            EXPECT_EQ(x.sent.size() % 2, 1u);
            EXPECT_EQ(x.sent[6], (x.sent.size() >> 8) & 0xFF);
            std::vector<WORD> g;
            for (size_t i = 7; i + 1 < x.sent.size(); i += 2) g.push_back(static_cast<WORD>(x.sent[i] | (x.sent[i + 1] << 8)));
            out.push_back(g);
        }
        return out;
    }

    CScannerManagerScannerItem item;
    FakeIo* pIo = nullptr;
    std::vector<Device_Features> featureList;
};

// Gray, one byte per sample, 4 columns of 10 samples: the green target applies (filter 0).
TEST_F(Calibration, GrayGainsFromTrimmedColumnMeans)
{
    UseModel({}, 2, 0);
    pIo->replies.push_back(Format(4, 1, 10, 0, 100, 200, 50));
    Bytes data(5 + 4 * 10, 0);
    for (int k = 0; k < 10; ++k) {
        data[5 + k * 4 + 0] = 200;                          // equals the target: 1.0
        data[5 + k * 4 + 1] = 0;                            // black: average 1, largest gain
        data[5 + k * 4 + 2] = static_cast<BYTE>(100 + 10 * ((k * 7) % 10));  // 100..190 in some order
        data[5 + k * 4 + 3] = 250;                          // brighter than the target: 1.0
    }
    pIo->replies.push_back({data});
    ASSERT_EQ(DoCalibration(&item, nullptr), 1);
    ASSERT_EQ(pIo->exchanges.size(), 3u);
    EXPECT_EQ(pIo->exchanges[1].bCommand[4], 0x61) << "gray data";
    EXPECT_EQ(pIo->exchanges[1].dwReceive, 45u);
    // Column 2 drops 100, 180 and 190: mean of 110..170 is 140, x 256 = 35840;
    // (200 << 22) / 35840 = 23405.
    const std::vector<std::vector<WORD>> sent = SentGains();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0], (std::vector<WORD>{0x4000, 0xFFFF, 23405, 0x4000}));
}

// Colour, two-byte samples (low byte first), three interleaved channels of two pixels,
// flags bit 0: three planes R, G, B.
TEST_F(Calibration, ColourGainsGoOutAsThreePlanes)
{
    UseModel({}, 4, 0);
    pIo->replies.push_back(Format(2, 2, 3, 0x01, 200, 200, 200));
    const WORD samples[6] = {0x2000, 0x4000, 0x8000, 0x1000, 0xC800, 0x0001};
    Bytes data(5, 0);
    for (WORD s : samples) data.insert(data.end(), {static_cast<BYTE>(s), static_cast<BYTE>(s >> 8)});
    pIo->replies.push_back({data});
    ASSERT_EQ(DoCalibration(&item, nullptr), 1);
    EXPECT_EQ(pIo->exchanges[1].bCommand[4], 0x62) << "colour data";
    // 838860800 / sample, clamped: R 102400, 204800 -> 0xFFFF; G 51200, 16384; B 25600, huge.
    const std::vector<std::vector<WORD>> sent = SentGains();
    ASSERT_EQ(sent.size(), 3u);
    EXPECT_EQ(sent[0], (std::vector<WORD>{0xFFFF, 0xFFFF}));
    EXPECT_EQ(sent[1], (std::vector<WORD>{0xC800, 0x4000}));
    EXPECT_EQ(sent[2], (std::vector<WORD>{0x6400, 0xFFFF}));
}

TEST_F(Calibration, ColourWithoutPlaneFlagSendsTheRedPlaneOnly)
{
    UseModel({}, 4, 0);
    pIo->replies.push_back(Format(1, 1, 3, 0x00, 200, 100, 100));
    pIo->replies.push_back({Bytes{0, 0, 0, 0, 0, 200, 100, 50}});
    ASSERT_EQ(DoCalibration(&item, nullptr), 1);
    const std::vector<std::vector<WORD>> sent = SentGains();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0], (std::vector<WORD>{0x4000}));
}

TEST_F(Calibration, NothingIsSentWhenNotNeededOrWithoutARedTarget)
{
    UseModel({}, 4, 0);
    pIo->replies.push_back(Format(2, 1, 3, 0x01, 200, 200, 200, 3));
    EXPECT_EQ(DoCalibration(&item, nullptr), 1);
    EXPECT_EQ(pIo->exchanges.size(), 1u) << "format byte 8 = 3: no data, no gains";

    pIo->exchanges.clear();
    pIo->replies.push_back(Format(2, 1, 3, 0x01, 0, 200, 200));
    EXPECT_EQ(DoCalibration(&item, nullptr), 0);
    EXPECT_TRUE(SentGains().empty()) << "no gain block without a red target";
    EXPECT_EQ(item.lStatusCode, -MOKU_CALIBRATION_ERROR);
    EXPECT_EQ(pIo->GetStatus(), -MOKU_CALIBRATION_ERROR);
}

// Only the whole word 4 counts as colour; a JPEG colour mode takes gray data unless the
// model says otherwise.
TEST_F(Calibration, DeviceJpegColourFetchesGrayDataUnlessTheModelAsks)
{
    struct Case {
        std::vector<Device_Features> features;
        BYTE bFlags;
        BYTE bExpectedCode;
    };
    const Case cases[] = {{{}, 0x08, 0x61}, {{26}, 0x00, 0x62}, {{25}, 0x08, 0x62}, {{25}, 0x00, 0x61}};
    for (const Case& c : cases) {
        UseModel(c.features, 0x3000004, 0);
        pIo->replies.push_back(Format(1, 1, 3, c.bFlags, 200, 200, 200));
        DoCalibration(&item, nullptr);
        ASSERT_GE(pIo->exchanges.size(), 2u);
        EXPECT_EQ(pIo->exchanges[1].bCommand[4], c.bExpectedCode);
    }
}

TEST(CalibrationMean, TrimsTheSmallestAndTheLargestSamples)
{
    struct Case {
        std::vector<WORD> values;
        WORD wMean;
    };
    const Case cases[] = {
        {{9, 1, 8, 2, 7, 3, 6, 4, 5, 100}, 5},  // t = 3, h = 1: 1 and 100, 9 dropped; mean of 2..8
        {{30, 10, 20}, 20},                      // t = 0: plain mean
        {{5, 1000, 7, 6}, 6},                    // t = 1, h = 0: the largest dropped
        {{}, 0},
    };
    for (Case c : cases) EXPECT_EQ(BubbleSort(c.values.data(), static_cast<BYTE>(c.values.size())), c.wMean);
}

TEST(ColourMatrix, WordsOfTheWire)
{
    auto wire = [](double x) {
        const WORD w = ConvertDoubleToColorMatrixWord(x);
        BYTE b[2];
        std::memcpy(b, &w, 2);
        return (b[0] << 8) | b[1];
    };
    EXPECT_EQ(wire(1.0), 0x0400);
    EXPECT_EQ(wire(-0.5), 0x11F4);
    EXPECT_EQ(wire(0.299), 0x012B);
    EXPECT_EQ(wire(5.25), 0x04FA) << "integer part modulo 4";
}

TEST_F(Calibration, MatrixForLuminanceChrominanceAndColourModes)
{
    struct Case {
        DWORD dwMode;
        BYTE bFilter;
        Bytes expected;
    };
    const Case cases[] = {
        {0x01000004, 0, {0x01, 0x2B, 0x02, 0x4B, 0x00, 0x72, 0x01, 0xF4, 0x11, 0xA2, 0x10, 0x51, 0x10, 0xA8, 0x11, 0x4B, 0x01, 0xF4}},
        {4, 0, {0x04, 0, 0, 0, 0, 0, 0, 0, 0x04, 0, 0, 0, 0, 0, 0, 0, 0x04, 0}},
        {2, 0, {0x01, 0x2B, 0x02, 0x4B, 0x00, 0x72, 0x01, 0x2B, 0x02, 0x4B, 0x00, 0x72, 0x01, 0x2B, 0x02, 0x4B, 0x00, 0x72}},
    };
    for (const Case& c : cases) {
        UseModel({}, c.dwMode, c.bFilter);
        ASSERT_EQ(DoSendYCCMatrix(&item), 1);
        ASSERT_EQ(pIo->exchanges.size(), 1u);
        EXPECT_EQ(pIo->exchanges[0].bCommand[4], 0x83);
        EXPECT_EQ(pIo->exchanges[0].sent, c.expected) << std::hex << c.dwMode;
    }
}

// Which tables go to which channel, and the inverted tables of feature 33.
TEST_F(Calibration, GammaTablesByModeFilterAndModel)
{
    struct Case {
        std::vector<Device_Features> features;
        DWORD dwMode;
        BYTE bFilter;
        std::vector<std::pair<BYTE, BYTE>> sent;  // channel, first table byte
    };
    // Table n is filled with the value n (feature 33 inverts it).
    const Case cases[] = {
        {{}, 4, 0, {{0, 1}, {1, 2}, {2, 3}}},
        {{}, 2, 2, {{1, 2}}},
        {{27}, 2, 3, {{0, 3}, {1, 3}, {2, 3}}},
        {{43}, 2, 1, {{0, 4}}},
        {{43}, 4, 0, {{0, 4}, {1, 4}, {2, 4}}},
        {{6}, 0x01000004, 0, {{0, 4}, {1, 4}, {2, 4}}},
        {{33}, 2, 2, {{1, static_cast<BYTE>(~2)}}},
    };
    for (const Case& c : cases) {
        UseModel(c.features, c.dwMode, c.bFilter);
        item.wGammaTableSize = 4 * 256;
        item.pGammaTable = new BYTE[2 * 4 * 256];
        for (int n = 0; n < 8; ++n) std::memset(item.pGammaTable + n * 256, n, 256);
        ASSERT_EQ(DoSendGammaTable(&item), 1);
        std::vector<std::pair<BYTE, BYTE>> sent;
        for (const FakeExchange& x : pIo->exchanges) {
            EXPECT_EQ(x.bCommand[4], 0x81);
            ASSERT_EQ(x.sent.size(), 264u);
            EXPECT_EQ(Bytes(x.sent.begin(), x.sent.begin() + 8), (Bytes{0, 0, 1, 0x01, 0x08, 0, x.sent[6], 8}));
            sent.push_back({x.sent[6], x.sent[8]});
        }
        EXPECT_EQ(sent, c.sent) << "mode " << c.dwMode << " filter " << int(c.bFilter);
    }
}

TEST_F(Calibration, InvertedIdentityRampAndAFailedSendStopsTheTables)
{
    UseModel({33}, 4, 0);
    item.wGammaTableSize = 4 * 256;
    item.pGammaTable = new BYTE[2 * 4 * 256];
    for (int i = 0; i < 256; ++i) item.pGammaTable[256 + i] = static_cast<BYTE>(i);
    pIo->replies.push_back({});
    pIo->replies.push_back({{}, false, -MOKU_SYSTEM_ERROR});
    EXPECT_EQ(DoSendGammaTable(&item), 0);
    ASSERT_EQ(pIo->exchanges.size(), 2u) << "the third table is not sent";
    const Bytes& ramp = pIo->exchanges[0].sent;
    EXPECT_EQ(ramp[8], 0xFF);
    EXPECT_EQ(ramp[9], 0xFE);
    EXPECT_EQ(ramp[263], 0x00);
}

}  // namespace
