/*
 * Runs the recognisers for the bar patterns, type 5 and types 1 and 2, on drawn sheets. The
 * fixture draws a sample, installs it in the shared CDCInfo and picks the recogniser from the
 * drawing's pattern. Tests that loop over drawings reset the record after each one, because a
 * recognition writes its borders there. The remaining tests cover the limits of the match, skipped
 * runs, a failed allocation and the module flag.
 */
#include <unistd.h>

#include "imagelib/cropdeskew/carrier_pattern_bars.h"
#include "tests/imagelib/cropdeskew/carrier_recognition_fixture.h"

namespace {

auto t5(int rear = 0, int duplex = 0, int type = 17)
{
    return [=](auto... out) { return cdcsCSRecognition_T5(0, rear, duplex, type, out...); };
}
auto t1t2(int type, int rear = 0, int duplex = 0)
{
    return [=](auto... out) { return cdcsCSRecognition_T1T2(0, rear, duplex, type, out...); };
}

class BarPatternTest : public CarrierRecognitionTest {
protected:
    RecognitionOut recognise(const SheetDrawing& d, int type)
    {
        sample = std::make_unique<CarrierSheetSample>(d);
        sample->install(info());
        return d.pattern == SheetPattern::Type5 ? run(t5(0, 0, type)) : run(t1t2(type));
    }
    std::unique_ptr<CarrierSheetSample> sample;
};

TEST_F(BarPatternTest, EveryBarTypeIsFoundSkewedStoredAndMirrored)
{
    // The invert result has opposite senses in the two families: a stored type 5 pattern reports 1
    // and a mirrored one 0, while types 1 and 2 report 0 when stored and 1 when mirrored. The
    // requested type need not equal the one found: 31 still yields 17, and 0 yields 1.
    struct Case {
        SheetPattern pattern;
        int type;
        bool mirrored;
        double angle;
        int isCS, invert;
    } cases[] = {
        {SheetPattern::Type5, 17, false, 3, 17, 1},   {SheetPattern::Type5, 31, true, -3, 17, 0},
        {SheetPattern::Type1Or2, 1, false, -3, 1, 0}, {SheetPattern::Type1Or2, 0, true, 3, 1, 1},
        {SheetPattern::Type1Or2, 2, false, 3, 2, 0},  {SheetPattern::Type1Or2, 2, true, -3, 2, 1},
    };
    for (const Case& c : cases) {
        SheetDrawing d;
        d.pattern = c.pattern, d.mirrored = c.mirrored, d.angle = c.angle;
        const std::string what = "type " + std::to_string(c.type) + (c.mirrored ? " mirrored" : " stored") + " at " +
                                 std::to_string(c.angle);
        const RecognitionOut r = recognise(d, c.type);
        EXPECT_EQ(r.rc, 1) << what;
        EXPECT_EQ(r.isCS, c.isCS) << what;
        EXPECT_EQ(r.invert, c.invert) << what;
        const double cs = std::cos(c.angle * 0.01745329), r100 = CarrierSheetSample::kDpi;
        // Ends within a cell of the drawn ones; type 2 ends 0.197 in short on its open side.
        const double g = c.type == 2 ? 0.197 : 0;
        // The short end of type 2 is on the left when stored and on the right when mirrored, so
        // the gap is taken from one end only. Either way the expected width is 8.593 - 0.197 =
        // 8.396 inches before the skew.
        EXPECT_NEAR(r.leftX, (d.leftIn + (c.mirrored ? 0 : g)) * cs * r100, 13) << what;
        EXPECT_NEAR(r.rightX, (d.leftIn + 8.593 - (c.mirrored ? g : 0)) * cs * r100, 13) << what;
        EXPECT_NEAR(r.leftY, topAt(d, *sample, r.leftX), 2) << what;
        EXPECT_NEAR(r.rightY, topAt(d, *sample, r.rightX), 2) << what;
        EXPECT_NEAR(r.height, 0.835, 0.02) << what;
        EXPECT_NEAR(info().CroppingInfo.nBorderPos_T_Y, d.topIn * r100, 2) << what;
        info() = CDCInfo{};
    }
}

TEST_F(BarPatternTest, CountBoundsDecideWhetherTheRowsAreMatched)
{
    // The type 1 pattern alone gives 9 bright samples and 5 transitions; bright cells
    // beside it add to both without touching the match.
    using Cells = std::vector<std::pair<int, int>>;
    // Expands each pair of start and count into single cells with first index 0, so {70, 4}
    // becomes cells 70 to 73.
    auto groups = [](std::initializer_list<std::pair<int, int>> runs) {
        Cells cells;
        for (auto [from, count] : runs)
            for (int i = 0; i < count; ++i) cells.push_back({0, from + i});
        return cells;
    };
    // Each pair of rows lies on the two sides of one limit. The runs of 4, 4, 4, 4 and 2 add 18 to
    // the pattern's 9 bright samples and make 27; one more cell makes 28 and is refused. Ten
    // separate cells raise the 5 transitions to 15 and an eleventh to 16, while the bright count
    // stays at 19 or 20, well inside its own limits.
    struct Case {
        const char* what;
        Cells extra, removed;
        int isCS;
    } cases[] = {
        {"6 bright", {}, {{0, 65}, {0, 66}, {0, 67}}, 1},
        {"5 bright", {}, {{0, 65}, {0, 66}, {0, 67}, {1, 61}}, 0},
        {"27 bright", groups({{-15, 4}, {-10, 4}, {-5, 4}, {70, 4}, {75, 2}}), {}, 1},
        {"28 bright", groups({{-15, 4}, {-10, 4}, {-5, 4}, {70, 4}, {75, 3}}), {}, 0},
        {"15 transitions", groups({{-15, 1}, {-13, 1}, {-11, 1}, {-9, 1}, {-7, 1}, {-5, 1}, {-3, 1}, {71, 1}, {73, 1},
                                   {75, 1}}),
         {}, 1},
        {"16 transitions", groups({{-15, 1}, {-13, 1}, {-11, 1}, {-9, 1}, {-7, 1}, {-5, 1}, {-3, 1}, {71, 1}, {73, 1},
                                   {75, 1}, {77, 1}}),
         {}, 0},
    };
    for (const Case& c : cases) {
        SheetDrawing d;
        d.extraBright = c.extra, d.removed = c.removed;
        EXPECT_EQ(recognise(d, 1).isCS, c.isCS) << c.what;
        info() = CDCInfo{};
    }
}

TEST_F(BarPatternTest, BarThresholdAbove180MeansNoPattern)
{
    // The two dark levels are one step apart, so this pins the exact point where the pattern is
    // given up. The type 5 drawing below reaches that point four levels later.
    for (auto [dark, isCS] : {std::pair{152, 1}, {153, 0}}) {
        SheetDrawing d;
        d.dark = dark;
        EXPECT_EQ(recognise(d, 1).isCS, isCS) << dark;
        info() = CDCInfo{};
    }
    for (auto [dark, isCS] : {std::pair{156, 17}, {157, 0}}) {
        SheetDrawing d;
        d.pattern = SheetPattern::Type5, d.dark = dark;
        EXPECT_EQ(recognise(d, 17).isCS, isCS) << dark;
        info() = CDCInfo{};
    }
}

TEST_F(BarPatternTest, SkippedPassesWriteNothing)
{
    SheetDrawing d;
    sample = std::make_unique<CarrierSheetSample>(d);
    sample->install(info());
    captureLog();
    RecognitionOut r = run(t5(0, 0, 16));
    EXPECT_EQ(r.rc, 1);
    EXPECT_EQ(r.isCS, -1);
    // The message is counted twice for one call because the recogniser makes two passes and each
    // one is skipped.
    EXPECT_EQ(logCount("Skip the recognition of Type 5 of Carrier sheet."), 2);
    EXPECT_EQ(run(t1t2(4)).isCS, -1);
    EXPECT_EQ(logCount("Skip the recognition of Type 1 & 2 of Carrier sheet."), 2);

    RecognitionOut frontHadNone;
    frontHadNone.isCS = 0;
    // The front's result of 0 is passed in, so the rear pass of a duplex sheet has nothing to look
    // for and leaves the ends at -1.
    r = run(t1t2(1, 1, 1), frontHadNone);
    EXPECT_EQ(r.rc, 1);
    EXPECT_EQ(r.leftX, -1);

    info().nErrorA = 1;
    EXPECT_EQ(run(t1t2(1)).isCS, -1);
}

TEST_F(BarPatternTest, MemoryFailureInFirstPassFallsBackToTheSecond)
{
    SheetDrawing d;
    sample = std::make_unique<CarrierSheetSample>(d);
    sample->install(info());
    // Only the first pass loses its memory. The call must still report success and the type, where
    // a failure that was passed on would show in rc.
    cdcFailWorkAllocation(1);
    RecognitionOut r = run(t1t2(1));
    EXPECT_EQ(r.rc, 1);
    EXPECT_EQ(r.isCS, 1);
}

// The module flag no recogniser reads: a recognition runs the same with it set.
TEST_F(BarPatternTest, ModuleFlagChangesNoRecognition)
{
    SheetDrawing d;
    sample = std::make_unique<CarrierSheetSample>(d);
    sample->install(info());
    const RecognitionOut plain = run(t1t2(1));
    EXPECT_EQ(cdcsSetModuleFlag(), 1);
    // Installs the sample again, since the first run has written to the record and both runs must
    // start from the same state.
    sample->install(info());
    const RecognitionOut flagged = run(t1t2(1));
    EXPECT_EQ(cdcsClearModuleFlag(), 0);
    EXPECT_EQ(flagged.isCS, plain.isCS);
    EXPECT_EQ(flagged.leftX, plain.leftX);
}

}  // namespace
