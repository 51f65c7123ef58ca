// The option table (see option_table.h). Descriptors point at constant texts, at the
// device record's lists and ranges, and at the constant ranges below; string values
// are allocated copies owned by the handle.
#include "backend/options/option_table.h"

#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "backend/backend_globals.h"
#include "backend/options/option_caps.h"
#include "backend/options/source_maxima.h"
#include "backend/options/string_lists.h"

namespace {

struct OptionText {
    const char* name;
    const char* title;
    const char* desc;
};

const OptionText kText[NUM_OPTIONS] = {
    {"", "Number of options", ""},
    {"", "Scan mode", ""},
    {"mode", "Scan mode", "Selects the scan mode (e.g., lineart, monochrome, or color)."},
    {"resolution", "Scan resolution", "Sets the resolution of the scanned image."},
    {"preview", "Preview", "Request a preview-quality scan."},
    {"source", "Scan source", "Selects the scan source (such as a document-feeder)."},
    {"", "Geometry", ""},
    {"tl-x", "Top-left x", "Top-left x position of scan area."},
    {"tl-y", "Top-left y", "Top-left y position of scan area."},
    {"br-x", "Bottom-right x", "Bottom-right x position of scan area."},
    {"br-y", "Bottom-right y", "Bottom-right y position of scan area."},
    {"center-alignment", "Center Alignment", "Center Alignment"},
    {"long-paper-scan", "Enable long paper scan", "Enable long paper scan"},
    {"", "MultiFeed Detection", ""},
    {"ultrasonic", "Ultrasonic Detection", "Use ultrasonic sensor to detect multifeed"},
    {"", "Power Management", ""},
    {"powersaving", "Power Saving", "Enable/Disable Power Saving Function"},
    {"powersaving-time", "Power Saving Time [minute]", "Power Saving Time"},
    {"poweroff", "Power Off", "Enable/Disable Power Off Function"},
    {"poweroff-time", "Power Off Time [minute]", "Power Off Time"},
    {"", "Enhancement", ""},
    {"brightness", "Brightness", "Controls the brightness of the acquired image."},
    {"contrast", "Contrast", "Controls the contrast of the acquired image."},
    {"gamma-table", "Image intensity",
     "Gamma-correction table.  In color mode this option equally affects the red, green, "
     "and blue channels simultaneously (i.e., it is an intensity gamma table)."},
    {"red-gamma-table", "Red intensity", "Gamma-correction table for the red band."},
    {"green-gamma-table", "Green intensity", "Gamma-correction table for the green band."},
    {"blue-gamma-table", "Blue intensity", "Gamma-correction table for the blue band."},
    {"", "Scanner Information", ""},
    {"serial-number", "Serial Number", "Serial Number"},
    {"", "Cache Mode", ""},
    {"cachemode", "Mode", "Select the Cache Mode"},
    {"cachemode-use-default", "Default", "Default"},
    {"cachemode-value", "Memory Size", "Memory Size (MB)"},
    {"", "Extra Scan Settings", ""},
    {"eject-paper-opposite-side", "Eject paper to opposite side", "Eject paper to opposite side"},
    {"stop-eject-after-scan-length", "Stop eject paper after scan length",
     "Stop eject paper after scan length"},
    {"eject-paper", "Eject paper", "Eject paper"},
};

const SANE_String_Const kCacheModeList[] = {"None", "Page Number", "Memory Size", nullptr};
const SANE_Range kPercentRange = {SANE_FIX(-100), SANE_FIX(100), SANE_FIX(1)};
const SANE_Range kGammaRange = {0, 255, 0};

constexpr SANE_Int kSelect = SANE_CAP_SOFT_SELECT | SANE_CAP_SOFT_DETECT;
constexpr SANE_Int kAdvanced = kSelect | SANE_CAP_ADVANCED;
constexpr size_t kSerialNumberSize = 24;
constexpr uint32_t kCapEjectOpposite = 1u << 23;
constexpr uint32_t kCapStopEject = 1u << 28;

void Describe(SANE_Option_Descriptor& d, int option, SANE_Value_Type type, SANE_Unit unit,
              SANE_Int size, SANE_Int cap)
{
    d.name = kText[option].name;
    d.title = kText[option].title;
    d.desc = kText[option].desc;
    d.type = type;
    d.unit = unit;
    d.size = size;
    d.cap = cap;
    d.constraint_type = SANE_CONSTRAINT_NONE;
}

void Group(SANE_Option_Descriptor& d, int option, bool advanced)
{
    Describe(d, option, SANE_TYPE_GROUP, SANE_UNIT_NONE, 0, advanced ? SANE_CAP_ADVANCED : 0);
}

void Word(Qorvane_Scanner* s, int option, SANE_Value_Type type, SANE_Unit unit, SANE_Int cap,
          SANE_Word value)
{
    Describe(s->opt[option], option, type, unit, sizeof(SANE_Word), cap);
    s->val[option].w = value;
}

void Ranged(SANE_Option_Descriptor& d, const SANE_Range* range)
{
    d.constraint_type = SANE_CONSTRAINT_RANGE;
    d.constraint.range = range;
}

// A string option constrained to a list; its size fits the longest entry (at least
// one byte, so an empty list still has room for an empty value).
SANE_Status Listed(Qorvane_Scanner* s, int option, SANE_Int cap, const SANE_String_Const* list,
                   const char* value)
{
    SANE_Option_Descriptor& d = s->opt[option];
    const size_t size = max_string_size(list);
    Describe(d, option, SANE_TYPE_STRING, SANE_UNIT_NONE,
             static_cast<SANE_Int>(size ? size : 1), cap);
    d.constraint_type = SANE_CONSTRAINT_STRING_LIST;
    d.constraint.string_list = list;
    return ReplaceStringValue(s, option, value);
}

struct NvmSettings {
    char sn[kSerialNumberSize];
    uint16_t powerSavingTime;
    uint16_t powerOffTime;
};

NvmSettings ReadNvmSettings(const Qorvane_Scanner& s)
{
    NvmSettings n{};
    const char* sn = g_bNewQvApi ? s.newNvmdata200.SN : s.nvmdata.SN;
    // The NVM text need not be terminated: at most 23 characters fit the option.
    std::memcpy(n.sn, sn, kSerialNumberSize - 1);
    n.powerSavingTime = g_bNewQvApi ? s.newNvmdata200.PowerSavingTime : s.nvmdata.PowerSavingTime;
    n.powerOffTime = g_bNewQvApi ? s.newNvmdata200.PowerOffTime : s.nvmdata.PowerOffTime;
    return n;
}

void BuildGeometry(Qorvane_Scanner* s, Qorvane_Device* dev)
{
    const SourceMaxima m = MaximaOfSource(*s, s->source_mode);
    dev->x_range = {0, UnitsToFixedMm(m.width, m.unitRes), kAreaQuant};
    dev->y_range = {0, UnitsToFixedMm(m.length, m.unitRes), kAreaQuant};
    Group(s->opt[OPT_GEOMETRY_GROUP], OPT_GEOMETRY_GROUP, false);
    const int area[4] = {OPT_TL_X, OPT_TL_Y, OPT_BR_X, OPT_BR_Y};
    for (int option : area) {
        const bool x = option == OPT_TL_X || option == OPT_BR_X;
        const SANE_Range* range = x ? &dev->x_range : &dev->y_range;
        const bool bottomRight = option == OPT_BR_X || option == OPT_BR_Y;
        Word(s, option, SANE_TYPE_FIXED, SANE_UNIT_MM, kSelect, bottomRight ? range->max : 0);
        Ranged(s->opt[option], range);
    }
    Word(s, OPT_CENTER_ALIGNMENT, SANE_TYPE_BOOL, SANE_UNIT_NONE, kSelect, SANE_TRUE);
    s->bCenterAlignment = 1;
    Word(s, OPT_LONG_PAPER_SCAN, SANE_TYPE_BOOL, SANE_UNIT_NONE,
         kSelect | (s->bSupportLongPageScan ? 0 : SANE_CAP_INACTIVE), SANE_FALSE);
    s->bEnableLongPage = 0;
}

SANE_Status BuildPowerOptions(Qorvane_Scanner* s, Qorvane_Device* dev, const NvmSettings& nvm)
{
    Group(s->opt[OPT_POWERMANAGEMENT_GROUP], OPT_POWERMANAGEMENT_GROUP, true);
    const bool saving = s->bSupportPowerSaving && nvm.powerSavingTime != 0;
    SANE_Status st = Listed(s, OPT_POWERSAVING, kAdvanced, dev->powersaving_status_list,
                            saving ? "Enable" : "Disable");
    if (st != SANE_STATUS_GOOD)
        return st;
    const SANE_Word savingTime = saving ? nvm.powerSavingTime : 15;
    dev->powersavingtime_range = {1, 240, 1};
    Word(s, OPT_POWERSAVING_TIME, SANE_TYPE_INT, SANE_UNIT_NONE,
         kAdvanced | (saving ? 0 : SANE_CAP_INACTIVE), savingTime);
    Ranged(s->opt[OPT_POWERSAVING_TIME], &dev->powersavingtime_range);

    const bool off = s->bSupportPoweroff && nvm.powerOffTime != 0;
    st = Listed(s, OPT_POWEROFF, kAdvanced, dev->poweroff_status_list, off ? "Enable" : "Disable");
    if (st != SANE_STATUS_GOOD)
        return st;
    dev->powerofftime_range = {savingTime, 480, 1};
    Word(s, OPT_POWEROFF_TIME, SANE_TYPE_INT, SANE_UNIT_NONE,
         kAdvanced | (off ? 0 : SANE_CAP_INACTIVE), off ? nvm.powerOffTime : 240);
    Ranged(s->opt[OPT_POWEROFF_TIME], &dev->powerofftime_range);
    return SANE_STATUS_GOOD;
}

void BuildEnhancement(Qorvane_Scanner* s)
{
    Group(s->opt[OPT_ENHANCEMENT_GROUP], OPT_ENHANCEMENT_GROUP, false);
    Word(s, OPT_BRIGHTNESS, SANE_TYPE_FIXED, SANE_UNIT_PERCENT, kSelect, 0);
    Ranged(s->opt[OPT_BRIGHTNESS], &kPercentRange);
    Word(s, OPT_CONTRAST, SANE_TYPE_FIXED, SANE_UNIT_PERCENT, kSelect, 0);
    Ranged(s->opt[OPT_CONTRAST], &kPercentRange);
    // Intensity, red, green, blue: the tables of gamma_table in that order.
    for (int k = 0; k < 4; ++k) {
        const int option = OPT_GAMMA_VECTOR + k;
        Describe(s->opt[option], option, SANE_TYPE_INT, SANE_UNIT_NONE,
                 sizeof s->gamma_table[k], kSelect);
        Ranged(s->opt[option], &kGammaRange);
        s->val[option].wa = s->gamma_table[k];
    }
}

SANE_Status BuildCacheOptions(Qorvane_Scanner* s, Qorvane_Device* dev)
{
    Group(s->opt[OPT_CACHE_MODE_GROUP], OPT_CACHE_MODE_GROUP, true);
    const SANE_Status st = Listed(s, OPT_CACHE_MODE, kAdvanced, kCacheModeList, "Memory Size");
    if (st != SANE_STATUS_GOOD)
        return st;
    s->adv_setting.CacheMode.Mode = 2;
    Word(s, OPT_CACHE_MODE_SETTING_1, SANE_TYPE_BOOL, SANE_UNIT_NONE, kAdvanced, SANE_TRUE);
    dev->cache_mode_setting_2_range = {1, AvailableMemoryMiB(), 1};
    Word(s, OPT_CACHE_MODE_SETTING_2, SANE_TYPE_INT, SANE_UNIT_NONE,
         SANE_CAP_SOFT_DETECT | SANE_CAP_ADVANCED, 1);
    Ranged(s->opt[OPT_CACHE_MODE_SETTING_2], &dev->cache_mode_setting_2_range);
    return SANE_STATUS_GOOD;
}

void BuildExtraSettings(Qorvane_Scanner* s)
{
    Group(s->opt[OPT_EXTRA_SCAN_SETTING_GROUP], OPT_EXTRA_SCAN_SETTING_GROUP, false);
    const uint32_t caps = g_bNewQvApi ? s->newAbility.ScannerCapability1 : 0;
    const auto cap = [caps](uint32_t bit) { return kSelect | ((caps & bit) ? 0 : SANE_CAP_INACTIVE); };
    Word(s, OPT_EJECT_TO_OPPOSITE, SANE_TYPE_BOOL, SANE_UNIT_NONE, cap(kCapEjectOpposite),
         SANE_FALSE);
    Word(s, OPT_STOP_EJECT_AFTER_SCAN_LENGTH, SANE_TYPE_BOOL, SANE_UNIT_NONE, cap(kCapStopEject),
         SANE_FALSE);
    Describe(s->opt[OPT_EJECTPAPER], OPT_EJECTPAPER, SANE_TYPE_BUTTON, SANE_UNIT_NONE, 0,
             cap(kCapStopEject));
}

SANE_Status BuildTable(Qorvane_Scanner* s, Qorvane_Device* dev)
{
    const NvmSettings nvm = ReadNvmSettings(*s);
    Word(s, OPT_NUM_OPTS, SANE_TYPE_INT, SANE_UNIT_NONE, SANE_CAP_SOFT_DETECT, NUM_OPTIONS);

    Group(s->opt[OPT_MODE_GROUP], OPT_MODE_GROUP, false);
    SANE_Status st = Listed(s, OPT_MODE, kSelect, dev->color_list, "Color");
    if (st != SANE_STATUS_GOOD)
        return st;
    s->c_mode = QV_TRUECOLOR;
    dev->dpi_range = {75, 600, 1};
    Word(s, OPT_RESOLUTION, SANE_TYPE_INT, SANE_UNIT_DPI, kSelect, 300);
    Ranged(s->opt[OPT_RESOLUTION], &dev->dpi_range);
    Word(s, OPT_PREVIEW, SANE_TYPE_BOOL, SANE_UNIT_NONE, kSelect, SANE_FALSE);
    const char* firstSource = dev->source_list[0] ? dev->source_list[0] : "";
    st = Listed(s, OPT_SOURCE, kSelect, dev->source_list, firstSource);
    if (st != SANE_STATUS_GOOD)
        return st;
    s->source_mode = dev->source_list[0] ? dev->source_list_num[0] : QV_NORMAL;

    BuildGeometry(s, dev);

    Group(s->opt[OPT_MULTIFEED_GROUP], OPT_MULTIFEED_GROUP, true);
    st = Listed(s, OPT_ULTRASONIC, kAdvanced, dev->ultrasonic_status_list, "Disable");
    if (st == SANE_STATUS_GOOD)
        st = BuildPowerOptions(s, dev, nvm);
    if (st != SANE_STATUS_GOOD)
        return st;

    BuildEnhancement(s);

    Group(s->opt[OPT_SCANNER_INFO_GROUP], OPT_SCANNER_INFO_GROUP, false);
    // Read only: the serial number is the scanner's, not the front end's to set.
    Describe(s->opt[OPT_SCANNER_SN], OPT_SCANNER_SN, SANE_TYPE_STRING, SANE_UNIT_NONE,
             kSerialNumberSize, SANE_CAP_SOFT_DETECT);
    st = ReplaceStringValue(s, OPT_SCANNER_SN, nvm.sn);
    if (st == SANE_STATUS_GOOD)
        st = BuildCacheOptions(s, dev);
    if (st != SANE_STATUS_GOOD)
        return st;
    BuildExtraSettings(s);
    return SANE_STATUS_GOOD;
}

}  // namespace

