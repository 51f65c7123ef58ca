// Option word, output angle and the lifecycle of the engine records.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "imagelib/cropdeskew/backing_store.h"
#include "imagelib/cropdeskew/scan_info.h"
#include "imagelib/services/allocator.h"

namespace {

// Checks how option bits, orientations and channel orders are decoded, and how the engine's
// records change between reset, scan information and deletion. The decoding tests compare calls
// with small tables of expected results. The lifecycle tests work on the global record set 0: they
// plant flags, values or image lines in it, usually call cdcSetScanInfo through a helper, and read
// back what was moved, joined or cleared. Because that state outlives a test, the fixture resets
// it before and after, and the last test, which has no fixture, sets the fields it needs itself.
struct DarkBorderCase {
    const char* name;
    uint32_t bits;
    int32_t mode;
};

class DarkBorderMode : public ::testing::TestWithParam<DarkBorderCase> {};

TEST_P(DarkBorderMode, FollowsBitsAndNeedsCropAndDeskew)
{
    const DarkBorderCase& c = GetParam();
    EXPECT_EQ(CDCOptions{c.bits}.darkBorderMode(), c.mode);
}

// Without both of these bits the mode is 0, whatever else is set. With them, bits 12 and 15 are
// needed together for mode 3, and bits 12 and 22 give mode 4; when all three are set, 3 wins. Bit
// 15 without bit 12 counts for nothing.
constexpr uint32_t kCropDeskew = CDCOptions::DoCrop | CDCOptions::DoDeskew;
// The case names become part of the test names, where GoogleTest accepts no spaces, and they must
// differ from one another.
INSTANTIATE_TEST_SUITE_P(
    Options, DarkBorderMode,
    ::testing::Values(
        DarkBorderCase{"Off", kCropDeskew, 0},
        DarkBorderCase{"Erode", kCropDeskew | CDCOptions::DoErodeDarkBorder, 1},
        DarkBorderCase{"Mode3WinsOver4", kCropDeskew | (1u << 12) | (1u << 15) | (1u << 22), 3},
        DarkBorderCase{"Mode4", kCropDeskew | (1u << 12) | (1u << 22), 4},
        DarkBorderCase{"Bit15WithoutBit12", kCropDeskew | (1u << 15), 0},
        DarkBorderCase{"NoCrop", CDCOptions::DoDeskew | (1u << 12) | (1u << 15), 0},
        DarkBorderCase{"NoDeskew", CDCOptions::DoCrop | (1u << 12), 0}),
    [](const auto& info) { return info.param.name; });

// A set bit switches a corner search off, so an option word of 0 has both on. Bit 20 belongs to
// the top and bit 21 to the bottom, and neither affects the other.
TEST(CdcOptions, CornerBitsReadInverted)
{
    EXPECT_EQ(CDCOptions{0}.DoDetectCornerTop(), 1);
    EXPECT_EQ(CDCOptions{1u << 20}.DoDetectCornerTop(), 0);
    EXPECT_EQ(CDCOptions{1u << 21}.DoDetectCornerBottom(), 0);
    EXPECT_EQ(CDCOptions{1u << 20}.DoDetectCornerBottom(), 1);
}

TEST(CdcOutAngle, FoldsAndMapsBySector)
{
    // Angles are first folded into one turn, then mapped to the quarter turn whose sector holds
    // them. A sector includes its lower bound and excludes its upper one: 44 gives 0 but 45 gives
    // 90, and 314 gives 270 but 315 gives 0. For example, 1000 folds to 280 and so gives 270,
    // while -45 folds to 315 and gives 0.
    const std::pair<int64_t, int32_t> cases[] = {{-90, 270}, {44, 0},  {45, 90},   {134, 90}, {135, 180},
                                                 {314, 270}, {315, 0}, {720, 0},   {-45, 0}, {-720, 0},
                                                 {-1, 0},    {225, 270}, {1000, 270}};
    for (const auto& [in, out] : cases) EXPECT_EQ(cdcOutAngleFromOrientation(in), out) << in;
}

// Each test starts from a freshly reset record set 0 and releases it afterwards.
class CdcRecordLifecycle : public ::testing::Test {
protected:
    // The mode is cleared first because KZResetCDC picks the record set by it: with the mode at 1
    // it would reset set 1 and leave set 0 as it was.
    void SetUp() override
    {
        cdcModule().carrierSheetMode = 0;
        KZResetCDC();
    }
    void TearDown() override
    {
        cdcModule().carrierSheetMode = 0;
        KZResetCDC();
        set().in.IsRearSide = 1;
        // The input is deleted with the rear-side flag raised; the flag then goes back to 0 so
        // that it does not linger in the shared record.
        cdcDeleteInputInfo(set().in);
        set().in.IsRearSide = 0;
    }
    static CDCRecordSet& set() { return cdcRecordSet(0); }

