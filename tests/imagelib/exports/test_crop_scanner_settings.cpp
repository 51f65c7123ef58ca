// The crop and merge settings of one scanner from Veltro.ini: defaults, the one-call
// overrides of the backing and the dark-border erosion, the bad-pixel threshold range,
// the keys the merge leaves alone, the hand-over to the crop engine, and a file read
// once however many reloads ask until it changes.
#include <chrono>
#include <cstring>
#include <string>
#include <thread>

#include "imagelib/cropdeskew/cdc_records.h"
#include "imagelib/cropdeskew/engine_state.h"
#include "imagelib/exports/crop_scanner_settings.h"
#include "imagelib/services/configuration.h"
#include "imagelib/services/logger.h"
#include "tests/imagelib/exports/interface_test_support.h"

namespace {

// Writes a small Veltro.ini into the fixture's folder, has the library read it for one scanner
// model and compares the outcome with what the keys ask for. The earlier tests go through Load,
// which returns the settings and the optional overrides as one fresh result. The last two use
// ReloadCropScannerSettings, which fills a cache of the caller and the engine state behind
// cdcModule, so each ends with cdcResetCDC. The final test also counts log lines to tell a real
// read of the file from a reload answered without one.
class CropScannerSettingsTest : public LibraryStateTest {
protected:
    // Each call replaces the whole file, so no key of an earlier case carries over. The keys land
    // in the last section and bring their own line ends.
    LoadedCropSettings Load(const std::string& keys, CropSettingsUse use = CropSettingsUse::StripCrop)
    {
        folder.write(kVeltroIniName, "[Veltro]\nDEBUGLEVEL=0\n[1234ABCD]\n" + keys);
        return LoadCropScannerSettings(model, use);
    }
    // Has to equal the section name in every file written here, or the keys would belong to
    // another scanner.
    char model[24] = "1234ABCD";
};

TEST_F(CropScannerSettingsTest, WithoutKeysEveryMemberKeepsItsDefault)
{
    const LoadedCropSettings l = Load("");
    EXPECT_EQ(l.settings.useBackgroundChr, 1);
    EXPECT_EQ(l.settings.fillBadPixels, 1);
    EXPECT_EQ(l.settings.keepShadow, 0);
    EXPECT_EQ(l.settings.extraCrop.top, 0);
    EXPECT_FALSE(l.overrides.backgroundColour);
    EXPECT_FALSE(l.overrides.erodeDarkBorder);
}

TEST_F(CropScannerSettingsTest, KeysOverrideTheirMembers)
{
    struct Case {
        const char* keys;
        bool backing;
        int backingValue;
        int thresholdFront;
    };
    // The rows sit on both sides of each bound. A backing of 23 is taken, 24 and -1 are not, and a
    // valid 10 counts for nothing unless DoEnableBackgroundColor is 1. A threshold of 255 is kept,
    // while 256 and -3 leave the default 0 instead of being clamped.
    const Case cases[] = {
        {"DoEnableBackgroundColor=1\nDoSetBackgroundColor=23\n", true, 23, 0},
        {"DoEnableBackgroundColor=1\nDoSetBackgroundColor=24\n", false, 0, 0},
        {"DoEnableBackgroundColor=0\nDoSetBackgroundColor=10\n", false, 0, 0},
        {"DoEnableBackgroundColor=1\nDoSetBackgroundColor=-1\n", false, 0, 0},
        {"DoSetBackgroundColor=10\n", false, 0, 0},
        {"BadPixelsSetRegionThr_F=255\n", false, 0, 255},
        {"BadPixelsSetRegionThr_F=256\n", false, 0, 0},
        {"BadPixelsSetRegionThr_F=-3\n", false, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        const LoadedCropSettings l = Load(c.keys);
        EXPECT_EQ(bool(l.overrides.backgroundColour), c.backing);
        if (c.backing) { EXPECT_EQ(*l.overrides.backgroundColour, c.backingValue); }
        EXPECT_EQ(l.settings.badPixelThreshold[0], c.thresholdFront);
    }
}

TEST_F(CropScannerSettingsTest, LengthsAndSwitchesAreReadPerSide)
{
    const LoadedCropSettings l =
        Load("KeepShadow=5\nFillBadPixels=0\nErodeDarkBorder=1\nExtraAdjCrop_Top=4\nExtraAdjCrop_Right=-2\n"
             "ShadowAdjCropRear_Bottom=7\nEdgeCleanup_Left=9\nDetectSideRange_R=11\nBackgroundChrDiffStep=-3\n"
             "BadPixelsAdaptiveMode_R=2\n");
    // Switches come out as 0 or 1 whatever number the file holds: 5 here and the adaptive mode's 2
    // below both give 1. Lengths and steps keep their value and sign, as -2 and -3 show.
    EXPECT_EQ(l.settings.keepShadow, 1);
    EXPECT_EQ(l.settings.fillBadPixels, 0);
    EXPECT_EQ(l.overrides.erodeDarkBorder, 1);
    EXPECT_EQ(l.settings.extraCrop.top, 4);
    EXPECT_EQ(l.settings.extraCrop.right, -2);
    EXPECT_EQ(l.settings.shadowRear.bottom, 7);
    // Only the rear key was written, so a front value other than 0 would mean the sides are mixed
    // up.
    EXPECT_EQ(l.settings.shadowFront.bottom, 0);
    EXPECT_EQ(l.settings.edgeFill.left, 9);
    EXPECT_EQ(l.settings.sideRangeRear, 11);
    EXPECT_EQ(l.settings.steps.chr, -3);
    EXPECT_EQ(l.settings.badPixelAdaptive[1], 1);
    EXPECT_EQ(l.settings.badPixelAdaptive[0], 0);
}

TEST_F(CropScannerSettingsTest, TheMergeLeavesShadowPageModeAndChrominanceAtTheirDefaults)
{
    const LoadedCropSettings l =
        Load("KeepShadow=1\nPageMode=1\nUseBackgroundChr=0\nSwitchBackground=1\n", CropSettingsUse::Merge);
    // The file asks for the opposite of each of these three values, so finding the defaults proves
    // that the keys were passed over.
    EXPECT_EQ(l.settings.keepShadow, 0);
    EXPECT_EQ(l.settings.pageMode, 0);
    EXPECT_EQ(l.settings.useBackgroundChr, 1);
    EXPECT_EQ(l.settings.switchBackground, 1);
}

TEST_F(CropScannerSettingsTest, AReloadHandsBothSidesToTheEngine)
{
    folder.write(kVeltroIniName,
                 "[1234ABCD]\nBadPixelsSetRegionThr_F=77\nBadPixelsSetRegionThr_R=88\nBadPixelsAdaptiveMode_R=1\n"
                 "BackgroundLumDiffStep=5\n");
    CropScannerSettings cache;
    ReloadCropScannerSettings(model, CropSettingsUse::StripCrop, &cache);
    const CDCModule& m = cdcModule();
    EXPECT_EQ(cache.badPixelThreshold[0], 77);
    EXPECT_EQ(m.badPixelSetRegionThreshold[0], 77);
    EXPECT_EQ(m.badPixelSetRegionThreshold[1], 88);
    EXPECT_EQ(m.badPixelAdaptive[0], 0);
    EXPECT_EQ(m.badPixelAdaptive[1], 1);
    // The key has no side suffix, so its one value 5 must reach both entries.
    EXPECT_EQ(m.nLumDiffStep[0], 5);
    EXPECT_EQ(m.nLumDiffStep[1], 5);
    cdcResetCDC();
}

// The strips of a job's first sheet each reload: the file is read for the first of them
// only, and again once it changed.
TEST_F(CropScannerSettingsTest, AReloadReadsTheFileOnlyWhenItChanged)
{
    folder.write(kVeltroIniName, "[1234ABCD]\nKeepShadow=1\n");
    std::this_thread::sleep_for(std::chrono::milliseconds(1100));  // a change older than the times' grain
    LogInto(kLogConfig);  // each read of the file logs its name
    const auto reads = [&] {
        const std::string log = Log(), line = "fileName=Veltro.ini";
        size_t n = 0;
        for (size_t at = log.find(line); at != std::string::npos; at = log.find(line, at + 1)) ++n;
        return n;
    };
    CropScannerSettings cache;
    ReloadCropScannerSettings(model, CropSettingsUse::StripCrop, &cache);
    // One load may log the name more than once, so later counts are compared with this one and not
    // with 1.
    const size_t once = reads();
    EXPECT_GT(once, 0u);
    EXPECT_EQ(cache.keepShadow, 1);
    for (int strip = 0; strip < 3; ++strip) ReloadCropScannerSettings(model, CropSettingsUse::StripCrop, &cache);
    EXPECT_EQ(reads(), once);
    EXPECT_EQ(cache.keepShadow, 1);
    // The new text is exactly as long as the old, so the file's size cannot give the change away;
    // its time has to, which is why the test slept before the first reload.
    folder.write(kVeltroIniName, "[1234ABCD]\nKeepShadow=0\n");
    ReloadCropScannerSettings(model, CropSettingsUse::StripCrop, &cache);
    EXPECT_EQ(cache.keepShadow, 0);
    EXPECT_GT(reads(), once);
    cdcResetCDC();
}

}  // namespace