SANE_Status InitSANEOptions(Qorvane_Scanner* s)
{
    FreeSANEOptions(s);
    std::memset(s->opt, 0, sizeof s->opt);
    std::memset(s->val, 0, sizeof s->val);
    return BuildTable(s, s->hw);
}

void FreeSANEOptions(Qorvane_Scanner* s)
{
    for (int option = 0; option < NUM_OPTIONS; ++option) {
        if (s->opt[option].type != SANE_TYPE_STRING)
            continue;
        std::free(s->val[option].s);
        s->val[option].s = nullptr;
    }
}

SANE_Word AvailableMemoryMiB()
{
    const long pages = sysconf(_SC_AVPHYS_PAGES);
    const long pageSize = sysconf(_SC_PAGESIZE);
    if (pages <= 0 || pageSize <= 0)
        return 1;
    const unsigned long long mib =
        static_cast<unsigned long long>(pages) * static_cast<unsigned long long>(pageSize) / 1048576;
    return mib > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<SANE_Word>(mib ? mib : 1);
}

SANE_Status ReplaceStringValue(Qorvane_Scanner* s, int option, const char* text)
{
    char* copy = strdup(text);
    if (!copy)
        return SANE_STATUS_NO_MEM;
    std::free(s->val[option].s);
    s->val[option].s = copy;
    return SANE_STATUS_GOOD;
}