    // The lines come from the engine's allocator because the record takes them over: the tests
    // never free them.
    static uint8_t* Lines(int lines, int step, uint8_t value)
    {
        auto* p = static_cast<uint8_t*>(AllocateMemoryInternal(nullptr, uint64_t(lines) * step, 0));
        std::memset(p, value, size_t(lines) * step);
        return p;
    }

    // The row step equals the width, and the default of 8 matches the step of the planted lines.
    // Luminance is requested on each call, so finding it off afterwards is the call's own
    // decision.
    int ScanInfo(CdcSide side, double gap = 0.0, int pageMode = 0, int32_t width = 8)
    {
        CDCScanInfoArgs a;
        a.side = side;
        a.Width = width;
        a.WidthStep = width;
        a.SzEOPGap = gap;
        a.IsPageMode = pageMode;
        a.DoUseBackgroundLum = 1;
        return cdcSetScanInfo(a, set().bg, set().in, set().info);
    }
};

TEST_F(CdcRecordLifecycle, ResetGivesBothHalvesTheirStartValues)
{
    // Nothing is called here: the values are those left by the reset in SetUp. Fields ending in A
    // belong to the front half, those ending in B to the rear.
    CDCRecordSet& s = set();
    EXPECT_EQ(s.bg.BackgroundChrDiffA, 128);
    EXPECT_EQ(s.bg.BackgroundChrDiffB, 128);
    EXPECT_EQ(s.bg.DoDetectHorizontalA, 1);
    EXPECT_EQ(s.bg.DoDetectHorizontalB, 1);
    EXPECT_EQ(s.bg.BackgroundLumDiffA, 18);
    EXPECT_EQ(s.bg.BackgroundLumVDiffB, 18);
    EXPECT_EQ(s.in.nBgMeasuredA, 1);
    EXPECT_EQ(s.in.nBgMeasuredB, 1);
    EXPECT_EQ(s.info.nReferFrontState, 1);
    EXPECT_EQ(s.info.nCSTerminateState, 1);
    EXPECT_FLOAT_EQ(s.info.fScaleX, 1.0f);
    EXPECT_EQ(s.info.nDocPos_Top, -1);
    EXPECT_EQ(s.bg.DoUseBackgroundLum, 1);
    EXPECT_EQ(s.bg.DoUseBackgroundChr, 1);
    EXPECT_DOUBLE_EQ(s.in.SzEOPGap, 0.04);
}

TEST_F(CdcRecordLifecycle, RearResetLeavesFrontHalfAlone)
{
    CDCRecordSet& s = set();
    s.bg.BackgroundChrDiffA = 40;
    s.bg.IsBgValidA = 1;
    // A reset of the front would bring this back to 1, so a 0 that survives shows that the rear
    // reset passes it by.
    s.info.nReferFrontState = 0;
    s.info.dAngleLastA = 1.5;
    s.bg.IsBgValidB = 1;
    s.info.dAngleLastB = 2.5;
    cdcResetInfo(CdcSide::Rear, s.bg, s.in, s.info, s.doc, s.out);
    EXPECT_EQ(s.bg.BackgroundChrDiffA, 40);
    EXPECT_EQ(s.bg.IsBgValidA, 1);
    EXPECT_DOUBLE_EQ(s.info.dAngleLastA, 1.5);
    EXPECT_EQ(s.info.nReferFrontState, 0);
    EXPECT_EQ(s.bg.IsBgValidB, 0);
    EXPECT_DOUBLE_EQ(s.info.dAngleLastB, 0.0);
}

TEST_F(CdcRecordLifecycle, CarrierSheetResetUsesSetOneAndClearsFlag)
{
    CDCRecordSet& cs = cdcRecordSet(1);
    // The two sets get different marks, neither of them the start value 128, so it is plain which
    // one the reset reached.
    cs.bg.BackgroundChrDiffB = 7;
    set().bg.BackgroundChrDiffB = 9;
    cdcModule().carrierSheetMode = 1;
    EXPECT_EQ(KZResetCDC(), 1);
    EXPECT_EQ(cdcModule().carrierSheetMode, 0);
    EXPECT_EQ(cs.bg.BackgroundChrDiffB, 128);
    EXPECT_EQ(set().bg.BackgroundChrDiffB, 9);
}

TEST_F(CdcRecordLifecycle, OutputDeleteKeepsSavedFrontSize)
{
    CDCOut& out = set().out;
    // Both widths start at the same value, so the checks can tell the cleared one from the kept
    // one.
    out.OutWidth = 100;
    out.SavedOutWidth = 100;
    out.SavedOutHeight = 200;
    out.IsFrontLFSValid = 1;
    out.pbyOutMaskROI = static_cast<uint8_t*>(AllocateMemoryInternal(nullptr, 16, 0));
    cdcDeleteOutputInfo(out);
    EXPECT_EQ(out.OutWidth, 0);
    EXPECT_EQ(out.pbyOutMaskROI, nullptr);
    EXPECT_EQ(out.SavedOutWidth, 100);
    EXPECT_EQ(out.SavedOutHeight, 200);
    EXPECT_EQ(out.IsFrontLFSValid, 1);
}

// Page mode stores 0 whatever gap is given. Otherwise a small gap is raised, 0.05 to 0.08, while
// 0.3 passes unchanged.
TEST_F(CdcRecordLifecycle, EndOfPageGap)
{
    ASSERT_EQ(ScanInfo(CdcSide::Front, 0.05, 1), 1);
    EXPECT_DOUBLE_EQ(set().in.SzEOPGap, 0.0);
    ASSERT_EQ(ScanInfo(CdcSide::Front, 0.05, 0), 1);
    EXPECT_DOUBLE_EQ(set().in.SzEOPGap, 0.08);
    ASSERT_EQ(ScanInfo(CdcSide::Front, 0.3, 0), 1);
    EXPECT_DOUBLE_EQ(set().in.SzEOPGap, 0.3);
}

TEST_F(CdcRecordLifecycle, MovesBackgroundFlagAndClearsHalfError)
{
    CDCRecordSet& s = set();
    s.info.nErrorB = 1;
    // The reset left nBgMeasuredB at 1. This first call moves it into nIsBgStrip and clears it, so
    // the second call finds 0 and the strip no longer counts as background. The front's flag stays
    // untouched.
    ASSERT_EQ(ScanInfo(CdcSide::Rear), 1);
    EXPECT_EQ(s.in.nIsBgStrip, 1);
    EXPECT_EQ(s.in.nBgMeasuredB, 0);
    EXPECT_EQ(s.in.nBgMeasuredA, 1);
    EXPECT_EQ(s.info.nErrorB, 0);
    EXPECT_EQ(s.in.IsRearSide, 1);
    ASSERT_EQ(ScanInfo(CdcSide::Rear), 1);
    EXPECT_EQ(s.in.nIsBgStrip, 0);
}

TEST_F(CdcRecordLifecycle, SecondStripWithoutCarryMovesNextExtension)
{
    CDCIn& in = set().in;
    in.pTopExImageANext = Lines(5, 8, 0x11);
    in.nTopExImageANextLines = 5;
    in.nTopExImageANextStep = 8;
    ASSERT_EQ(ScanInfo(CdcSide::Front), 1);
    EXPECT_EQ(in.nCarryLines, 0);
    EXPECT_EQ(in.nTopExImageALines, 5);
    ASSERT_NE(in.pTopExImageA, nullptr);
    // Five lines of 8 bytes make 40, so index 39 is the last byte and shows that the block arrived
    // whole.
    EXPECT_EQ(in.pTopExImageA[39], 0x11);
    EXPECT_EQ(in.pTopExImageANext, nullptr);
    EXPECT_EQ(in.nTopExImageANextLines, 0);
}

TEST_F(CdcRecordLifecycle, CarryOverAppendsNextPageLinesBelowExtension)
{
    CDCIn& in = set().in;
    in.pTopExImageBNext = Lines(20, 8, 0xAA);
    in.nTopExImageBNextLines = 20;
    in.nTopExImageBNextStep = 8;
    in.pTopImageBNext = Lines(30, 8, 0x55);
    in.nTopImageBNextLines = 30;
    in.nTopImageBNextStep = 8;
    ASSERT_EQ(ScanInfo(CdcSide::Rear), 1);
    EXPECT_EQ(in.nCarryLines, 30);
    ASSERT_EQ(in.nTopExImageBLines, 50);
    for (int line = 0; line < 50; ++line)
        EXPECT_EQ(in.pTopExImageB[line * 8 + 3], line < 20 ? 0xAA : 0x55) << line;
    EXPECT_EQ(in.pTopImageBNext, nullptr);
    EXPECT_EQ(in.nTopImageBNextLines, 0);
    EXPECT_EQ(in.nTopExImageALines, 0);
}

TEST_F(CdcRecordLifecycle, CarriedLinesWithoutExtensionBecomeIt)
{
    CDCIn& in = set().in;
    in.pTopImageANext = Lines(30, 8, 0x55);
    in.nTopImageANextLines = 30;
    in.nTopImageANextStep = 8;
    // With no extension to join, the total is just the 30 carried lines.
    ASSERT_EQ(ScanInfo(CdcSide::Front), 1);
    EXPECT_EQ(in.nCarryLines, 30);
    EXPECT_EQ(in.nTopExImageALines, 30);
    EXPECT_EQ(in.pTopImageANext, nullptr);
}

TEST_F(CdcRecordLifecycle, UnevenBackingEndsTurnOffLuminance)
{
    CDCRecordSet& s = set();
    s.bg.IsBgValidA = 1;
    s.bg.backgroundValA = 40;
    // One end lies 9 above the middle value and the other end equals it; that is enough to drop
    // the luminance test. A line pair, set further down, keeps it on with the same values.
    s.bg.backgroundValLA = 49;
    s.bg.backgroundValRA = 40;
    ASSERT_EQ(ScanInfo(CdcSide::Front), 1);
    EXPECT_EQ(s.bg.DoUseBackgroundLum, 0);
    s.bg.IsLinePairA = 1;
    ASSERT_EQ(ScanInfo(CdcSide::Front), 1);
    EXPECT_EQ(s.bg.DoUseBackgroundLum, 1);
}

// The backing is measured once per job; a later, wider sheet reads its columns through
// the compensation and the line pair (the sanitizer sees any read past them).
TEST_F(CdcRecordLifecycle, AWiderSheetNeverReadsPastTheBackingOfANarrowerOne)
{
    CDCRecordSet& s = set();
    const std::vector<int32_t> comp(8, 5), line(8, 200);
    ASSERT_EQ(cdcSetBackgroundInfo(0, 1, 1, 1, comp.data(), 8, 1, line.data(), 8, &s.bg, &s.in, 200, 18, 18, 0, 0,
                                   128, 200, 200, 0, 0, 0, 0),
              1);
    // Checking the measured width first proves that the line pair was there, so its loss below
    // comes from the wider sheet.
    ASSERT_EQ(ScanInfo(CdcSide::Front, 0.0, 0, 8), 1);
    EXPECT_EQ(s.bg.IsLinePairA, 1) << "a sheet of the measured width keeps the line pair";

    // At twice the width the compensation is extended with zeros, column 7 being the last measured
    // one, but the line pair is given up: its flag and both pointers are cleared together.
    ASSERT_EQ(ScanInfo(CdcSide::Front, 0.0, 0, 16), 1);
    ASSERT_NE(s.bg.pBgPixelCompA, nullptr);
    EXPECT_EQ(s.bg.pBgPixelCompA[7], 5) << "the measured columns keep their compensation";
    EXPECT_EQ(s.bg.pBgPixelCompA[15], 0) << "the new columns get none";
    EXPECT_EQ(s.bg.IsLinePairA, 0);
    EXPECT_EQ(s.bg.pBgLineA, nullptr);
    EXPECT_EQ(s.bg.pBgLine2A, nullptr);
}

TEST(CdcChannelSequence, PositionsPerSequence)
{
    struct Case {
        int32_t channels, sequence, rc;
        int32_t pos[4];
    };
    // The positions are byte offsets within a pixel for red, green, blue and the fourth channel.
    // Sequence 5 has its fourth channel first, so the colours start at 1. Three-byte pixels get 0
    // in the last entry, and one-byte pixels have just the first entry written.
    const Case cases[] = {
        {3, 0, 1, {0, 1, 2, 0}}, {3, 1, 1, {0, 1, 2, 0}}, {3, 3, 1, {2, 1, 0, 0}},
        {4, 2, 1, {0, 1, 2, 3}}, {4, 4, 1, {2, 1, 0, 3}}, {4, 5, 1, {1, 2, 3, 0}},
        {1, 3, 1, {0, -7, -7, -7}},
    };
    for (const Case& c : cases) {
        // No valid offset is negative, so a -7 that remains marks an entry the call did not write.
        int32_t pos[4] = {-7, -7, -7, -7};
        ASSERT_EQ(cdcGetRGBChannelSequence(c.channels, c.sequence, pos), c.rc);
        for (int i = 0; i < 4; ++i) EXPECT_EQ(pos[i], c.pos[i]) << c.channels << "/" << c.sequence << " " << i;
    }
}

TEST(CdcChannelSequence, RefusesWrongArgumentsAndThreeBytePixelsWithFourByteOrders)
{
    int32_t pos[4];
    EXPECT_EQ(cdcGetRGBChannelSequence(2, 0, pos), -2);
    EXPECT_EQ(cdcGetRGBChannelSequence(3, 6, pos), -2);
    EXPECT_EQ(cdcGetRGBChannelSequence(3, 1, nullptr), -2);
    // These orders are valid in themselves but need four bytes, hence a code of their own, -4,
    // apart from the -2 for bad arguments. The format check has to agree with it.
    for (int seq : {2, 4, 5}) {
        EXPECT_EQ(cdcGetRGBChannelSequence(3, seq, pos), -4) << seq;
        EXPECT_FALSE(cdcIsSupportedFormat(8, 3, seq)) << seq;
        EXPECT_TRUE(cdcIsSupportedFormat(8, 4, seq)) << seq;
    }
}

TEST(CdcTerminateState, StoredOnlyWithReferFront)
{
    cdcModule().carrierSheetMode = 0;
    CDCInfo& info = cdcRecordSet(0).info;
    info.nCSTerminateState = 1;
    // With both refer flags off the 5 is dropped and the state stays 1; the crop flag alone is
    // enough for it to be stored.
    info.DoCropReferFront = info.DoDeskewReferFront = 0;
    cdcSetCSTerminateState(5);
    EXPECT_EQ(info.nCSTerminateState, 1);
    info.DoCropReferFront = 1;
    cdcSetCSTerminateState(5);
    EXPECT_EQ(info.nCSTerminateState, 5);
    // Record set 0 outlives this test, so the flag is put back.
    info.DoCropReferFront = 0;
}

}  // namespace
