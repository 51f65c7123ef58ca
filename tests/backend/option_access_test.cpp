// The option table after open and sane_control_option's statuses: what a front end
// sees when it reads, sets and mis-sets options.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "backend/backend_globals.h"
#include "backend/options/option_table.h"
#include "backend/sane/sane_entry_points.h"
#include "tests/backend/test_scanner.h"

namespace {

// Reads a string option the way a front end does, through the control entry point, so the text has
// passed the checks for inactive options and for a running scan. A refused read fails the test at
// this point, but the caller still goes on with whatever the buffer holds.
std::string Value(SANE_Handle h, int option)
{
    // The buffer must hold the largest string option read here with its terminator; the serial
    // number, 24 bytes, fits. The zeros keep the returned text terminated even when the call
    // writes nothing.
    char text[64] = {};
    EXPECT_EQ(sane_pelvox_adv_control_option(h, option, SANE_ACTION_GET_VALUE, text, nullptr),
              SANE_STATUS_GOOD);
    return text;
}

SANE_Word Word(SANE_Handle h, int option)
{
    // A value none of the tests expects, so a call that answers good without writing the word
    // shows up in the caller's comparison.
    SANE_Word w = -12345;
    EXPECT_EQ(sane_pelvox_adv_control_option(h, option, SANE_ACTION_GET_VALUE, &w, nullptr),
              SANE_STATUS_GOOD);
    return w;
}

// Looks at the scanner's live descriptor on each call, since setting one option can change the
// capabilities of others.
bool Inactive(const Qorvane_Scanner* s, int option)
{
    return (s->opt[option].cap & SANE_CAP_INACTIVE) != 0;
}

// Settable and active are separate: an option may carry this bit and still be inactive, and then a
// set is refused all the same.
bool Settable(const Qorvane_Scanner* s, int option)
{
    return (s->opt[option].cap & SANE_CAP_SOFT_SELECT) != 0;
}

// Option numbers are positions in this table, so inserting or moving an option means changing the
// list at the same place. A null entry stands for a group heading. A name left off the end would
// also be null, and the test would then expect a group there.
TEST(OptionTable, ThirtySevenOptionsInEightGroups)
{
    TestScanner t;
    const char* names[NUM_OPTIONS] = {
        "", nullptr, "mode", "resolution", "preview", "source", nullptr, "tl-x", "tl-y", "br-x",
        "br-y", "center-alignment", "long-paper-scan", nullptr, "ultrasonic", nullptr,
        "powersaving", "powersaving-time", "poweroff", "poweroff-time", nullptr, "brightness",
        "contrast", "gamma-table", "red-gamma-table", "green-gamma-table", "blue-gamma-table",
        nullptr, "serial-number", nullptr, "cachemode", "cachemode-use-default",
        "cachemode-value", nullptr, "eject-paper-opposite-side", "stop-eject-after-scan-length",
        "eject-paper"};
    int groups = 0;
    for (int i = 0; i < NUM_OPTIONS; ++i) {
        const SANE_Option_Descriptor* d = sane_pelvox_adv_get_option_descriptor(t.h, i);
        // Stops the test on a null descriptor, because the lines below read through it.
        ASSERT_NE(d, nullptr) << i;
        if (!names[i]) {
            EXPECT_EQ(d->type, SANE_TYPE_GROUP) << i;
            ++groups;
        } else {
            EXPECT_STREQ(d->name, names[i]) << i;
            EXPECT_NE(d->type, SANE_TYPE_GROUP) << i;
        }
    }
    EXPECT_EQ(groups, 8);
    // Valid numbers run from 0 to NUM_OPTIONS - 1; the first number past the end and a negative
    // one both get null.
    EXPECT_EQ(sane_pelvox_adv_get_option_descriptor(t.h, NUM_OPTIONS), nullptr);
    EXPECT_EQ(sane_pelvox_adv_get_option_descriptor(t.h, -1), nullptr);
    // Option 0 holds the count, which includes itself and the group headings.
    EXPECT_EQ(Word(t.h, OPT_NUM_OPTS), NUM_OPTIONS);
}

TEST(OptionTable, ValuesAfterOpen)
{
    TestScanner t;
    Qorvane_Scanner* s = t.s;
    EXPECT_EQ(Value(t.h, OPT_MODE), "Color");
    EXPECT_EQ(s->c_mode, QV_TRUECOLOR);
    EXPECT_EQ(Word(t.h, OPT_RESOLUTION), 300);
    EXPECT_EQ(Value(t.h, OPT_SOURCE), "Automatic");
    EXPECT_EQ(s->source_mode, QV_AUTOMATIC);
    // Automatic: the larger of flatbed and feeder, 5100 x 8400 pixels at 600 dpi.
    EXPECT_EQ(Word(t.h, OPT_BR_X), static_cast<SANE_Word>(5100 * 25.4 / 600 * 65536));
    // 8400 * 25.4 / 600 is 355.6 mm, and times 65536 that is 23304601.6, which the cast cuts to
    // 23304601. The comparison is exact, so the driver has to cut the fraction off as well;
    // rounding would give one more.
    EXPECT_EQ(Word(t.h, OPT_BR_Y), static_cast<SANE_Word>(8400 * 25.4 / 600 * 65536));
    EXPECT_EQ(Value(t.h, OPT_POWERSAVING), "Enable");
    EXPECT_EQ(Word(t.h, OPT_POWERSAVING_TIME), 15);
    // The shortest power-off time follows the power-saving time, so the 15 above is also the lower
    // bound here.
    EXPECT_EQ(s->hw->powerofftime_range.min, 15);
    EXPECT_EQ(Value(t.h, OPT_ULTRASONIC), "Disable");
    EXPECT_EQ(Value(t.h, OPT_SCANNER_SN), "PVX-0042");
    EXPECT_EQ(Value(t.h, OPT_CACHE_MODE), "Memory Size");
    // The cache value stays active and settable while the default is in use, because setting it is
    // what turns the default off.
    EXPECT_FALSE(Inactive(s, OPT_CACHE_MODE_SETTING_2));
    EXPECT_TRUE(Settable(s, OPT_CACHE_MODE_SETTING_2));
    EXPECT_FALSE(Inactive(s, OPT_LONG_PAPER_SCAN));
    EXPECT_FALSE(Inactive(s, OPT_EJECTPAPER));
    // Sizes are in bytes: 256 table entries of 4 bytes each.
    EXPECT_EQ(s->opt[OPT_GAMMA_VECTOR_G].size, 1024);
    // The 24 bytes include the terminator, which leaves 23 characters of serial number.
    EXPECT_EQ(s->opt[OPT_SCANNER_SN].size, 24);
}

// Changes the scanner's copy of the NVM data and its abilities, then builds the options again on
// the open scanner. The changes must come before InitSANEOptions, which takes its starting values
// from them.
TEST(OptionTable, NvmWithoutPowerTimesAndAFullLengthSerialNumber)
{
    TestScanner t;
    Qorvane_Scanner* s = t.s;
    s->newNvmdata200.PowerSavingTime = 0;
    s->newNvmdata200.PowerOffTime = 0;
    // With every byte filled, the driver cannot rely on finding a terminator: it has to stop at
    // the field's length and end the text itself, giving 23 letters.
    std::memset(s->newNvmdata200.SN, 'S', sizeof s->newNvmdata200.SN);  // no terminator
    // Without these capability bits the eject options checked at the end become inactive.
    s->newAbility.ScannerCapability1 = 0;
    ASSERT_EQ(InitSANEOptions(s), SANE_STATUS_GOOD);
    EXPECT_EQ(Value(t.h, OPT_SCANNER_SN), std::string(23, 'S'));
    EXPECT_EQ(Value(t.h, OPT_POWERSAVING), "Disable");
    EXPECT_TRUE(Inactive(s, OPT_POWERSAVING_TIME));
    // Read from val directly, since the control entry refuses an inactive option. A stored time of
    // 0 does not become the option's value; 15 and 240 stand in its place.
    EXPECT_EQ(s->val[OPT_POWERSAVING_TIME].w, 15);
    EXPECT_EQ(s->val[OPT_POWEROFF_TIME].w, 240);
    EXPECT_TRUE(Inactive(s, OPT_EJECT_TO_OPPOSITE));
    EXPECT_TRUE(Inactive(s, OPT_EJECTPAPER));
}

// A front end sets the area it read back (scanimage does, for the default area): every
// maximum, of each source and of long paper, must be taken as it is.
TEST(OptionTable, AreaMaximaAreTakenAsTheyAre)
{
    // One scanner goes through all the pairs, so the long paper setting carries over from one
    // source to the next.
    TestScanner t;
    Qorvane_Scanner* s = t.s;
    const std::pair<const char*, SANE_Bool> ranges[] = {
        {"Automatic", SANE_FALSE}, {"Automatic", SANE_TRUE}, {"Flatbed", SANE_FALSE},
        {"ADF Front", SANE_FALSE}, {"ADF Front", SANE_TRUE}};
    for (const auto& [source, longPaper] : ranges) {
        // The source comes first: it decides whether long paper is active and which ranges apply.
        ASSERT_EQ(t.SetString(OPT_SOURCE, source), SANE_STATUS_GOOD);
        // For the flatbed long paper is inactive, and setting it would be refused.
        if (!Inactive(s, OPT_LONG_PAPER_SCAN)) {
            ASSERT_EQ(t.SetWord(OPT_LONG_PAPER_SCAN, longPaper), SANE_STATUS_GOOD) << source;
        }
        for (const int option : {OPT_BR_X, OPT_BR_Y}) {
            // Read only now, because the range behind the descriptor moves with the source and
            // with long paper.
            const SANE_Word max = s->opt[option].constraint.range->max;
            SANE_Int info = -1;
            ASSERT_EQ(t.SetWord(option, max, &info), SANE_STATUS_GOOD);
            // Compared as a whole, not bit by bit, so an added SANE_INFO_INEXACT, the sign of a
            // maximum altered by rounding or clamping, fails the test.
            EXPECT_EQ(info, SANE_INFO_RELOAD_PARAMS) << source << " " << longPaper << " " << option;
            EXPECT_EQ(s->val[option].w, max) << source << " " << longPaper << " " << option;
        }
    }
}

// One set and what must follow from it. A null text means the word is sent, and a null storedText
// means storedWord is compared. In a refused case the stored value is the one from before.
struct SetCase {
    // Becomes part of the test's name, so it must be unique and hold only letters, digits and
    // underscores.
    const char* label;
    int option;
    const char* text;  // string options; else word
    SANE_Word word;
    SANE_Status status;
    // The exact flags expected; a refused set must report 0.
    SANE_Int info;
    const char* storedText;
    SANE_Word storedWord;
};

// Gives GoogleTest a readable name for the case in place of the struct's raw bytes.
void PrintTo(const SetCase& c, std::ostream* os) { *os << c.label; }

class SetValue : public testing::TestWithParam<SetCase> {};

// Each case opens its own scanner and so starts from the defaults, whatever order the cases run
// in.
TEST_P(SetValue, StatusInfoAndStoredValue)
{
    const SetCase& c = GetParam();
    TestScanner t;
    // Starts at a value no case expects, so a call that leaves info untouched fails.
    SANE_Int info = -1;
    const int st = c.text ? t.SetString(c.option, c.text, &info) : t.SetWord(c.option, c.word, &info);
    EXPECT_EQ(st, c.status);
    EXPECT_EQ(info, c.info);
    if (c.storedText) {
        EXPECT_EQ(Value(t.h, c.option), c.storedText);
    } else {
        EXPECT_EQ(t.s->val[c.option].w, c.storedWord);
    }
}

// Mode and source change both which options apply and the size or format of the image, so the
// front end has to reload both.
constexpr SANE_Int kBoth = SANE_INFO_RELOAD_OPTIONS | SANE_INFO_RELOAD_PARAMS;

// Numbers out of range are clamped and reported as inexact: 1234 becomes 600 and -5 becomes 0. A
// boolean of 2 is refused, not clamped. Strings match in any case and by a unique prefix: "adf b"
// fits only "ADF Back", while "ADF" fits three sources and is refused.
INSTANTIATE_TEST_SUITE_P(
    Options, SetValue,
    testing::Values(
        SetCase{"ResolutionAboveRange", OPT_RESOLUTION, nullptr, 1234, SANE_STATUS_GOOD,
                SANE_INFO_INEXACT | SANE_INFO_RELOAD_PARAMS, nullptr, 600},
        SetCase{"ResolutionInRange", OPT_RESOLUTION, nullptr, 200, SANE_STATUS_GOOD,
                SANE_INFO_RELOAD_PARAMS, nullptr, 200},
        SetCase{"ModeAnyCase", OPT_MODE, "color", 0, SANE_STATUS_GOOD, kBoth, "Color", 0},
        SetCase{"ModePrefix", OPT_MODE, "gr", 0, SANE_STATUS_GOOD, kBoth, "Gray", 0},
        SetCase{"ModeUnknown", OPT_MODE, "Halftone", 0, SANE_STATUS_INVAL, 0, "Color", 0},
        SetCase{"SourceAmbiguousPrefix", OPT_SOURCE, "ADF", 0, SANE_STATUS_INVAL, 0, "Automatic", 0},
        SetCase{"SourceUniquePrefix", OPT_SOURCE, "adf b", 0, SANE_STATUS_GOOD, kBoth, "ADF Back", 0},
        SetCase{"BooleanNotZeroOrOne", OPT_PREVIEW, nullptr, 2, SANE_STATUS_INVAL, 0, nullptr, 0},
        SetCase{"AreaClampedToRange", OPT_TL_X, nullptr, -5, SANE_STATUS_GOOD,
                SANE_INFO_INEXACT | SANE_INFO_RELOAD_PARAMS, nullptr, 0},
        SetCase{"OptionCountIsReadOnly", OPT_NUM_OPTS, nullptr, 5, SANE_STATUS_INVAL, 0, nullptr,
                NUM_OPTIONS},
        SetCase{"CacheValueTurnsTheDefaultOff", OPT_CACHE_MODE_SETTING_2, nullptr, 7,
                SANE_STATUS_GOOD, SANE_INFO_RELOAD_OPTIONS, nullptr, 7},
        SetCase{"CacheModeUnchanged", OPT_CACHE_MODE, "memory size", 0, SANE_STATUS_GOOD, 0,
                "Memory Size", 0},
        SetCase{"PowerOffTimeNeedsNoReload", OPT_POWEROFF_TIME, nullptr, 30, SANE_STATUS_GOOD, 0,
                nullptr, 30},
        SetCase{"SerialNumberIsReadOnly", OPT_SCANNER_SN, "OTHER", 0, SANE_STATUS_INVAL, 0,
                "PVX-0042", 0},
        SetCase{"Brightness", OPT_BRIGHTNESS, nullptr, SANE_FIX(50), SANE_STATUS_GOOD, 0, nullptr,
                SANE_FIX(50)}),
    [](const testing::TestParamInfo<SetCase>& info) { return info.param.label; });

TEST(ControlOption, RefusesWhatAFrontEndMustNotDo)
{
    TestScanner t;
    Qorvane_Scanner* s = t.s;
    SANE_Word w = 1;
    SANE_Int info = -1;
    EXPECT_EQ(sane_pelvox_adv_control_option(t.h, NUM_OPTIONS, SANE_ACTION_GET_VALUE, &w, &info),
              SANE_STATUS_INVAL);
    // Even a refused call clears info, so a front end cannot act on stale flags.
    EXPECT_EQ(info, 0);
    EXPECT_EQ(sane_pelvox_adv_control_option(t.h, -1, SANE_ACTION_SET_VALUE, &w, nullptr),
              SANE_STATUS_INVAL);
    // A null value is refused for an option that has one, in both directions; a button, by
    // contrast, is set with null.
    EXPECT_EQ(sane_pelvox_adv_control_option(t.h, OPT_RESOLUTION, SANE_ACTION_SET_VALUE, nullptr,
                                             nullptr),
              SANE_STATUS_INVAL);
    EXPECT_EQ(sane_pelvox_adv_control_option(t.h, OPT_RESOLUTION, SANE_ACTION_GET_VALUE, nullptr,
                                             nullptr),
              SANE_STATUS_INVAL);
    EXPECT_EQ(sane_pelvox_adv_control_option(t.h, OPT_RESOLUTION, static_cast<SANE_Action>(7), &w,
                                             nullptr),
              SANE_STATUS_INVAL);
    EXPECT_EQ(sane_pelvox_adv_control_option(nullptr, OPT_RESOLUTION, SANE_ACTION_GET_VALUE, &w,
                                             nullptr),
              SANE_STATUS_INVAL);
    // A string without a terminator inside the option's size.
    char unterminated[64];
    // No byte of the buffer is zero, so the search for a terminator must end at the option's size.
    std::memset(unterminated, 'C', sizeof unterminated);
    EXPECT_EQ(sane_pelvox_adv_control_option(t.h, OPT_MODE, SANE_ACTION_SET_VALUE, unterminated,
                                             nullptr),
              SANE_STATUS_INVAL);
    EXPECT_EQ(Value(t.h, OPT_MODE), "Color");
    // Inactive options are neither read nor set.
    ASSERT_EQ(t.SetString(OPT_MODE, "Lineart"), SANE_STATUS_GOOD);
    // Lineart has just made the gamma table inactive. The scanner's own table serves as a
    // destination large enough for the option.
    EXPECT_EQ(sane_pelvox_adv_control_option(t.h, OPT_GAMMA_VECTOR, SANE_ACTION_GET_VALUE,
                                             s->gamma_table[0], nullptr),
              SANE_STATUS_INVAL);
}

TEST(ControlOption, NothingIsReadOrChangedWhileScanning)
{
    TestScanner t;
    Qorvane_Scanner* s = t.s;
    // Sets the flag by hand, which puts the scanner in the scanning state without starting a scan.
    s->scanning = SANE_TRUE;
    SANE_Word w = 0;
    EXPECT_EQ(t.SetWord(OPT_RESOLUTION, 150), SANE_STATUS_DEVICE_BUSY);
    EXPECT_EQ(sane_pelvox_adv_control_option(t.h, OPT_RESOLUTION, SANE_ACTION_GET_VALUE, &w, nullptr),
              SANE_STATUS_DEVICE_BUSY);
    // Busy wins over the refusal that automatic setting gets on an idle scanner, so the scanning
    // check comes before the look at the action.
    EXPECT_EQ(sane_pelvox_adv_control_option(t.h, OPT_RESOLUTION, SANE_ACTION_SET_AUTO, nullptr,
                                             nullptr),
              SANE_STATUS_DEVICE_BUSY);
    EXPECT_EQ(s->val[OPT_RESOLUTION].w, 300);
    // Descriptors stay readable during a scan; only the values are locked.
    EXPECT_NE(sane_pelvox_adv_get_option_descriptor(t.h, OPT_RESOLUTION), nullptr);
    s->scanning = SANE_FALSE;
}

TEST(ControlOption, GroupsButtonsAndAuto)
{
    TestScanner t;
    Qorvane_Scanner* s = t.s;
    // Groups and buttons have no value, so reading one answers good and must leave the caller's
    // buffer alone. The pattern shows any byte written.
    unsigned char canary[8];
    std::memset(canary, 0xAB, sizeof canary);
    EXPECT_EQ(sane_pelvox_adv_control_option(t.h, OPT_GEOMETRY_GROUP, SANE_ACTION_GET_VALUE, canary,
                                             nullptr),
              SANE_STATUS_GOOD);
    EXPECT_EQ(sane_pelvox_adv_control_option(t.h, OPT_EJECTPAPER, SANE_ACTION_GET_VALUE, canary,
                                             nullptr),
              SANE_STATUS_GOOD);
    for (unsigned char c : canary)
        EXPECT_EQ(c, 0xAB);
    // No option has an automatic value.
    EXPECT_EQ(sane_pelvox_adv_control_option(t.h, OPT_BRIGHTNESS, SANE_ACTION_SET_AUTO, nullptr,
                                             nullptr),
              SANE_STATUS_INVAL);
    EXPECT_EQ(s->val[OPT_BRIGHTNESS].w, 0);
}

TEST(ControlOption, GammaTableIsClampedElementWiseAndMarksTheFrontEndsTable)
{
    TestScanner t;
    Qorvane_Scanner* s = t.s;
    SANE_Int table[256];
    // A falling table, unlike the rising one the scanner starts with, so the stored tables can be
    // told apart: entry 200 is 55 here and 200 in the untouched gray table. Entries 7 and 9 lie
    // beyond the range at either end.
    for (int i = 0; i < 256; ++i)
        table[i] = i == 7 ? 300 : (i == 9 ? -4 : 255 - i);
    SANE_Int info = 0;
    ASSERT_EQ(sane_pelvox_adv_control_option(t.h, OPT_GAMMA_VECTOR_R, SANE_ACTION_SET_VALUE, table,
                                             &info),
              SANE_STATUS_GOOD);
    // One clamped entry is enough to mark the whole table inexact; nothing needs reloading.
    EXPECT_EQ(info, SANE_INFO_INEXACT);
    EXPECT_EQ(s->gamma_table[1][7], 255);
    EXPECT_EQ(s->gamma_table[1][9], 0);
    EXPECT_EQ(s->gamma_table[1][200], 55);
    EXPECT_EQ(s->gamma_table[0][200], 200);
    // A colour table raises only the RGB mark; the mark for the gray table stays down.
    EXPECT_EQ(g_bAPSetRGBGamma, 1);
    EXPECT_EQ(g_bAPSetGamma, 0);
    SANE_Int back[256] = {};
    ASSERT_EQ(sane_pelvox_adv_control_option(t.h, OPT_GAMMA_VECTOR_R, SANE_ACTION_GET_VALUE, back,
                                             nullptr),
              SANE_STATUS_GOOD);
    EXPECT_EQ(back[200], 55);
}

}  // namespace
