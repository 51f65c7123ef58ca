// Option change handlers and the effective scan settings (see option_handlers.h).
#include "backend/options/option_handlers.h"

#include <cstring>

#include "backend/backend_globals.h"
#include "backend/binding/library_binding.h"
#include "backend/options/cache_option_texts.h"
#include "backend/options/option_caps.h"
#include "backend/options/option_table.h"
#include "backend/options/scan_resolution.h"
#include "backend/options/source_maxima.h"
#include "backend/options/string_lists.h"
#include "backend/sane/status_mapping.h"
#include "backend/sanei/sanei_debug.h"

namespace {

// Older-interface calls made here, with the signatures that interface gives them.
typedef int (*MinutesCall)(WORD minutes);

constexpr long kTagPowerSavingTime = 6;
constexpr long kTagPowerOffTime = 7;
constexpr int kNvmTypeWord = 2;

bool IsOn(const Qorvane_Scanner* s, int option) { return s->val[option].w != 0; }

bool IsEnable(const Qorvane_Scanner* s, int option)
{
    return s->val[option].s && std::strcmp(s->val[option].s, "Disable") != 0;
}

// Paper in the feeder by the QV sensor query; false when the call fails.
bool QvFeederHasPaper()
{
    long sensor = 0;
    BYTE status = 0;
    DBG(3, "=>QVSensorStatus()\n");
    const long rc = g_QvApi.QVSensorStatus(kCallerId, &g_HDevice, &sensor, &status, 0);
    DBG(3, "<=QVSensorStatus(), ret = %ld\n", rc);
    return rc == 0 && status == 1;
}

// Paper in the feeder by whichever interface is bound; false when nothing can tell.
bool FeederHasPaper()
{
    if (g_bNewQvApi && g_QvApi.QVSensorStatus)
        return QvFeederHasPaper();
    if (!g_bNewQvApi && g_OlderApi.GetADFStatus) {
        BYTE status = 0;
        DBG(3, "=>GetADFStatus()\n");
        const int rc = reinterpret_cast<GetADFStatusCall>(g_OlderApi.GetADFStatus)(&status);
        DBG(3, "<=GetADFStatus(), ret = %d, adf_status = %u\n", rc, status);
        return rc != 0 && (status & 1);
    }
    return false;
}

void WriteMinutes(long tag, const char* field, OlderApiProc olderCall, const char* olderName,
                  SANE_Word minutes)
{
    uint16_t count = static_cast<uint16_t>(minutes);
    if (g_bNewQvApi && g_QvApi.QVWriteNVMData) {
        DBG(3, "=>QVWriteNVMData(), %s = %d\n", field, count);
        const long rc = g_QvApi.QVWriteNVMData(kCallerId, &g_HDevice, tag, kNvmTypeWord, &count, 1);
        DBG(3, "<=QVWriteNVMData(), ret = %ld\n", rc);
    } else if (!g_bNewQvApi && olderCall) {
        DBG(3, "=>%s(), time = %u\n", olderName, count);
        const int rc = reinterpret_cast<MinutesCall>(olderCall)(count);
        DBG(3, "<=%s(), ret = %d\n", olderName, rc);
    }
}

// Power saving and power off share their steps: the mode option switches its time
// option and writes either 0 or the time.
void OnPowerModeChange(Qorvane_Scanner* s, int modeOption, int timeOption, long tag,
                       const char* field, OlderApiProc olderCall, const char* olderName)
{
    const bool enable = IsEnable(s, modeOption);
    SetOptionActive(s->opt[timeOption], enable);
    WriteMinutes(tag, field, olderCall, olderName, enable ? s->val[timeOption].w : 0);
}

// A value inside the range's ends, as the constraint would fit it.
void ClampInto(SANE_Word* value, const SANE_Range& range)
{
    if (*value > range.max)
        *value = range.max;
    if (*value < range.min)
        *value = range.min;
}

}  // namespace

namespace {

// Index of the list entry equal to name, or -1.
int FindListEntry(const SANE_String_Const* list, int slots, const char* name)
{
    for (int i = 0; i < slots && list[i]; ++i)
        if (name && std::strcmp(list[i], name) == 0)
            return i;
    return -1;
}

// None and Memory Size give the two settings one meaning (the scanner's default, or the
// value): a switch between them keeps what the front end chose, so the mode may come
// before or after them. Coming from Page Number, which has no default, starts afresh.
void KeepOrResetCacheSettings(Qorvane_Scanner* s)
{
    if (s->adv_setting.CacheMode.Mode == 1) {
        s->val[OPT_CACHE_MODE_SETTING_1].w = SANE_TRUE;
        s->val[OPT_CACHE_MODE_SETTING_2].w = 1;
        return;
    }
    ClampInto(&s->val[OPT_CACHE_MODE_SETTING_2].w, s->hw->cache_mode_setting_2_range);
}

}  // namespace

