/*
 * Runs the type 3 and 4 recogniser on drawn sheets that carry a band across the top. Each test
 * draws a sample, installs it in the shared CDCInfo, runs the recogniser through the fixture and
 * compares the outputs with the drawing's geometry. An output still at -1 means that the
 * recogniser did not write it, which is how skipped runs are told from failed searches.
 */
#include <unistd.h>

#include <memory>

#include "imagelib/cropdeskew/carrier_pattern_band.h"
#include "tests/imagelib/cropdeskew/carrier_recognition_fixture.h"

namespace {

auto t3t4(int type, int rear = 0, int duplex = 0)
{
    return [=](auto... out) { return cdcsCSRecognition_T3T4(rear, duplex, type, out...); };
}

class BandPatternTest : public CarrierRecognitionTest {
protected:
    void draw(const SheetDrawing& d)
    {
        sample = std::make_unique<CarrierSheetSample>(d);
        sample->install(info());
    }
    std::unique_ptr<CarrierSheetSample> sample;
};

TEST_F(BandPatternTest, BandOfTheEnabledTypeIsFoundSkewed)
{
    struct Case {
        int type;
        double bandWidth, angle;
        int isCS;
    } cases[] = {{13, 8.593, 3, 13}, {5, 8.593, -3, 5}, {8, 8.396, -3, 8}, {12, 8.396, 3, 12}, {9, 8.396, 0, 8 | 1}};
    for (const Case& c : cases) {
        SheetDrawing d;
        d.pattern = SheetPattern::Band, d.bandWidthIn = c.bandWidth, d.angle = c.angle;
        draw(d);
        const RecognitionOut r = run(t3t4(c.type));
        const std::string what = "type " + std::to_string(c.type) + " at " + std::to_string(c.angle);
        // Skew shortens the horizontal extent by the cosine. At 3 degrees and 100 samples per
        // inch, a band of 8.593 inches spans about 858.1 columns where it would span 859.3
        // upright.
        const double cs = std::cos(c.angle * 0.01745329);
        EXPECT_EQ(r.rc, 1) << what;
        EXPECT_EQ(r.isCS, c.isCS) << what;
        EXPECT_EQ(r.invert, 0) << what;
        EXPECT_NEAR(r.leftX, d.leftIn * cs * 100, 3) << what;
        EXPECT_NEAR(r.rightX, (d.leftIn + c.bandWidth) * cs * 100, 3) << what;
        EXPECT_NEAR(r.leftY, topAt(d, *sample, r.leftX), 2) << what;
        EXPECT_NEAR(r.rightY, topAt(d, *sample, r.rightX), 2) << what;
        EXPECT_EQ(r.height, 0.475) << what;
        EXPECT_NEAR(info().CroppingInfo.nBorderPos_T_Y, d.topIn * 100, 2) << what;
        // Resets the record so that borders found for one type cannot pass for the result of the
        // next.
        info() = CDCInfo{};
    }
}

TEST_F(BandPatternTest, ShortBandIsNotTakenButStillGivesTheHeight)
{
    SheetDrawing d;
    d.pattern = SheetPattern::Band, d.bandWidthIn = 6;
    draw(d);
    const RecognitionOut r = run(t3t4(5));
    EXPECT_EQ(r.isCS, 0);
    // The or of the four is zero only if each of them is zero.
    EXPECT_EQ(r.leftX | r.rightX | r.leftY | r.rightY, 0);
    EXPECT_EQ(r.height, 0.475);
}

TEST_F(BandPatternTest, SampleNoWiderThanSixInchesIsNotSearched)
{
    captureLog();
    for (auto [width, searched] : {std::pair{6.0, 0}, {6.01, 1}}) {
        SheetDrawing d;
        d.pattern = SheetPattern::Band, d.widthIn = width, d.leftIn = 0.5, d.bandWidthIn = 5;
        draw(d);
        // The 5 inch band is too short to be accepted at either width, so only the log line tells
        // whether the search ran.
        EXPECT_EQ(run(t3t4(8)).isCS, 0) << width;
        info() = CDCInfo{};
        EXPECT_EQ(logCount("Get sample projection."), searched) << width;
    }
}

TEST_F(BandPatternTest, SkipsWriteNothingAndMemoryFailuresClearTheOutputs)
{
    SheetDrawing d;
    d.pattern = SheetPattern::Band;
    draw(d);
    captureLog();
    EXPECT_EQ(run(t3t4(4)).isCS, -1);
    EXPECT_EQ(logCount("Skip the recognition of Type 3 & 4 of Carrier sheet."), 1);
    RecognitionOut frontHadNone;
    frontHadNone.isCS = 0;
    // A rear pass in duplex is skipped when the front found no sheet, so leftX keeps its -1.
    EXPECT_EQ(run(t3t4(13, 1, 1), frontHadNone).leftX, -1);

    const int top = info().CroppingInfo.nBorderPos_T_Y;
    for (int failAt : {1, 2}) {
        cdcFailWorkAllocation(failAt);
        const RecognitionOut r = run(t3t4(13));
        // Disarms the failure before the next run. The failed run has cleared the type and the
        // ends but left the height at -1 and the top border as it was.
        cdcFailWorkAllocation(0);
        EXPECT_EQ(r.rc, -9) << failAt;
        EXPECT_EQ(r.isCS, 0) << failAt;
        EXPECT_EQ(r.leftX | r.rightX, 0) << failAt;
        EXPECT_EQ(r.height, -1) << failAt;
        EXPECT_EQ(info().CroppingInfo.nBorderPos_T_Y, top) << failAt;
    }
    EXPECT_EQ(logCount("AllocatedSize=4800"), 1);
    EXPECT_EQ(logCount("AllocatedSize=4864"), 1);

    info().nErrorA = 1;
    EXPECT_EQ(run(t3t4(13)).isCS, -1);
}

}  // namespace
