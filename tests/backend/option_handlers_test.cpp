// What setting an option does to other options, to the scanner's NVM and to the
// settings a scan starts with.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <string>

#include "backend/backend_globals.h"
#include "backend/options/option_handlers.h"
#include "backend/options/string_lists.h"
#include "backend/sane/sane_entry_points.h"
#include "tests/backend/test_scanner.h"

namespace {

// An inactive option is refused for reading as well as for setting, so the tests look at val when
// they need its stored value.
bool Inactive(const Qorvane_Scanner* s, int option)
{
    return (s->opt[option].cap & SANE_CAP_INACTIVE) != 0;
}

bool Settable(const Qorvane_Scanner* s, int option)
{
    return (s->opt[option].cap & SANE_CAP_SOFT_SELECT) != 0;
}

SANE_Fixed Mm(double pixels, double res) { return static_cast<SANE_Fixed>(pixels * 25.4 / res * 65536); }

// One scanner goes from Lineart to Gray, which checks that options made inactive by one mode come
// back with the next.
TEST(ColorMode, GammaTablesAndEnhancementFollowTheMode)
{
    TestScanner t;
    Qorvane_Scanner* s = t.s;
    ASSERT_EQ(t.SetString(OPT_MODE, "Lineart"), SANE_STATUS_GOOD);
    EXPECT_EQ(s->c_mode, QV_THRESHOLDED);
    for (int o = OPT_GAMMA_VECTOR; o <= OPT_GAMMA_VECTOR_B; ++o)
        EXPECT_TRUE(Inactive(s, o)) << o;
    // Front ends hide options that do not apply only when they are inactive; read-only
    // ones are shown greyed with a value that does nothing.
    for (int o : {OPT_BRIGHTNESS, OPT_CONTRAST}) {
        EXPECT_TRUE(Inactive(s, o)) << o;
        EXPECT_TRUE(Settable(s, o)) << o;
    }
    // The option still carries its settable bit, yet the set is refused: being inactive is what
    // counts.
    EXPECT_EQ(t.SetWord(OPT_BRIGHTNESS, SANE_FIX(10)), SANE_STATUS_INVAL);
    SANE_Word w = -1;
    EXPECT_EQ(sane_pelvox_adv_control_option(t.h, OPT_CONTRAST, SANE_ACTION_GET_VALUE, &w, nullptr),
              SANE_STATUS_INVAL);

    ASSERT_EQ(t.SetString(OPT_MODE, "Gray"), SANE_STATUS_GOOD);
    EXPECT_FALSE(Inactive(s, OPT_GAMMA_VECTOR));
    // Gray uses the single table, so the three colour tables stay inactive.
    for (int o = OPT_GAMMA_VECTOR_R; o <= OPT_GAMMA_VECTOR_B; ++o)
        EXPECT_TRUE(Inactive(s, o)) << o;
    EXPECT_FALSE(Inactive(s, OPT_BRIGHTNESS) || Inactive(s, OPT_CONTRAST));
    EXPECT_EQ(t.SetWord(OPT_BRIGHTNESS, SANE_FIX(10)), SANE_STATUS_GOOD);
}

// Lineart is neither colour nor gray, and the end marker of the enum must not pass for either.
TEST(ColorMode, ColourAndGrayOfEachMode)
{
    const struct {
        color_mode mode;
        bool colour, gray;
    } cases[] = {{QV_THRESHOLDED, false, false}, {QV_GRAYSCALE, false, true}, {QV_TRUECOLOR, true, false},
                 {QV_COLOR_MODE_LAST, false, false}};
    for (const auto& c : cases) {
        EXPECT_EQ(color_mode_has_color(c.mode), c.colour) << c.mode;
        EXPECT_EQ(color_mode_has_gray(c.mode), c.gray) << c.mode;
    }
}

// One resolution and the long-page entry expected for it; the entry's own resolution can differ
// from the one asked for.
struct LongPageCase {
    int resolution;
    double expectedLength;  // pixels of the chosen entry
    double entryRes;
};

// The entry is the one with the lowest resolution not below the one asked for, or the highest when
// none reaches it: 100 takes 150, 400 takes 600 and 700 takes 600. The pixel counts grow with the
// resolution, so every entry comes to 3386.67 mm: 40000 / 300, 80000 / 600 and 20000 / 150 are all
// 133.33 inches.
TEST(LongPaper, PicksTheTableEntryForTheResolution)
{
    const LongPageCase cases[] = {
        {300, 40000, 300}, {400, 80000, 600}, {100, 20000, 150}, {700, 80000, 600}, {600, 80000, 600}};
    for (const LongPageCase& c : cases) {
        TestScanner t;
        Qorvane_Scanner* s = t.s;
        // Written past the option's own handling, which would clamp the value. It must be in place
        // before long paper is turned on, since that is when the entry is picked.
        s->val[OPT_RESOLUTION].w = c.resolution;  // 100 and 700 lie outside the option's range
        SANE_Int info = 0;
        ASSERT_EQ(t.SetWord(OPT_LONG_PAPER_SCAN, SANE_TRUE, &info), SANE_STATUS_GOOD);
        EXPECT_EQ(info, SANE_INFO_RELOAD_OPTIONS | SANE_INFO_RELOAD_PARAMS);
        EXPECT_EQ(s->hw->y_range.max, Mm(c.expectedLength, c.entryRes)) << c.resolution;
        // Turning long paper on also pulls the bottom edge out to the new maximum, unlike a change
        // to a longer source, which leaves the area alone.
        EXPECT_EQ(s->val[OPT_BR_Y].w, s->hw->y_range.max) << c.resolution;
        EXPECT_EQ(s->bEnableLongPage, 1);
    }
}

TEST(LongPaper, ResolutionChangeFollowsAndFlatbedRestoresItsLength)
{
    TestScanner t;
    Qorvane_Scanner* s = t.s;
    ASSERT_EQ(t.SetWord(OPT_LONG_PAPER_SCAN, SANE_TRUE), SANE_STATUS_GOOD);
    SANE_Int info = 0;
    ASSERT_EQ(t.SetWord(OPT_RESOLUTION, 600, &info), SANE_STATUS_GOOD);
    // With long paper on, a new resolution picks the length afresh, so the options need reloading
    // too; otherwise only the parameters do.
    EXPECT_EQ(info, SANE_INFO_RELOAD_OPTIONS | SANE_INFO_RELOAD_PARAMS);
    EXPECT_EQ(s->hw->y_range.max, Mm(80000, 600));

    ASSERT_EQ(t.SetString(OPT_SOURCE, "Flatbed"), SANE_STATUS_GOOD);
    EXPECT_EQ(s->source_mode, QV_NORMAL);
    EXPECT_EQ(s->hw->y_range.max, Mm(7016, 600));
    EXPECT_EQ(s->val[OPT_BR_Y].w, Mm(7016, 600));
    // The flatbed switches long pages off for scanning, while the option keeps the user's choice
    // for the next feeder source.
    EXPECT_EQ(s->bEnableLongPage, 0);
    EXPECT_EQ(s->val[OPT_LONG_PAPER_SCAN].w, SANE_TRUE);
    for (int o : {OPT_CACHE_MODE, OPT_CACHE_MODE_SETTING_1, OPT_CENTER_ALIGNMENT, OPT_LONG_PAPER_SCAN})
        EXPECT_TRUE(Inactive(s, o)) << o;

    ASSERT_EQ(t.SetString(OPT_SOURCE, "ADF Front"), SANE_STATUS_GOOD);
    EXPECT_FALSE(Inactive(s, OPT_LONG_PAPER_SCAN));
    EXPECT_EQ(s->bEnableLongPage, 1);  // the option was still on
    // Coming back to the feeder brings the long range with it, without the option being set again.
    EXPECT_EQ(s->hw->y_range.max, Mm(80000, 600));
}

// Read-only is for good: an option that does not apply in a state is inactive there, so
// front ends list it and can set it once it applies.
TEST(OptionStates, NothingIsReadOnlyThatCanBecomeSettable)
{
    TestScanner t;
    Qorvane_Scanner* s = t.s;
    // Lists the options a front end could never set. It starts at 1 because option 0, the count,
    // is read-only by nature, and it skips groups, which hold no value. Inactive options are
    // included, as being inactive is no excuse for lacking the settable bit.
    const auto readOnly = [&] {
        std::string names;
        for (int o = 1; o < NUM_OPTIONS; ++o)
            if (s->opt[o].type != SANE_TYPE_GROUP && !Settable(s, o))
                names += std::string(s->opt[o].name) + " ";
        return names;
    };
    const char* sources[] = {"Automatic", "Flatbed", "ADF Duplex", "ADF Front", "ADF Back"};
    const char* cacheModes[] = {"None", "Page Number", "Memory Size"};
    for (const char* source : sources) {
        ASSERT_EQ(t.SetString(OPT_SOURCE, source), SANE_STATUS_GOOD);
        // With the flatbed the cache options are inactive and would refuse a set, so the loops
        // below then check the same state again without changing it.
        const bool flatbed = std::string(source) == "Flatbed";
        for (int o : {OPT_CACHE_MODE, OPT_CENTER_ALIGNMENT, OPT_LONG_PAPER_SCAN})
            EXPECT_EQ(Inactive(s, o), flatbed) << source << " " << o;
        for (const char* mode : cacheModes) {
            if (!flatbed) {
                ASSERT_EQ(t.SetString(OPT_CACHE_MODE, mode), SANE_STATUS_GOOD);
            }
            for (SANE_Word useDefault : {SANE_FALSE, SANE_TRUE}) {
                // The default switch is inactive in Page Number mode as well as with the flatbed.
                if (!Inactive(s, OPT_CACHE_MODE_SETTING_1)) {
                    ASSERT_EQ(t.SetWord(OPT_CACHE_MODE_SETTING_1, useDefault), SANE_STATUS_GOOD);
                }
                // The trailing space comes from the lambda, which puts one after each name.
                EXPECT_EQ(readOnly(), "serial-number ") << source << " " << mode;
                EXPECT_EQ(Inactive(s, OPT_CACHE_MODE_SETTING_2), flatbed) << source << " " << mode;
            }
        }
    }
}

// The page limit of cache mode None comes through whichever order a front end sets the
// mode, use-default and the value in: setting the value turns the default off.
TEST(CacheMode, PageLimitSurvivesTheModeChosenLast)
{
    enum Step { kMode, kUseDefault, kValue };
    // Must start in ascending order: next_permutation stops once it wraps round, so only a sorted
    // start gives all six orders.
    std::array<Step, 3> order = {kMode, kUseDefault, kValue};
    do {
        TestScanner t;
        Qorvane_Scanner* s = t.s;
        std::string label;
        for (Step step : order) {
            SANE_Int info = 0;
            if (step == kMode) {
                ASSERT_EQ(t.SetString(OPT_CACHE_MODE, "None"), SANE_STATUS_GOOD) << label;
            } else if (step == kUseDefault) {
                ASSERT_EQ(t.SetWord(OPT_CACHE_MODE_SETTING_1, SANE_FALSE), SANE_STATUS_GOOD) << label;
            } else {
                // Read before the set, which itself turns the default off. Only that switch makes
                // the front end reload options, so a value set with the default already off
                // reports 0.
                const bool defaultWasOn = s->val[OPT_CACHE_MODE_SETTING_1].w;
                ASSERT_EQ(t.SetWord(OPT_CACHE_MODE_SETTING_2, 7, &info), SANE_STATUS_GOOD) << label;
                EXPECT_EQ(info, defaultWasOn ? SANE_INFO_RELOAD_OPTIONS : 0) << label;
            }
            // Failure messages show the steps done so far, so "20" means the value, then the mode.
            label += std::to_string(step);
        }
        EXPECT_EQ(s->adv_setting.CacheMode.Mode, 0) << label;
        EXPECT_EQ(s->val[OPT_CACHE_MODE_SETTING_1].w, SANE_FALSE) << label;
        // 7 lies within the ranges of both Memory Size, the starting mode, and None, so nothing
        // clamps it on the way.
        EXPECT_EQ(s->val[OPT_CACHE_MODE_SETTING_2].w, 7) << label;
    } while (std::next_permutation(order.begin(), order.end()));

    // The default back on keeps the value, still settable, for when it is turned off again.
    TestScanner back;
    ASSERT_EQ(back.SetWord(OPT_CACHE_MODE_SETTING_2, 7), SANE_STATUS_GOOD);
    ASSERT_EQ(back.SetWord(OPT_CACHE_MODE_SETTING_1, SANE_TRUE), SANE_STATUS_GOOD);
    EXPECT_EQ(back.s->val[OPT_CACHE_MODE_SETTING_2].w, 7);
    EXPECT_FALSE(Inactive(back.s, OPT_CACHE_MODE_SETTING_2));

    // Page Number has no default: leaving it starts from the next mode's defaults, and a
    // value beyond the new range is clamped into it.
    TestScanner t;
    Qorvane_Scanner* s = t.s;
    ASSERT_EQ(t.SetString(OPT_CACHE_MODE, "Page Number"), SANE_STATUS_GOOD);
    ASSERT_EQ(t.SetString(OPT_CACHE_MODE, "None"), SANE_STATUS_GOOD);
    EXPECT_EQ(s->val[OPT_CACHE_MODE_SETTING_1].w, SANE_TRUE);
    // Not the 3 that Page Number starts with: its number means something else and is not carried
    // over.
    EXPECT_EQ(s->val[OPT_CACHE_MODE_SETTING_2].w, 1);
    ASSERT_EQ(t.SetString(OPT_CACHE_MODE, "Memory Size"), SANE_STATUS_GOOD);
    ASSERT_EQ(t.SetWord(OPT_CACHE_MODE_SETTING_1, SANE_FALSE), SANE_STATUS_GOOD);
    ASSERT_EQ(t.SetWord(OPT_CACHE_MODE_SETTING_2, 100000), SANE_STATUS_GOOD);
    ASSERT_EQ(t.SetString(OPT_CACHE_MODE, "None"), SANE_STATUS_GOOD);
    // With the default off the value is carried from Memory Size into None, whose maximum of 100
    // cuts it down.
    EXPECT_EQ(s->val[OPT_CACHE_MODE_SETTING_2].w, 100);
}

TEST(SourceChange, ANarrowerSourceClampsTheAreaAndTheLines)
{
    TestScanner t;
    Qorvane_Scanner* s = t.s;
    ASSERT_EQ(t.SetString(OPT_SOURCE, "ADF Front"), SANE_STATUS_GOOD);
    ASSERT_EQ(s->val[OPT_BR_Y].w, Mm(8400, 600));
    // Puts the top edge below the flatbed's end as well, so both edges have to be clamped: 8000
    // and 8400 pixels both become 7016.
    ASSERT_EQ(t.SetWord(OPT_TL_Y, Mm(8000, 600)), SANE_STATUS_GOOD);
    SANE_Int info = 0;
    ASSERT_EQ(t.SetString(OPT_SOURCE, "Flatbed", &info), SANE_STATUS_GOOD);
    // Tests the one flag, since a change of source reports reloaded parameters too.
    EXPECT_TRUE(info & SANE_INFO_RELOAD_OPTIONS);
    EXPECT_EQ(s->hw->y_range.max, Mm(7016, 600));
    EXPECT_EQ(s->val[OPT_BR_Y].w, Mm(7016, 600));
    EXPECT_EQ(s->val[OPT_TL_Y].w, Mm(7016, 600));
    // Both sources are 5100 pixels wide, so the right edge stays.
    EXPECT_EQ(s->val[OPT_BR_X].w, Mm(5100, 600));

    // The clamp left top and bottom at the same place, an area without height; the top goes back
    // to 0 so that there are lines to count.
    ASSERT_EQ(t.SetWord(OPT_TL_Y, 0), SANE_STATUS_GOOD);
    SANE_Parameters p{};
    ASSERT_EQ(sane_pelvox_adv_get_parameters(t.h, &p), SANE_STATUS_GOOD);
    EXPECT_EQ(p.lines, 3508);  // 7016 pixels at 600 dpi, scanned at 300

    // A wider source leaves the area as it is.
    ASSERT_EQ(t.SetString(OPT_SOURCE, "ADF Front"), SANE_STATUS_GOOD);
    EXPECT_EQ(s->val[OPT_BR_Y].w, Mm(7016, 600));
}

// Every change of a power mode or time goes to the scanner at once, and g_qv records the writes in
// order.
TEST(Power, ModeAndTimeAreWrittenToTheScanner)
{
    TestScanner t;
    Qorvane_Scanner* s = t.s;
    SANE_Int info = 0;
    ASSERT_EQ(t.SetString(OPT_POWERSAVING, "Disable", &info), SANE_STATUS_GOOD);
    EXPECT_EQ(info, SANE_INFO_RELOAD_OPTIONS);
    EXPECT_TRUE(Inactive(s, OPT_POWERSAVING_TIME));
    ASSERT_EQ(t.SetString(OPT_POWERSAVING, "Enable"), SANE_STATUS_GOOD);
    EXPECT_FALSE(Inactive(s, OPT_POWERSAVING_TIME));
    ASSERT_EQ(t.SetWord(OPT_POWERSAVING_TIME, 30), SANE_STATUS_GOOD);
    EXPECT_EQ(s->hw->powerofftime_range.min, 30);
    ASSERT_EQ(t.SetString(OPT_POWEROFF, "Disable"), SANE_STATUS_GOOD);
    EXPECT_TRUE(Inactive(s, OPT_POWEROFF_TIME));
    // Disable is written as a time of 0, and Enable writes the stored time again, here 15. The
    // calls are 6 with 0, 15 and 30 for power saving, then 7 with 0 for power off.
    EXPECT_EQ(g_qv.Calls(),
              "QVWriteNVMData 6 0 type 2 to 1 | QVWriteNVMData 6 15 type 2 to 1 | "
              "QVWriteNVMData 6 30 type 2 to 1 | QVWriteNVMData 7 0 type 2 to 1");
    // The power-off time below the new minimum is brought up to it.
    ASSERT_EQ(t.SetString(OPT_POWEROFF, "Enable"), SANE_STATUS_GOOD);
    info = 0;
    ASSERT_EQ(t.SetWord(OPT_POWEROFF_TIME, 20, &info), SANE_STATUS_GOOD);
    // The minimum rose to 30 with the power-saving time, so 20 becomes 30 and the front end is
    // told its value was altered.
    EXPECT_EQ(info, SANE_INFO_INEXACT);
    EXPECT_EQ(s->val[OPT_POWEROFF_TIME].w, 30);
}

// The three modes share one pair of options and one range, which the driver rewrites on each
// change; that is why the front end must reload the options.
TEST(CacheMode, EachModeSetsItsTitlesRangeAndValues)
{
    TestScanner t;
    Qorvane_Scanner* s = t.s;
    SANE_Int info = 0;
    ASSERT_EQ(t.SetString(OPT_CACHE_MODE, "Page Number", &info), SANE_STATUS_GOOD);
    EXPECT_EQ(info, SANE_INFO_RELOAD_OPTIONS);
    EXPECT_TRUE(Inactive(s, OPT_CACHE_MODE_SETTING_1));
    EXPECT_FALSE(Inactive(s, OPT_CACHE_MODE_SETTING_2));
    // Page Number starts at 3 of at most 25, with no default to switch back to.
    EXPECT_EQ(s->val[OPT_CACHE_MODE_SETTING_2].w, 3);
    EXPECT_EQ(s->hw->cache_mode_setting_2_range.max, 25);
    EXPECT_STREQ(s->opt[OPT_CACHE_MODE_SETTING_2].title, "Pages read ahead");
    EXPECT_EQ(s->adv_setting.CacheMode.Mode, 1);
    EXPECT_EQ(t.SetWord(OPT_CACHE_MODE_SETTING_2, 40, &info), SANE_STATUS_GOOD);
    // 40 is above the limit and is cut to 25.
    EXPECT_EQ(s->val[OPT_CACHE_MODE_SETTING_2].w, 25);

    ASSERT_EQ(t.SetString(OPT_CACHE_MODE, "None"), SANE_STATUS_GOOD);
    EXPECT_FALSE(Inactive(s, OPT_CACHE_MODE_SETTING_1));
    // In this mode the value is a page limit, and the titles say so.
    EXPECT_STREQ(s->opt[OPT_CACHE_MODE_SETTING_1].title, "No page limit");
    EXPECT_STREQ(s->opt[OPT_CACHE_MODE_SETTING_2].title, "Page limit [images]");
    EXPECT_EQ(s->hw->cache_mode_setting_2_range.max, 100);
    EXPECT_FALSE(Inactive(s, OPT_CACHE_MODE_SETTING_2));
    EXPECT_EQ(s->adv_setting.CacheMode.Mode, 0);

    ASSERT_EQ(t.SetString(OPT_CACHE_MODE, "Memory Size"), SANE_STATUS_GOOD);
    EXPECT_STREQ(s->opt[OPT_CACHE_MODE_SETTING_1].title, "Default memory size");
    EXPECT_STREQ(s->opt[OPT_CACHE_MODE_SETTING_2].title, "Memory size [MiB]");
}

// Both cache settings' descriptions speak of what the number means in the mode chosen,
// whichever mode came before (a front end shows the inactive one's too).
struct CacheTextCase {
    const char* mode;
    const char* ownWord;  // both descriptions hold it
    std::array<const char*, 2> otherWords;  // neither holds these
};

// Works on its own copy. The characters pass as unsigned char because tolower is undefined for
// negative values other than EOF.
std::string Lower(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

// Goes through all nine pairs of modes, a mode after itself included, each on a fresh scanner, so
// text left over from the mode before is caught.
TEST(CacheMode, DescriptionsSpeakOfTheChosenMode)
{
    // The words a mode must not use are the words that mark the other two.
    const CacheTextCase cases[] = {
        {"None", "image", {"memory", "ahead"}},
        {"Page Number", "ahead", {"memory", "image"}},
        {"Memory Size", "memory", {"image", "ahead"}},
    };
    for (const CacheTextCase& before : cases) {
        for (const CacheTextCase& c : cases) {
            TestScanner t;
            ASSERT_EQ(t.SetString(OPT_CACHE_MODE, before.mode), SANE_STATUS_GOOD);
            ASSERT_EQ(t.SetString(OPT_CACHE_MODE, c.mode), SANE_STATUS_GOOD);
            for (int o : {OPT_CACHE_MODE_SETTING_1, OPT_CACHE_MODE_SETTING_2}) {
                const std::string desc = Lower(t.s->opt[o].desc);
                // Names both modes and the option, since a failure can depend on the mode that
                // came before.
                const std::string where = std::string(before.mode) + " then " + c.mode + ", " +
                                          t.s->opt[o].name + ": " + desc;
                EXPECT_NE(desc.find(c.ownWord), std::string::npos) << where;
                for (const char* other : c.otherWords)
                    EXPECT_EQ(desc.find(other), std::string::npos) << where;
            }
        }
    }
}

// The button asks the paper sensor first and ejects only when there is paper. The option is read
// at each press: on gives direction 1, off gives direction 2.
TEST(EjectPaper, DirectionFollowsTheOppositeSideOption)
{
    TestScanner t;
    ASSERT_EQ(t.SetWord(OPT_EJECT_TO_OPPOSITE, SANE_TRUE), SANE_STATUS_GOOD);
    // A button takes no value, so null is accepted here.
    ASSERT_EQ(sane_pelvox_adv_control_option(t.h, OPT_EJECTPAPER, SANE_ACTION_SET_VALUE, nullptr,
                                             nullptr),
              SANE_STATUS_GOOD);
    ASSERT_EQ(t.SetWord(OPT_EJECT_TO_OPPOSITE, SANE_FALSE), SANE_STATUS_GOOD);
    ASSERT_EQ(sane_pelvox_adv_control_option(t.h, OPT_EJECTPAPER, SANE_ACTION_SET_VALUE, nullptr,
                                             nullptr),
              SANE_STATUS_GOOD);
    // With the feeder empty the press still answers good, but the record ends with the sensor
    // query and no release.
    g_qv.feederStatus = 0;
    ASSERT_EQ(sane_pelvox_adv_control_option(t.h, OPT_EJECTPAPER, SANE_ACTION_SET_VALUE, nullptr,
                                             nullptr),
              SANE_STATUS_GOOD);
    EXPECT_EQ(g_qv.Calls(),
              "QVSensorStatus 0 0 | QVReleasePaper 1 -1 0 | QVSensorStatus 0 0 | "
              "QVReleasePaper 2 -1 0 | QVSensorStatus 0 0");
}

TEST(ScanStart, AutomaticSourceAndCentreAlignmentFollowThePaperSensor)
{
    struct Case {
        BYTE feeder;
        // Below zero the query itself has failed, and the feeder byte counts for nothing even when
        // it says paper.
        long sensorResult;
        int duplex;
        source_mode expected;
        // Centring goes with the feeder sources and never with the flatbed, where the sheet lies
        // against an edge of the area.
        bool centred;
    } cases[] = {
        {1, 0, 1, QV_ADF_DUPLEX, true},
        {1, 0, 0, QV_ADF, true},
        {0, 0, 1, QV_NORMAL, false},
        {1, -2019, 1, QV_NORMAL, false},  // a failed query means the flatbed
    };
    // The source is Automatic after opening, so the sensor decides. With paper the scan takes the
    // feeder, both sides if duplex is supported; without paper it takes the flatbed even when
    // duplex is supported.
    for (const Case& c : cases) {
        TestScanner t;
        g_qv.feederStatus = c.feeder;
        g_qv.sensorResult = c.sensorResult;
        g_bSupportDuplex = c.duplex;
        EXPECT_EQ(GetActualSourceMode(t.s), c.expected);
        EXPECT_EQ(GetActualCenterAlignmentMode(t.s), c.centred);
    }
    TestScanner t;
    // With a source chosen by name, centring follows that source: not for the flatbed, but for the
    // feeder's rear side.
    t.s->source_mode = QV_NORMAL;
    EXPECT_FALSE(GetActualCenterAlignmentMode(t.s));
    t.s->source_mode = QV_ADF_REAR;
    EXPECT_TRUE(GetActualCenterAlignmentMode(t.s));
    // A global that outlives the scanner, put back so that tests run later in the process do not
    // see duplex support.
    g_bSupportDuplex = 0;
}

// Each mode has two bits, front and back: 0x01 and 0x02 for lineart, 0x04 and 0x08 for gray, 0x10
// and 0x20 for colour. Duplex sets both, so colour gives 0x10 + 0x20 = 0x30. Flatbed and
// transparent count as front.
TEST(ScanStart, WantedOutputsPerSide)
{
    struct Case {
        color_mode mode;
        source_mode source;
        uint8_t multistream;
    } cases[] = {
        {QV_THRESHOLDED, QV_ADF, 0x01},     {QV_THRESHOLDED, QV_ADF_DUPLEX, 0x03},
        {QV_GRAYSCALE, QV_ADF_REAR, 0x08},  {QV_GRAYSCALE, QV_NORMAL, 0x04},
        {QV_TRUECOLOR, QV_ADF_DUPLEX, 0x30}, {QV_TRUECOLOR, QV_TRANSPARENT, 0x10},
        {QV_COLOR_MODE_LAST, QV_ADF, 0x00},
    };
    // One scanner serves all the cases, so the mask must be set afresh each time: the last case
    // expects 0x00 right after 0x10.
    TestScanner t;
    for (const Case& c : cases) {
        // Mode and source go straight into the fields the function reads, which also allows the
        // enum's end marker, a value no option offers.
        t.s->c_mode = c.mode;
        t.s->source_mode = c.source;
        InitMultiStreamMode(t.s);
        EXPECT_EQ(t.s->adv_setting.Multistream, c.multistream) << c.mode << " " << c.source;
    }
}

}  // namespace