color_mode match_color_mode(const Qorvane_Device* dev, const char* name)
{
    DBG(3, "match_color_mode:\n");
    const int i = FindListEntry(dev->color_list, 3, name);
    if (i < 0) {
        DBG(3, "match_color_mode: source mode invalid\n");
        return QV_GRAYSCALE;
    }
    DBG(3, "match_color_mode: found at %d mode: %d\n", i, dev->color_list_num[i]);
    return dev->color_list_num[i];
}

source_mode match_source_mode(const Qorvane_Device* dev, const char* name)
{
    DBG(3, "match_source_mode: \"%s\"\n", name ? name : "");
    const int i = FindListEntry(dev->source_list, 6, name);
    if (i < 0) {
        DBG(3, "match_source_mode: source mode invalid\n");
        return QV_NORMAL;
    }
    DBG(3, "match_source_mode: found at %d mode: %d\n", i, dev->source_list_num[i]);
    return dev->source_list_num[i];
}

void OnColorModeChange(Qorvane_Scanner* s)
{
    const bool colour = color_mode_has_color(s->c_mode);
    const bool gray = color_mode_has_gray(s->c_mode);
    SetOptionActive(s->opt[OPT_GAMMA_VECTOR], colour || gray);
    for (int option = OPT_GAMMA_VECTOR_R; option <= OPT_GAMMA_VECTOR_B; ++option)
        SetOptionActive(s->opt[option], colour);
    // Lineart pages are thresholded from gray with fixed tables: the two do not apply.
    SetOptionActive(s->opt[OPT_BRIGHTNESS], colour || gray);
    SetOptionActive(s->opt[OPT_CONTRAST], colour || gray);
}

void OnSourceModeChange(Qorvane_Scanner* s)
{
    const SourceMaxima m = MaximaOfSource(*s, s->source_mode);
    s->hw->x_range.max = UnitsToFixedMm(m.width, m.unitRes);
    s->hw->y_range.max = UnitsToFixedMm(m.length, m.unitRes);
    // The area stays inside a narrower source: a flatbed scan of the feeder's length
    // would ask for lines the glass does not have.
    ClampInto(&s->val[OPT_TL_X].w, s->hw->x_range);
    ClampInto(&s->val[OPT_BR_X].w, s->hw->x_range);
    ClampInto(&s->val[OPT_TL_Y].w, s->hw->y_range);
    ClampInto(&s->val[OPT_BR_Y].w, s->hw->y_range);
    FitResolutionToSource(s);
    UpdateFeederOptionStates(s);
    UpdateScanLengthRange(s);
}

void FitResolutionToSource(Qorvane_Scanner* s)
{
    s->hw->dpi_range = {kLowestResolution, HighestResolutionOfSource(*s, s->source_mode), 1};
    ClampInto(&s->val[OPT_RESOLUTION].w, s->hw->dpi_range);
}

void UpdateFeederOptionStates(Qorvane_Scanner* s)
{
    const bool feeder = s->source_mode != QV_NORMAL;
    const bool pageNumber = s->adv_setting.CacheMode.Mode == 1;
    SetOptionActive(s->opt[OPT_CACHE_MODE], feeder);
    SetOptionActive(s->opt[OPT_CACHE_MODE_SETTING_1], feeder && !pageNumber);
    // Every cache mode takes a value; setting it turns the default off.
    SetOptionActive(s->opt[OPT_CACHE_MODE_SETTING_2], feeder);
    SetOptionActive(s->opt[OPT_CENTER_ALIGNMENT], feeder);
    SetOptionActive(s->opt[OPT_LONG_PAPER_SCAN], feeder && s->bSupportLongPageScan);
}

