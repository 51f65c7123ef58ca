// The option table's rows (see option_rows.h). Descriptors point at constant texts, at
// the device record's lists and ranges, and at the constant ranges below; string values
// are allocated copies owned by the handle.
#include "backend/options/option_rows.h"

#include <cstring>

#include "backend/backend_globals.h"
#include "backend/options/cache_option_texts.h"
#include "backend/options/option_handlers.h"
#include "backend/options/option_table.h"
#include "backend/options/option_values.h"
#include "backend/options/source_maxima.h"
#include "backend/sanei/sanei_debug.h"

namespace {

// UpdateCacheModeInfo compares these texts exactly, so an entry renamed here has to be renamed
// there too; with no match the titles, the range and CacheMode.Mode stay as they were. The null
// entry ends the list, as SANE string lists require.
const SANE_String_Const kCacheModeList[] = {"None", "Page Number", "Memory Size", nullptr};
// The two percentage rows are SANE_TYPE_FIXED, so the ends and the step are fixed-point as well:
// SANE_FIX multiplies by 65536, and 100 percent is held as 6553600.
const SANE_Range kPercentRange = {SANE_FIX(-100), SANE_FIX(100), SANE_FIX(1)};
// A step of 0 means no quantization: each word of a gamma table may be any whole number from 0 to
// 255.
const SANE_Range kGammaRange = {0, 255, 0};

// SANE requires an option that can be set by software to be detectable too, so the two flags go
// together. A read-only row uses SANE_CAP_SOFT_DETECT alone.
constexpr SANE_Int kSelect = SANE_CAP_SOFT_SELECT | SANE_CAP_SOFT_DETECT;
constexpr SANE_Int kAdvanced = kSelect | SANE_CAP_ADVANCED;
constexpr SANE_Int kWordSize = sizeof(SANE_Word);
// SANE sizes are in bytes, so this is one whole table of gamma_table, not its number of entries.
// Taking it from the member keeps the rows right if the table's length changes.
constexpr SANE_Int kGammaSize = sizeof(Qorvane_Scanner::gamma_table[0]);
// A SANE string size counts the terminator, so the array's full size is the right one.
constexpr SANE_Int kSerialNumberSize = sizeof(OptionStart::serialNumber);
// Both bits are tested against OptionStart::capabilities, which ReadOptionStart leaves at 0 under
// the older interface; the rows that depend on them are then not offered.
constexpr uint32_t kCapEjectOpposite = 1u << 23;
constexpr uint32_t kCapStopEject = 1u << 28;
// The first flag makes the front end read descriptors and values again, the second the scan
// parameters. A setter needs both when its handler alters other options as well as the image's
// size or format.
constexpr SANE_Int kReloadBoth = SANE_INFO_RELOAD_OPTIONS | SANE_INFO_RELOAD_PARAMS;

// A group is a heading without a value: size 0, no constraint, no initial value and no setter.
// GetNothing fills the getter's place.
constexpr OptionRow Group(const char* title, bool advanced)
{
    return {"", title, "", SANE_TYPE_GROUP, SANE_UNIT_NONE, 0, advanced ? SANE_CAP_ADVANCED : 0,
            nullptr, nullptr, nullptr, GetNothing, nullptr};
}

// The change handler of an option whose value changes nothing else.
void NothingElse(Qorvane_Scanner*) {}

// Store the value, run the option's change handler and add the reload flags.
template <void (*OnChange)(Qorvane_Scanner*), SANE_Int Reload>
SANE_Status SetWordThen(Qorvane_Scanner* s, int option, void* value, SANE_Int* reload)
{
    // The value is stored first because the handlers read it from s->val, not from an argument;
    // called earlier, they would act on the previous setting. The flags are then added with |=, so
    // those already in *reload survive.
    SetWord(s, option, value, reload);
    OnChange(s);
    *reload |= Reload;
    return SANE_STATUS_GOOD;
}

// Turning the default off changes another option's value: reload then.
SANE_Status SetCacheValue(Qorvane_Scanner* s, int option, void* value, SANE_Int* reload)
{
    // Storing the value and turning use-default off are separate steps. The reload is asked for
    // only on the first change after use-default was on; later changes find it off already and
    // cost the front end nothing.
    SetWord(s, option, value, reload);
    if (OnCacheValueChange(s))
        *reload |= SANE_INFO_RELOAD_OPTIONS;
    return SANE_STATUS_GOOD;
}

// The string counterpart of SetWordThen. Storing a string can fail, so here the status decides
// whether the handler runs.
template <void (*OnChange)(Qorvane_Scanner*), SANE_Int Reload>
SANE_Status SetStringThen(Qorvane_Scanner* s, int option, void* value, SANE_Int* reload)
{
    const SANE_Status st = SetString(s, option, value, reload);
    // After a failed store the handler must not run: it would derive modes and ranges from a
    // string the front end did not get accepted. The reload flags of this row are left out as
    // well.
    if (st != SANE_STATUS_GOOD)
        return st;
    OnChange(s);
    *reload |= Reload;
    return st;
}

// The value is part of the function's type, so a row can name its default in place, as
// InitialWord<300> does for the resolution, and still hold a plain function pointer.
template <SANE_Word Value>
SANE_Status InitialWord(Qorvane_Scanner* s, int option, const OptionStart&)
{
    s->val[option].w = Value;
    return SANE_STATUS_GOOD;
}

// Range is a template argument, which needs an object with static storage; the descriptor can
// therefore keep pointing at it for as long as any handle lives.
template <const SANE_Range* Range>
void ConstantRange(Qorvane_Scanner*, const OptionStart&, SANE_Option_Descriptor& d)
{
    RangeConstraint(d, Range);
}

// A string list of the device record.
template <auto List>
void DeviceList(Qorvane_Scanner* s, const OptionStart&, SANE_Option_Descriptor& d)
{
    // List is a pointer to a member, so DeviceList<&Qorvane_Device::color_list> reads
    // s->hw->color_list. The list belongs to the device record, which has to outlive the
    // descriptor.
    ListConstraint(d, s->hw->*List);
}

// Mode and resolution.

SANE_Status InitialMode(Qorvane_Scanner* s, int option, const OptionStart&)
{
    // No change handler runs for an initial value, so c_mode is set by hand to agree with the
    // text. A different default text needs the matching colour mode below.
    const SANE_Status st = ReplaceStringValue(s, option, "Color");
    if (st == SANE_STATUS_GOOD)
        s->c_mode = QV_TRUECOLOR;
    return st;
}

// SetStringThen calls this once the new text is stored.
void ApplyColorMode(Qorvane_Scanner* s)
{
    // c_mode has to be updated before OnColorModeChange, which decides from it which gamma,
    // brightness and contrast options are active. A text that is not in the device's list gives
    // QV_GRAYSCALE.
    s->c_mode = match_color_mode(s->hw, s->val[OPT_MODE].s);
    OnColorModeChange(s);
}

// Reloads both kinds: the mode switches other options on or off, and it changes the format of the
// image.
SANE_Status SetMode(Qorvane_Scanner* s, int option, void* value, SANE_Int* reload)
{
    DBG(3, "Set OPT_MODE %s\n", static_cast<const char*>(value));
    return SetStringThen<ApplyColorMode, kReloadBoth>(s, option, value, reload);
}

// Every source's range until the initial source is known (InitialSource fits it).
void DpiRange(Qorvane_Scanner* s, const OptionStart&, SANE_Option_Descriptor& d)
{
    // The range lives in the device record and the descriptor points at it, so when
    // FitResolutionToSource rewrites it, the front end sees the new ends without the descriptor
    // being touched.
    s->hw->dpi_range = {kLowestResolution, kHighestResolution, 1};
    RangeConstraint(d, &s->hw->dpi_range);
}

// Not a SetWordThen row, because whether the options need reloading depends on the long-paper
// setting at the time of the call.
SANE_Status SetResolution(Qorvane_Scanner* s, int option, void* value, SANE_Int* reload)
{
    s->val[option].w = WordOf(value);
    // The long-page limit depends on the resolution. With long paper on and active, this looks the
    // limit up again and sets br-y to it, replacing a shorter length chosen earlier.
    UpdateScanLengthRange(s);
    *reload |= SANE_INFO_RELOAD_PARAMS;
    // With long paper on, the call above may have moved the y range and br-y, so the front end has
    // to read them again.
    if (s->val[OPT_LONG_PAPER_SCAN].w)
        *reload |= SANE_INFO_RELOAD_OPTIONS;
    return SANE_STATUS_GOOD;
}

// Source.

SANE_Status InitialSource(Qorvane_Scanner* s, int option, const OptionStart&)
{
    const Qorvane_Device* dev = s->hw;
    // A device without sources gets an empty text here and QV_NORMAL below, so text and mode still
    // agree.
    const SANE_Status st = ReplaceStringValue(s, option, dev->source_list[0] ? dev->source_list[0] : "");
    if (st == SANE_STATUS_GOOD) {
        s->source_mode = dev->source_list[0] ? dev->source_list_num[0] : QV_NORMAL;
        // Reads source_mode, hence after the assignment. It also clamps the stored resolution, so
        // that option's initial value must already be in place; set afterwards, it could lie
        // outside the source's range.
        FitResolutionToSource(s);
    }
    return st;
}

void ApplySourceMode(Qorvane_Scanner* s)
{
    // The mode comes before the handler, which works out the area, the resolution range and the
    // feeder options from source_mode. An unknown text falls back to QV_NORMAL.
    s->source_mode = match_source_mode(s->hw, s->val[OPT_SOURCE].s);
    OnSourceModeChange(s);
}

// Reloads both: a new source can clamp the area and the resolution, which alters option values and
// the image's size together.
SANE_Status SetSource(Qorvane_Scanner* s, int option, void* value, SANE_Int* reload)
{
    DBG(3, "Set OPT_SOURCE %s\n", static_cast<const char*>(value));
    return SetStringThen<ApplySourceMode, kReloadBoth>(s, option, value, reload);
}

// Geometry: the area ranges are the source's maxima.

void AreaXRange(Qorvane_Scanner* s, const OptionStart&, SANE_Option_Descriptor& d)
{
    // Needs source_mode, so the source must be initialised before the geometry rows. tl-x and br-x
    // share x_range and each call writes the same values. OnSourceModeChange later replaces only
    // the maximum; the 0 and the step set here stay.
    const SourceMaxima m = MaximaOfSource(*s, s->source_mode);
    s->hw->x_range = {0, UnitsToFixedMm(m.width, m.unitRes), kAreaQuant};
    RangeConstraint(d, &s->hw->x_range);
}

void AreaYRange(Qorvane_Scanner* s, const OptionStart&, SANE_Option_Descriptor& d)
{
    // Shared by tl-y and br-y like the x range. Its maximum has a second writer,
    // UpdateScanLengthRange, which puts the long-page length there and later restores the source's
    // own.
    const SourceMaxima m = MaximaOfSource(*s, s->source_mode);
    s->hw->y_range = {0, UnitsToFixedMm(m.length, m.unitRes), kAreaQuant};
    RangeConstraint(d, &s->hw->y_range);
}

// Takes the maximum from the option's own descriptor, so the row's constraint function must have
// run first. Used for the bottom-right corner, it makes the default scan area the source's full
// area.
SANE_Status InitialAreaMaximum(Qorvane_Scanner* s, int option, const OptionStart&)
{
    s->val[option].w = s->opt[option].constraint.range->max;
    return SANE_STATUS_GOOD;
}

SANE_Status InitialCenterAlignment(Qorvane_Scanner* s, int option, const OptionStart&)
{
    s->val[option].w = SANE_TRUE;
    // The flag repeats the option's value and is otherwise written by OnCenterAlignmentChange,
    // which does not run for initial values.
    s->bCenterAlignment = 1;
    return SANE_STATUS_GOOD;
}

bool LongPaperOffered(const Qorvane_Scanner* s, const OptionStart&) { return s->bSupportLongPageScan; }

SANE_Status InitialLongPaper(Qorvane_Scanner* s, int option, const OptionStart&)
{
    s->val[option].w = SANE_FALSE;
    // UpdateScanLengthRange restores the source's length only when this flag is set. Starting at 0
    // tells it that y_range holds the ordinary maximum, so br-y is left alone while long paper
    // stays off.
    s->bEnableLongPage = 0;
    return SANE_STATUS_GOOD;
}

// Multifeed detection.

SANE_Status InitialDisable(Qorvane_Scanner* s, int option, const OptionStart&)
{
    return ReplaceStringValue(s, option, "Disable");
}

// Power management: a timer the NVM holds as 0 is off.

template <int Qorvane_Scanner::*Supported, uint16_t OptionStart::*Minutes>
bool TimerOn(const Qorvane_Scanner* s, const OptionStart& start)
{
    // Both conditions count: a supported timer of 0 minutes is off, and so is one of 20 minutes on
    // a scanner without support. The member pointers let the two timers share the test.
    return s->*Supported && start.*Minutes != 0;
}

// The spelling matters: IsEnable in the handlers takes any text other than "Disable" as on.
template <int Qorvane_Scanner::*Supported, uint16_t OptionStart::*Minutes>
SANE_Status InitialTimerMode(Qorvane_Scanner* s, int option, const OptionStart& start)
{
    return ReplaceStringValue(s, option, TimerOn<Supported, Minutes>(s, start) ? "Enable" : "Disable");
}

// The time rows use these to decide whether they are offered, and the initial times use them to
// choose between the stored minutes and a default, so both follow the same test. Afterwards
// OnPowerModeChange switches the time options.
constexpr auto PowerSavingOn = TimerOn<&Qorvane_Scanner::bSupportPowerSaving, &OptionStart::powerSavingTime>;
constexpr auto PowerOffOn = TimerOn<&Qorvane_Scanner::bSupportPoweroff, &OptionStart::powerOffTime>;

// Stored minutes of 20 give 20; a timer that is off gives 15, so that switching it on later has a
// usable time to write. PowerOffTimeRange takes its lower end from here as well.
SANE_Word InitialPowerSavingTime(const Qorvane_Scanner* s, const OptionStart& start)
{
    return PowerSavingOn(s, start) ? start.powerSavingTime : 15;
}

void PowerSavingTimeRange(Qorvane_Scanner* s, const OptionStart&, SANE_Option_Descriptor& d)
{
    // 0 is kept out of the range because OnPowerModeChange writes 0 minutes to mean off; switching
    // off belongs to the mode option.
    s->hw->powersavingtime_range = {1, 240, 1};
    RangeConstraint(d, &s->hw->powersavingtime_range);
}

SANE_Status InitialPowerSavingTimeValue(Qorvane_Scanner* s, int option, const OptionStart& start)
{
    s->val[option].w = InitialPowerSavingTime(s, start);
    return SANE_STATUS_GOOD;
}

// Power off comes no sooner than power saving.
void PowerOffTimeRange(Qorvane_Scanner* s, const OptionStart& start, SANE_Option_Descriptor& d)
{
    // With power saving at 20 minutes the range is 20 to 480, with it off 15 to 480.
    // OnPowerSavingTimeChange moves the lower end later, so it must start from the same value that
    // option starts with.
    s->hw->powerofftime_range = {InitialPowerSavingTime(s, start), 480, 1};
    RangeConstraint(d, &s->hw->powerofftime_range);
}

SANE_Status InitialPowerOffTime(Qorvane_Scanner* s, int option, const OptionStart& start)
{
    // The default of 240 equals the longest time the power saving range allows, so it is not below
    // the lower end for any time in that range.
    s->val[option].w = PowerOffOn(s, start) ? start.powerOffTime : 240;
    return SANE_STATUS_GOOD;
}

// Enhancement.

// Intensity, red, green, blue: the tables of gamma_table in that order.
SANE_Status InitialGammaTable(Qorvane_Scanner* s, int option, const OptionStart&)
{
    // wa points into the handle's own gamma_table instead of an allocated copy, so a write through
    // it changes the table itself. The subtraction gives 0 for the intensity table and needs the
    // four option numbers to be consecutive.
    s->val[option].wa = s->gamma_table[option - OPT_GAMMA_VECTOR];
    return SANE_STATUS_GOOD;
}

SANE_Status SetGammaTable(Qorvane_Scanner* s, int option, void* value, SANE_Int*)
{
    // Copies the option's whole size in bytes; the caller must supply a complete table, as SANE's
    // set action requires.
    std::memcpy(s->val[option].wa, value, s->opt[option].size);
    DBG(3, "OPT_GAMMA_VECTOR(%d), option = %d\n", OPT_GAMMA_VECTOR, option);
    DBG(3, "AP Set gamma\n");
    // Two global flags record what the front end has set: one for the intensity table, one shared
    // by the red, green and blue tables. No reload flag is needed, as no other option follows from
    // a table.
    if (option == OPT_GAMMA_VECTOR)
        g_bAPSetGamma = 1;
    else
        g_bAPSetRGBGamma = 1;
    return SANE_STATUS_GOOD;
}

// Scanner information.

SANE_Status InitialSerialNumber(Qorvane_Scanner* s, int option, const OptionStart& start)
{
    // The source is terminated because ReadOptionStart clears the record and leaves its last byte
    // alone.
    return ReplaceStringValue(s, option, start.serialNumber);
}

// Cache mode.

void CacheModeList(Qorvane_Scanner*, const OptionStart&, SANE_Option_Descriptor& d)
{
    ListConstraint(d, kCacheModeList);
}

SANE_Status InitialCacheMode(Qorvane_Scanner* s, int option, const OptionStart&)
{
    const SANE_Status st = ReplaceStringValue(s, option, "Memory Size");
    // Mode 2 is what UpdateCacheModeInfo sets for "Memory Size". The cache rows also start with
    // that mode's titles, range and values, so a different default mode means changing all of them
    // together.
    if (st == SANE_STATUS_GOOD)
        s->adv_setting.CacheMode.Mode = 2;
    return st;
}

SANE_Status SetCacheMode(Qorvane_Scanner* s, int option, void* value, SANE_Int* reload)
{
    const char* text = static_cast<const char*>(value);
    // Choosing the current mode again must do nothing: under "Page Number" the handler would set
    // the value back to 3, so a chosen 10 would be lost.
    if (std::strcmp(text, s->val[option].s ? s->val[option].s : "") == 0)
        return SANE_STATUS_GOOD;
    return SetStringThen<OnCacheModeChange, SANE_INFO_RELOAD_OPTIONS>(s, option, value, reload);
}

void CacheValueRange(Qorvane_Scanner* s, const OptionStart&, SANE_Option_Descriptor& d)
{
    // The same limits UpdateCacheModeInfo sets for "Memory Size", the initial mode. That handler
    // rewrites this range in place, to 1 to 100 for "None" and 1 to 25 for "Page Number".
    s->hw->cache_mode_setting_2_range = {1, AvailableMemoryMiB(), 1};
    RangeConstraint(d, &s->hw->cache_mode_setting_2_range);
}

// Extra scan settings, offered by the capability bits of the QV API.

bool EjectOppositeOffered(const Qorvane_Scanner*, const OptionStart& start)
{
    return (start.capabilities & kCapEjectOpposite) != 0;
}

// Two rows depend on this one bit: stopping after the scan length and the eject-paper button.
bool StopEjectOffered(const Qorvane_Scanner*, const OptionStart& start)
{
    return (start.capabilities & kCapStopEject) != 0;
}

// A button has no value, so the option number, the value and the reload flags go unused. Pressing
// it reports success even when the ejection fails, since OnEjectPaper keeps its status to the log.
SANE_Status PressEjectPaper(Qorvane_Scanner* s, int, void*, SANE_Int*)
{
    OnEjectPaper(s);
    return SANE_STATUS_GOOD;
}

// Each row: name, title, description,
//   type, unit, value size, capabilities, whether offered,
//   constraint, initial value,
//   get, set.
const OptionRow kRows[NUM_OPTIONS] = {
    {"", "Number of options", "",
     SANE_TYPE_INT, SANE_UNIT_NONE, kWordSize, SANE_CAP_SOFT_DETECT, nullptr,
     nullptr, InitialWord<NUM_OPTIONS>,
     GetWord, nullptr},
    Group("Scan mode", false),
    {"mode", "Scan mode", "Selects the scan mode (e.g., lineart, monochrome, or color).",
     SANE_TYPE_STRING, SANE_UNIT_NONE, kFitsList, kSelect, nullptr,
     DeviceList<&Qorvane_Device::color_list>, InitialMode,
     GetString, SetMode},
    {"resolution", "Scan resolution", "Sets the resolution of the scanned image.",
     SANE_TYPE_INT, SANE_UNIT_DPI, kWordSize, kSelect, nullptr,
     DpiRange, InitialWord<300>,
     GetWord, SetResolution},
    {"preview", "Preview", "Request a preview-quality scan.",
     SANE_TYPE_BOOL, SANE_UNIT_NONE, kWordSize, kSelect, nullptr,
     nullptr, nullptr,
     GetWord, SetWordThen<NothingElse, SANE_INFO_RELOAD_PARAMS>},
    {"source", "Scan source", "Selects the scan source (such as a document-feeder).",
     SANE_TYPE_STRING, SANE_UNIT_NONE, kFitsList, kSelect, nullptr,
     DeviceList<&Qorvane_Device::source_list>, InitialSource,
     GetString, SetSource},
    Group("Geometry", false),
    {"tl-x", "Top-left x", "Top-left x position of scan area.",
     SANE_TYPE_FIXED, SANE_UNIT_MM, kWordSize, kSelect, nullptr,
     AreaXRange, nullptr,
     GetWord, SetWordThen<NothingElse, SANE_INFO_RELOAD_PARAMS>},
    {"tl-y", "Top-left y", "Top-left y position of scan area.",
     SANE_TYPE_FIXED, SANE_UNIT_MM, kWordSize, kSelect, nullptr,
     AreaYRange, nullptr,
     GetWord, SetWordThen<NothingElse, SANE_INFO_RELOAD_PARAMS>},
    {"br-x", "Bottom-right x", "Bottom-right x position of scan area.",
     SANE_TYPE_FIXED, SANE_UNIT_MM, kWordSize, kSelect, nullptr,
     AreaXRange, InitialAreaMaximum,
     GetWord, SetWordThen<NothingElse, SANE_INFO_RELOAD_PARAMS>},
    {"br-y", "Bottom-right y", "Bottom-right y position of scan area.",
     SANE_TYPE_FIXED, SANE_UNIT_MM, kWordSize, kSelect, nullptr,
     AreaYRange, InitialAreaMaximum,
     GetWord, SetWordThen<NothingElse, SANE_INFO_RELOAD_PARAMS>},
    {"center-alignment", "Center on the feeder",
     "Places the scan area in the middle of the document feeder: only its width counts and "
     "top-left x is ignored. The flatbed never centers.",
     SANE_TYPE_BOOL, SANE_UNIT_NONE, kWordSize, kSelect, nullptr,
     nullptr, InitialCenterAlignment,
     GetWord, SetWordThen<OnCenterAlignmentChange, 0>},
    {"long-paper-scan", "Long paper scan",
     "Raises the maximum scan length to the longest page the scanner takes at the chosen "
     "resolution, and sets the length to it.",
     SANE_TYPE_BOOL, SANE_UNIT_NONE, kWordSize, kSelect, LongPaperOffered,
     nullptr, InitialLongPaper,
     GetWord, SetWordThen<UpdateScanLengthRange, kReloadBoth>},
    Group("MultiFeed Detection", true),
    {"ultrasonic", "Ultrasonic multifeed detection",
     "Uses the ultrasonic sensor to notice two or more sheets fed at once; a multifeed "
     "stops the scan as a paper jam.",
     SANE_TYPE_STRING, SANE_UNIT_NONE, kFitsList, kAdvanced, nullptr,
     DeviceList<&Qorvane_Device::ultrasonic_status_list>, InitialDisable,
     GetString, SetString},
    Group("Power Management", true),
    {"powersaving", "Power saving",
     "Lets the scanner save power after powersaving-time minutes without use. Written "
     "into the scanner at once.",
     SANE_TYPE_STRING, SANE_UNIT_NONE, kFitsList, kAdvanced, nullptr,
     DeviceList<&Qorvane_Device::powersaving_status_list>,
     InitialTimerMode<&Qorvane_Scanner::bSupportPowerSaving, &OptionStart::powerSavingTime>,
     GetString, SetStringThen<OnPowerSavingModeChange, SANE_INFO_RELOAD_OPTIONS>},
    {"powersaving-time", "Power saving time [minutes]",
     "Minutes without use before the scanner saves power. Written into the scanner at "
     "once.",
     SANE_TYPE_INT, SANE_UNIT_NONE, kWordSize, kAdvanced, PowerSavingOn,
     PowerSavingTimeRange, InitialPowerSavingTimeValue,
     GetWord, SetWordThen<OnPowerSavingTimeChange, SANE_INFO_RELOAD_OPTIONS>},
    {"poweroff", "Power off",
     "Lets the scanner switch itself off after poweroff-time minutes without use. Written "
     "into the scanner at once.",
     SANE_TYPE_STRING, SANE_UNIT_NONE, kFitsList, kAdvanced, nullptr,
     DeviceList<&Qorvane_Device::poweroff_status_list>,
     InitialTimerMode<&Qorvane_Scanner::bSupportPoweroff, &OptionStart::powerOffTime>,
     GetString, SetStringThen<OnPowerOffModeChange, SANE_INFO_RELOAD_OPTIONS>},
    {"poweroff-time", "Power off time [minutes]",
     "Minutes without use before the scanner switches itself off, no fewer than the power "
     "saving time. Written into the scanner at once.",
     SANE_TYPE_INT, SANE_UNIT_NONE, kWordSize, kAdvanced, PowerOffOn,
     PowerOffTimeRange, InitialPowerOffTime,
     GetWord, SetWordThen<OnPowerOffTimeChange, 0>},
    Group("Enhancement", false),
    {"brightness", "Brightness",
     "Controls the brightness of the acquired image. Not used in Lineart.",
     SANE_TYPE_FIXED, SANE_UNIT_PERCENT, kWordSize, kSelect, nullptr,
     ConstantRange<&kPercentRange>, nullptr,
     GetWord, SetWord},
    {"contrast", "Contrast",
     "Controls the contrast of the acquired image. Not used in Lineart.",
     SANE_TYPE_FIXED, SANE_UNIT_PERCENT, kWordSize, kSelect, nullptr,
     ConstantRange<&kPercentRange>, nullptr,
     GetWord, SetWord},
    {"gamma-table", "Image intensity",
     "Gamma-correction table.  In color mode this option equally affects the red, green, "
     "and blue channels simultaneously (i.e., it is an intensity gamma table).",
     SANE_TYPE_INT, SANE_UNIT_NONE, kGammaSize, kSelect, nullptr,
     ConstantRange<&kGammaRange>, InitialGammaTable,
     GetWords, SetGammaTable},
    {"red-gamma-table", "Red intensity", "Gamma-correction table for the red band.",
     SANE_TYPE_INT, SANE_UNIT_NONE, kGammaSize, kSelect, nullptr,
     ConstantRange<&kGammaRange>, InitialGammaTable,
     GetWords, SetGammaTable},
    {"green-gamma-table", "Green intensity", "Gamma-correction table for the green band.",
     SANE_TYPE_INT, SANE_UNIT_NONE, kGammaSize, kSelect, nullptr,
     ConstantRange<&kGammaRange>, InitialGammaTable,
     GetWords, SetGammaTable},
    {"blue-gamma-table", "Blue intensity", "Gamma-correction table for the blue band.",
     SANE_TYPE_INT, SANE_UNIT_NONE, kGammaSize, kSelect, nullptr,
     ConstantRange<&kGammaRange>, InitialGammaTable,
     GetWords, SetGammaTable},
    Group("Scanner Information", false),
    // Read only: the serial number is the scanner's, not the front end's to set.
    {"serial-number", "Serial number", "The scanner's serial number (read only).",
     SANE_TYPE_STRING, SANE_UNIT_NONE, kSerialNumberSize, SANE_CAP_SOFT_DETECT, nullptr,
     nullptr, InitialSerialNumber,
     GetString, nullptr},
    Group("Cache Mode", true),
    {"cachemode", "Cache mode",
     "How the scanner holds pages ahead of the computer: None feeds one page at a time, "
     "Page Number scans up to a number of pages ahead, Memory Size up to an amount of "
     "memory.",
     SANE_TYPE_STRING, SANE_UNIT_NONE, kFitsList, kAdvanced, nullptr,
     CacheModeList, InitialCacheMode,
     GetString, SetCacheMode},
    {"cachemode-use-default", kDefaultMemoryTitle, kDefaultMemoryDesc,
     SANE_TYPE_BOOL, SANE_UNIT_NONE, kWordSize, kAdvanced, nullptr,
     nullptr, InitialWord<SANE_TRUE>,
     GetWord, SetWordThen<OnCacheModeSetting1Change, SANE_INFO_RELOAD_OPTIONS>},
    // Active over the feeder sources in every cache mode (UpdateFeederOptionStates).
    {"cachemode-value", kMemorySizeTitle, kMemorySizeDesc,
     SANE_TYPE_INT, SANE_UNIT_NONE, kWordSize, kAdvanced, nullptr,
     CacheValueRange, InitialWord<1>,
     GetWord, SetCacheValue},
    Group("Extra Scan Settings", false),
    {"eject-paper-opposite-side", "Eject to the opposite side",
     "Sends paper out of the feeder on the side opposite the input, after a scan and with "
     "the eject-paper button.",
     SANE_TYPE_BOOL, SANE_UNIT_NONE, kWordSize, kSelect, EjectOppositeOffered,
     nullptr, nullptr,
     GetWord, SetWord},
    {"stop-eject-after-scan-length", "Stop after the scan length",
     "Stops the paper when the scan length has been scanned instead of ejecting it, and "
     "feeds each page on its own.",
     SANE_TYPE_BOOL, SANE_UNIT_NONE, kWordSize, kSelect, StopEjectOffered,
     nullptr, nullptr,
     GetWord, SetWord},
    {"eject-paper", "Eject paper",
     "Ejects the paper in the feeder, to the opposite side when that option is on.",
     SANE_TYPE_BUTTON, SANE_UNIT_NONE, 0, kSelect, StopEjectOffered,
     nullptr, nullptr,
     GetNothing, PressEjectPaper},
};

}  // namespace

