#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <cstring>
#include <string>
#include <unistd.h>

#include "imagelib/cropdeskew/carrier_crop.h"
#include "imagelib/cropdeskew/carrier_document_band.h"
#include "imagelib/cropdeskew/carrier_sheet_level.h"
#include "imagelib/cropdeskew/carrier_sheet_state.h"
#include "imagelib/cropdeskew/cdc_memory.h"
#include "imagelib/services/logger.h"
#include "tests/imagelib/cropdeskew/carrier_document_sample.h"

namespace {

struct CropArgs {
    int rear = 0, duplex = 0, passCrop = 0, black = 0, a5 = 0;
    double ptnHeight = 0.84;
    int deskewAgain = 0, notTopAligned = 0;
};

bool sameBox(const CroppingInfo& a, const CroppingInfo& b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

class CarrierCropTest : public ::testing::Test {
protected:
    void SetUp() override { cdcModule().carrierSheetMode = 1; }
    void TearDown() override
    {
        cdcFailWorkAllocation(0);
        SetDebugLevel(0);
        if (!logDir_.empty()) std::filesystem::remove_all(logDir_);
        cdcRecordSet(1) = CDCRecordSet{};  // the sample buffers belong to the drawings
        cdcsSettings() = CDCSSettings{};
        cdcModule().carrierSheetMode = 0;
    }
    CDCRecordSet& set() { return cdcRecordSet(1); }
    CroppingInfo& box() { return set().info.CroppingInfo; }

    static int crop(const CarrierDocumentSample& s, const CropArgs& a = {}, double* remain = nullptr)
    {
        int32_t lx, ly, rx, ry;
        s.patternEnds(&lx, &ly, &rx, &ry);
        double r = -1;
        return cdcsCSCropDeskew(remain ? remain : &r, a.rear, a.duplex, a.passCrop, a.black, a.a5, a.ptnHeight, 0, 1,
                                a.deskewAgain, a.notTopAligned, lx, ly, rx, ry, 0);
    }

    void captureLog()
    {
        logDir_ = (std::filesystem::temp_directory_path() / ("carrier-crop-" + std::to_string(::getpid()))).string();
        std::filesystem::create_directories(logDir_);
        SetDebugPath(logDir_.c_str());
        SetDebugLevel(0x80000009);
    }
    // The value of the last log line "<stage>: Cropping-Info->nBorderPos_<name>=".
    int logged(const std::string& stage, const std::string& name) const
    {
        std::ifstream in(logDir_ + "/DebugLog.Log");
        std::stringstream s;
        s << in.rdbuf();
        const std::string log = s.str(), key = stage + ": Cropping-Info->nBorderPos_" + name + "=";
        const size_t at = log.rfind(key);
        return at == std::string::npos ? -99999 : std::atoi(log.c_str() + at + key.size());
    }

    std::string logDir_;
};

// The found box lies on the drawn document's edges: in the drawing's own frame, the left
// and right points on its sides and the bottom on its bottom; the top stays just below
// the pattern band when the document is aligned with the sheet's top.
TEST_F(CarrierCropTest, TheDocumentInsideTheSheetIsCroppedAtEverySkew)
{
    for (double angle : {0.0, 3.0, -3.0}) {
        CarrierDocumentDrawing d;
        d.angle = angle;
        CarrierDocumentSample s(d);
        s.install(set());
        set().info.DoKeepShadow = 1;
        ASSERT_EQ(crop(s), 1) << angle;
        EXPECT_EQ(set().info.nErrorA, 0);
        const double th = -angle * 0.01745329, sn = std::sin(th), cs = std::cos(th);
        // u across and v down the unturned drawing.
        auto u = [&](int x, int y) { return d.W / 2.0 + (x - d.W / 2.0) * cs + (y - d.H / 2.0) * sn; };
        auto v = [&](int x, int y) { return d.H / 2.0 - (x - d.W / 2.0) * sn + (y - d.H / 2.0) * cs; };
        const CroppingInfo& c = box();
        EXPECT_NEAR(v(c.nBorderPos_T_X, c.nBorderPos_T_Y), d.sheetT + d.band + 4, 2) << angle;
        EXPECT_NEAR(u(c.nBorderPos_L_X, c.nBorderPos_L_Y), d.docL, 3) << angle;
        EXPECT_NEAR(u(c.nBorderPos_R_X, c.nBorderPos_R_Y), d.docR, 3) << angle;
        EXPECT_NEAR(v(c.nBorderPos_B_X, c.nBorderPos_B_Y), d.docB, 3) << angle;
        set() = CDCRecordSet{};
    }
}

// At 100 dpi the top moves 4 lines down, the bottom 2 up, the left border 2 right and the
// right border 2 left of where the searches left them (no shadow requested).
TEST_F(CarrierCropTest, FinalMarginsMoveEachBorderInwards)
{
    CarrierDocumentSample s{CarrierDocumentDrawing{}};
    s.install(set());
    set().info.DoKeepShadow = 1;
    captureLog();
    ASSERT_EQ(crop(s), 1);
    EXPECT_EQ(logged("Out", "T_Y") - logged("Ing", "T_Y"), 4);
    EXPECT_EQ(logged("Out", "B_Y") - logged("Ing", "B_Y"), -2);
    EXPECT_EQ(logged("Out", "L_X") - logged("Ing", "L_X"), 2);
    EXPECT_EQ(logged("Out", "R_X") - logged("Ing", "R_X"), -2);
    EXPECT_NEAR(set().info.dTopOffset, (1350 - 1338) / 100.0 + 0.02, 1e-9);  // moved up to the 12.59-in line, then 2 more
}

// Whatever way the call ends, the edge map (frame included) and the sample are as they
// were; a failed side keeps the border points it came with.
TEST_F(CarrierCropTest, EdgeMapAndSampleAreUnchangedOnEveryPath)
{
    struct Path {
        const char* name;
        std::function<void(CDCRecordSet&, CropArgs&)> prepare;
        int rc;
        bool failed;
        int topShift;  // a side that failed after the pattern shift keeps its top below the band
    };
    const Path paths[] = {
        {"done", [](CDCRecordSet&, CropArgs&) {}, 1, false, 0},
        {"top search and skew again", [](CDCRecordSet&, CropArgs& a) { a.notTopAligned = 1; }, 1, false, 0},
        {"too small below the pattern", [](CDCRecordSet&, CropArgs& a) { a.ptnHeight = 12.5; }, 2, true, 0},
        {"no memory for the edge copy", [](CDCRecordSet&, CropArgs&) { cdcFailWorkAllocation(1); }, -9, true, 0},
        {"no memory for the profiles", [](CDCRecordSet&, CropArgs&) { cdcFailWorkAllocation(2); }, -9, true, 0},
        {"no memory in the left search", [](CDCRecordSet&, CropArgs&) { cdcFailWorkAllocation(3); }, -9, true, 84},
        {"rear cropped from the front",
         [](CDCRecordSet& s, CropArgs& a) {
             a.rear = 1, s.info.DoCropReferFront = 1, s.info.nCSTerminateState = 0, s.info.nErrorA = 1;
         },
         1, true, 0},
    };
    for (const Path& p : paths) {
        CarrierDocumentSample s{CarrierDocumentDrawing{}};
        CropArgs args;
        s.install(set(), CdcSide::Front);
        s.install(set(), CdcSide::Rear);
        p.prepare(set(), args);
        const auto edge = s.edge, lum = s.lum;
        CroppingInfo entry = box();
        EXPECT_EQ(crop(s, args), p.rc) << p.name;
        EXPECT_TRUE(s.edge == edge) << p.name;
        EXPECT_TRUE(s.lum == lum) << p.name;
        EXPECT_EQ(args.rear ? set().info.nErrorB : set().info.nErrorA, p.failed ? 1 : 0) << p.name;
        if (p.failed) {
            entry.nBorderPos_T_Y += p.topShift;
            EXPECT_TRUE(sameBox(box(), entry)) << p.name;
        }
        cdcFailWorkAllocation(0);
        set() = CDCRecordSet{};
    }
}

TEST_F(CarrierCropTest, RearCroppedFromTheFrontTakesTheFrontsRemainingLength)
{
    CarrierDocumentDrawing d;
    d.sheetB = d.docB;  // the sheet ends with the document: the rest of the sheet is missing
    CarrierDocumentSample s(d);
    s.install(set());
    set().info.DoCropReferFront = 1;
    double front = -1;
    ASSERT_EQ(crop(s, {}, &front), 1);
    EXPECT_GT(front, 0);
    EXPECT_DOUBLE_EQ(cdcsSettings().dFrontRemainLength, front);

    set().info.nCSTerminateState = 0;
    CropArgs rear;
    rear.rear = rear.duplex = 1;
    double remain = -1;
    EXPECT_EQ(crop(s, rear, &remain), 1);
    EXPECT_DOUBLE_EQ(remain, front);
    EXPECT_EQ(set().info.nErrorB, 0);
}

// The document's expected length: 6.2 inch when its bottom lies a quarter inch (over
// |cos|) above the 6.2-inch line, 12.59 inch a quarter inch below it, A5 deciding in
// between, and always 12.59 when the sample runs 4 inch or more past that line.
TEST(CarrierDocumentBandTest, ExpectedLengthFollowsTheBottomAndTheSheet)
{
    struct Case {
        int bottomY, H, a5, length;
    };
    // Top at row 100: the 6.2-inch line is row 720, the undecided band 695 .. 744.
    const Case cases[] = {{694, 1000, 0, 620}, {695, 1000, 0, 1259}, {695, 1000, 1, 620},  {744, 1000, 1, 620},
                          {745, 1000, 1, 1259}, {600, 1119, 1, 620}, {600, 1120, 1, 1259}, {600, 1120, 0, 1259}};
    for (const Case& k : cases) {
        CroppingInfo c;
        c.nBorderPos_T_X = c.nBorderPos_B_X = 450, c.nBorderPos_T_Y = 100, c.nBorderPos_B_Y = k.bottomY;
        const CsExpectedBottom e = csExpectedBottom(c, CsSkew(0), k.H, 100, k.a5);
        EXPECT_EQ(e.length, k.length) << k.bottomY << " " << k.H << " " << k.a5;
        EXPECT_EQ(e.by, 100 + k.length - 25);
    }
    // Skewed, the line follows the skew (row 760 at the bottom's column) and the band
    // widens by 1 / |cos| to 27 lines.
    for (int bottomY : {732, 733}) {
        CroppingInfo c;
        c.nBorderPos_T_X = 450, c.nBorderPos_T_Y = 100, c.nBorderPos_B_X = 450, c.nBorderPos_B_Y = bottomY;
        EXPECT_EQ(csExpectedBottom(c, CsSkew(20), 1000, 100, 0).length, bottomY == 732 ? 620 : 1259);
    }
}

// The sheet level decides the level check and the side searches' edge bits.
TEST(CarrierSheetLevelTest, BackingAndLevelChooseCheckAndEdgeBits)
{
    struct Case {
        int measured, backing, level, check, selector;
    };
    const Case cases[] = {{0, 0, 200, 1, 0x50},  {1, 136, 200, 0, 0x50}, {1, 137, 200, 1, 0x50},
                          {1, 23, 32, 1, 0x70}, {1, 23, 33, 1, 0x50},   {1, 24, 32, 1, 0x50}};
    for (const Case& k : cases) {
        std::vector<uint8_t> lum(400 * 300, uint8_t(k.level));
        CDCInfo info;
        info.SampleWidth = 400, info.SampleHeight = 300, info.SampleResolution = 100;
        info.pSmpImageLum = lum.data(), info.nSmpWidthStep = 400;
        info.CroppingInfo.nBorderPos_B_X = 200, info.CroppingInfo.nBorderPos_B_Y = 150;
        CDCBackground bg;
        bg.IsBgValidA = k.measured, bg.backgroundValA = k.backing;
        CsCropPlan plan;
        plan.outLeft = plan.outRight = 1;
        const CsSheetLevel r = csMeasureSheetLevel(info, bg, CdcSide::Front, CsSkew(0), plan);
        EXPECT_EQ(r.level, k.level);
        EXPECT_EQ(r.check, k.check) << k.backing << " " << k.level;
        EXPECT_EQ(r.selector, k.selector) << k.backing << " " << k.level;
    }
}

// A window that starts above line 0 (a strongly skewed document ending near the top)
// is measured over the lines inside the sample only.
TEST(CarrierSheetLevelTest, LevelWindowIsClippedToTheSample)
{
    const int W = 400, H = 20;
    std::vector<uint8_t> lum(W * H, 100);
    for (int x = 0; x < W; ++x) lum[x] = lum[W + x] = 200;  // lines 0 and 1
    CDCInfo info;
    info.SampleWidth = W, info.SampleHeight = H, info.pSmpImageLum = lum.data(), info.nSmpWidthStep = W;
    int32_t level = -1;
    ASSERT_TRUE(csSheetWindowLevel(info, -3, 5, 10, 20, &level));
    EXPECT_EQ(level, 200);
    EXPECT_FALSE(csSheetWindowLevel(info, -8, 5, 10, 20, &level));
    ASSERT_TRUE(csSheetWindowLevel(info, H - 2, 5, 10, 20, &level));
    EXPECT_EQ(level, 100);
}

}  // namespace