namespace {

// The long-page table entry for the requested resolution: the first entry at or above
// it in a table of rising resolutions, the last when all are below, the first when all
// are above. Returns the entry's resolution (0 when the table holds none).
int LongPageTarget(const LONGPAGELENGTHINDEX* table, int entries, int req, int* index)
{
    int targetRes = 0;
    *index = 0;
    for (int i = 0; i < entries; ++i) {
        const int r = table[i].ResDivideTen * 10;
        if (r == req) {
            *index = i;
            targetRes = req;
        } else if (r < req) {
            if (i + 1 < entries) {
                *index = i + 1;
                targetRes = table[i + 1].ResDivideTen * 10;
            } else {
                *index = i;
                targetRes = r;
            }
        }
    }
    if (targetRes == 0) {
        *index = 0;
        targetRes = entries > 0 ? table[0].ResDivideTen * 10 : 0;
    }
    return targetRes;
}

// A long page's length at `res` dpi in fixed-point millimetres, no longer than a sheet.
SANE_Fixed LongPageFixedMm(uint32_t length, uint32_t res)
{
    return UnitsToFixedMm(SheetUnits(length, res, kLongestSheetInches, "long-page length"), res);
}

// The long-page maximum length in fixed-point millimetres; false when the scanner
// reported no usable table. The scanner holds a page to the entry for the resolution it
// reads the sheet at, which a resolution it does not scan is resized from.
bool LongPageMaxLength(const Qorvane_Scanner* s, SANE_Fixed* length)
{
    if (!g_bNewQvApi) {
        *length = LongPageFixedMm(s->dwLongPageLength, 300);
        return true;
    }
    const int entries = s->newAbility.LongPageLengthIndex;
    if (!s->pLongPageIndex || entries == 0)
        return false;
    int index = 0;
    const int scanned = static_cast<int>(ScannedResolution(*s, s->val[OPT_RESOLUTION].w));
    const int targetRes = LongPageTarget(s->pLongPageIndex, entries, scanned, &index);
    const uint32_t entryLength = s->pLongPageIndex[index].Length;
    DBG(3, "targetRes = %d, s->pLongPageIndex[targetIndex].Length = %u\n", targetRes, entryLength);
    if (targetRes == 0)
        return false;
    *length = LongPageFixedMm(entryLength, static_cast<uint32_t>(targetRes));
    return true;
}

}  // namespace

void UpdateScanLengthRange(Qorvane_Scanner* s)
{
    SANE_Fixed length = 0;
    const bool wanted = IsOn(s, OPT_LONG_PAPER_SCAN) && OptionActive(s->opt[OPT_LONG_PAPER_SCAN]);
    if (wanted && LongPageMaxLength(s, &length)) {
        s->hw->y_range.max = length;
        s->val[OPT_BR_Y].w = length;
        s->bEnableLongPage = 1;
    } else if (s->bEnableLongPage) {
        const SourceMaxima m = MaximaOfSource(*s, s->source_mode);
        s->hw->y_range.max = UnitsToFixedMm(m.length, m.unitRes);
        s->val[OPT_BR_Y].w = s->hw->y_range.max;
        s->bEnableLongPage = 0;
    }
}

void OnCenterAlignmentChange(Qorvane_Scanner* s)
{
    s->bCenterAlignment = IsOn(s, OPT_CENTER_ALIGNMENT) ? 1 : 0;
}

void OnPowerSavingModeChange(Qorvane_Scanner* s)
{
    OnPowerModeChange(s, OPT_POWERSAVING, OPT_POWERSAVING_TIME, kTagPowerSavingTime,
                      "PowerSavingTime", g_OlderApi.SetPowerSavingTime, "SetPowerSavingTime");
}

void OnPowerSavingTimeChange(Qorvane_Scanner* s)
{
    s->hw->powerofftime_range.min = s->val[OPT_POWERSAVING_TIME].w;
    WriteMinutes(kTagPowerSavingTime, "PowerSavingTime", g_OlderApi.SetPowerSavingTime,
                 "SetPowerSavingTime", s->val[OPT_POWERSAVING_TIME].w);
}

void OnPowerOffModeChange(Qorvane_Scanner* s)
{
    OnPowerModeChange(s, OPT_POWEROFF, OPT_POWEROFF_TIME, kTagPowerOffTime, "PowerOffTime",
                      g_OlderApi.SendPowerOffTime, "SendPowerOffTime");
}

void OnPowerOffTimeChange(Qorvane_Scanner* s)
{
    WriteMinutes(kTagPowerOffTime, "PowerOffTime", g_OlderApi.SendPowerOffTime,
                 "SendPowerOffTime", s->val[OPT_POWEROFF_TIME].w);
}