// Gathers the start values from the records of whichever interface is bound, so the row functions
// need not tell the two apart. g_bNewQvApi and the handle's NVM and capability records must be
// filled in before the call.
OptionStart ReadOptionStart(const Qorvane_Scanner& s)
{
    // Clearing the whole record supplies the serial number's terminator: the copy below stops one
    // byte short of the array's end.
    OptionStart start{};
    const char* sn = g_bNewQvApi ? s.newNvmdata200.SN : s.nvmdata.SN;
    // The NVM text need not be terminated: at most 23 characters fit the option.
    std::memcpy(start.serialNumber, sn, sizeof start.serialNumber - 1);
    start.powerSavingTime = g_bNewQvApi ? s.newNvmdata200.PowerSavingTime : s.nvmdata.PowerSavingTime;
    start.powerOffTime = g_bNewQvApi ? s.newNvmdata200.PowerOffTime : s.nvmdata.PowerOffTime;
    start.capabilities = g_bNewQvApi ? s.newAbility.ScannerCapability1 : 0;
    return start;
}

// Rows are found by position, so kRows must keep the order of the OPT_ numbers, and option must be
// from 0 to NUM_OPTIONS - 1. A row missing from the table still compiles: the later ones move up
// and an empty row is left at the end.
const OptionRow& OptionRowOf(int option) { return kRows[option]; }