void UpdateCacheModeInfo(Qorvane_Scanner* s)
{
    SANE_Option_Descriptor& useDefault = s->opt[OPT_CACHE_MODE_SETTING_1];
    SANE_Option_Descriptor& value = s->opt[OPT_CACHE_MODE_SETTING_2];
    SANE_Range& range = s->hw->cache_mode_setting_2_range;
    const char* mode = s->val[OPT_CACHE_MODE].s ? s->val[OPT_CACHE_MODE].s : "";
    if (std::strcmp(mode, "None") == 0) {
        useDefault.title = kNoPageLimitTitle;
        useDefault.desc = kNoPageLimitDesc;
        value.title = kPageLimitTitle;
        value.desc = kPageLimitDesc;
        range = {1, 100, 1};
        KeepOrResetCacheSettings(s);
        s->adv_setting.CacheMode.Mode = 0;
    } else if (std::strcmp(mode, "Page Number") == 0) {
        useDefault.title = kReadAheadNoDefaultTitle;
        useDefault.desc = kReadAheadNoDefaultDesc;
        value.title = kReadAheadTitle;
        value.desc = kReadAheadDesc;
        range = {1, 25, 1};
        s->val[OPT_CACHE_MODE_SETTING_1].w = SANE_FALSE;
        s->val[OPT_CACHE_MODE_SETTING_2].w = 3;
        s->adv_setting.CacheMode.Mode = 1;
    } else if (std::strcmp(mode, "Memory Size") == 0) {
        useDefault.title = kDefaultMemoryTitle;
        useDefault.desc = kDefaultMemoryDesc;
        value.title = kMemorySizeTitle;
        value.desc = kMemorySizeDesc;
        range = {1, AvailableMemoryMiB(), 1};
        KeepOrResetCacheSettings(s);
        s->adv_setting.CacheMode.Mode = 2;
    }
}

void OnCacheModeChange(Qorvane_Scanner* s)
{
    UpdateCacheModeInfo(s);
    UpdateFeederOptionStates(s);
}

void OnCacheModeSetting1Change(Qorvane_Scanner* s) { UpdateFeederOptionStates(s); }

bool OnCacheValueChange(Qorvane_Scanner* s)
{
    if (!IsOn(s, OPT_CACHE_MODE_SETTING_1))
        return false;
    s->val[OPT_CACHE_MODE_SETTING_1].w = SANE_FALSE;
    return true;
}

void OnEjectPaper(Qorvane_Scanner* s)
{
    DBG(3, "=>OnEjectPaper()\n");
    SANE_Status status = SANE_STATUS_GOOD;
    if (g_bNewQvApi && g_QvApi.QVReleasePaper && g_QvApi.QVSensorStatus && QvFeederHasPaper()) {
        const long direction = IsOn(s, OPT_EJECT_TO_OPPOSITE) ? 1 : 2;
        DBG(2, "=>QVReleasePaper()\n");
        const long rc = g_QvApi.QVReleasePaper(kCallerId, &g_HDevice, direction, -1, 0);
        DBG(2, "<=QVReleasePaper(), ret = %ld\n", rc);
        if (rc != 0) {
            int64_t code = rc;
            status = GetSaneStatus(ERR_TYPE_NEWAPI, &code);
        }
    }
    DBG(3, "<=OnEjectPaper(), status = %s\n", get_error_string(status));
}

void InitMultiStreamMode(Qorvane_Scanner* s)
{
    DBG(2, "=>InitMultiStreamMode()\n");
    uint8_t front = 0;
    switch (s->c_mode) {
    case QV_THRESHOLDED: front = 0x01; break;
    case QV_GRAYSCALE: front = 0x04; break;
    case QV_TRUECOLOR: front = 0x10; break;
    default: break;
    }
    uint8_t wanted = front;  // rear bits sit one above the front bits
    if (s->source_mode == QV_ADF_REAR)
        wanted = static_cast<uint8_t>(front << 1);
    else if (s->source_mode == QV_ADF_DUPLEX)
        wanted = static_cast<uint8_t>(front | (front << 1));
    s->adv_setting.Multistream = wanted;
    DBG(2, "<=InitMultiStreamMode(), Multistream = 0x%X\n", wanted);
}

source_mode GetActualSourceMode(Qorvane_Scanner* s)
{
    DBG(2, "=>GetActualSourceMode()\n");
    source_mode mode = s->source_mode;
    if (mode == QV_AUTOMATIC)
        mode = FeederHasPaper() ? (g_bSupportDuplex ? QV_ADF_DUPLEX : QV_ADF) : QV_NORMAL;
    DBG(2, "<=GetActualSourceMode(), mode = %d\n", mode);
    return mode;
}

bool GetActualCenterAlignmentMode(Qorvane_Scanner* s)
{
    DBG(2, "=>GetActualCenterImageMode()\n");
    bool on = false;
    if (s->source_mode == QV_AUTOMATIC)
        on = FeederHasPaper() && IsOn(s, OPT_CENTER_ALIGNMENT);
    else if (s->source_mode != QV_NORMAL)
        on = IsOn(s, OPT_CENTER_ALIGNMENT);
    DBG(2, "<=GetActualCenterImageMode(), mode = %d\n", on);
    return on;
}
