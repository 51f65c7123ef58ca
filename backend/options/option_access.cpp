// Option access: the descriptors and sane_control_option's get and set semantics.
//
// A set first fits the value to its constraint (clamping ranges and reporting
// SANE_INFO_INEXACT, completing list strings), then stores it and runs the option's
// change handler. While a scan runs no value can be read or changed.
#include <sane/sane.h>

#include <cstring>

#include "backend/backend_globals.h"
#include "backend/options/option_caps.h"
#include "backend/options/option_handlers.h"
#include "backend/options/option_table.h"
#include "backend/sane/sane_entry_points.h"
#include "backend/sane/status_mapping.h"
#include "backend/sanei/sanei_constrain.h"
#include "backend/sanei/sanei_debug.h"

namespace {

constexpr SANE_Int kReloadBoth = SANE_INFO_RELOAD_OPTIONS | SANE_INFO_RELOAD_PARAMS;

SANE_Status GetValue(const Qorvane_Scanner* s, int option, void* value)
{
    const SANE_Option_Descriptor& d = s->opt[option];
    switch (d.type) {
    case SANE_TYPE_GROUP:
    case SANE_TYPE_BUTTON:
        return SANE_STATUS_GOOD;
    case SANE_TYPE_STRING: {
        const char* text = s->val[option].s ? s->val[option].s : "";
        std::memcpy(value, text, std::strlen(text) + 1);
        return SANE_STATUS_GOOD;
    }
    default:
        if (d.size > static_cast<SANE_Int>(sizeof(SANE_Word)))
            std::memcpy(value, s->val[option].wa, d.size);
        else
            *static_cast<SANE_Word*>(value) = s->val[option].w;
        return SANE_STATUS_GOOD;
    }
}

// Stores a constrained value and runs the option's handler; adds the reload flags.
SANE_Status SetValue(Qorvane_Scanner* s, int option, void* value, SANE_Int* reload)
{
    const SANE_Word word = value ? *static_cast<SANE_Word*>(value) : 0;
    const char* text = static_cast<const char*>(value);
    SANE_Status st = SANE_STATUS_GOOD;
    switch (option) {
    case OPT_MODE:
        DBG(3, "Set OPT_MODE %s\n", text);
        st = ReplaceStringValue(s, option, text);
        if (st != SANE_STATUS_GOOD)
            return st;
        s->c_mode = match_color_mode(s->hw, s->val[option].s);
        OnColorModeChange(s);
        *reload |= kReloadBoth;
        return st;
    case OPT_RESOLUTION:
        s->val[option].w = word;
        UpdateScanLengthRange(s);
        *reload |= SANE_INFO_RELOAD_PARAMS;
        if (s->val[OPT_LONG_PAPER_SCAN].w)
            *reload |= SANE_INFO_RELOAD_OPTIONS;
        return st;
    case OPT_PREVIEW:
    case OPT_TL_X:
    case OPT_TL_Y:
    case OPT_BR_X:
    case OPT_BR_Y:
        s->val[option].w = word;
        *reload |= SANE_INFO_RELOAD_PARAMS;
        return st;
    case OPT_SOURCE:
        DBG(3, "Set OPT_SOURCE %s\n", text);
        st = ReplaceStringValue(s, option, text);
        if (st != SANE_STATUS_GOOD)
            return st;
        s->source_mode = match_source_mode(s->hw, s->val[option].s);
        OnSourceModeChange(s);
        *reload |= kReloadBoth;
        return st;
    case OPT_CENTER_ALIGNMENT:
        s->val[option].w = word;
        OnCenterAlignmentChange(s);
        return st;
    case OPT_LONG_PAPER_SCAN:
        s->val[option].w = word;
        UpdateScanLengthRange(s);
        *reload |= kReloadBoth;
        return st;
    case OPT_ULTRASONIC:
        return ReplaceStringValue(s, option, text);
    case OPT_POWERSAVING:
    case OPT_POWEROFF:
        st = ReplaceStringValue(s, option, text);
        if (st != SANE_STATUS_GOOD)
            return st;
        if (option == OPT_POWERSAVING)
            OnPowerSavingModeChange(s);
        else
            OnPowerOffModeChange(s);
        *reload |= SANE_INFO_RELOAD_OPTIONS;
        return st;
    case OPT_POWERSAVING_TIME:
        s->val[option].w = word;
        OnPowerSavingTimeChange(s);
        *reload |= SANE_INFO_RELOAD_OPTIONS;
        return st;
    case OPT_POWEROFF_TIME:
        s->val[option].w = word;
        OnPowerOffTimeChange(s);
        return st;
    case OPT_GAMMA_VECTOR:
    case OPT_GAMMA_VECTOR_R:
    case OPT_GAMMA_VECTOR_G:
    case OPT_GAMMA_VECTOR_B:
        std::memcpy(s->val[option].wa, value, s->opt[option].size);
        DBG(3, "OPT_GAMMA_VECTOR(%d), option = %d\n", OPT_GAMMA_VECTOR, option);
        DBG(3, "AP Set gamma\n");
        if (option == OPT_GAMMA_VECTOR)
            g_bAPSetGamma = 1;
        else
            g_bAPSetRGBGamma = 1;
        return st;
    case OPT_CACHE_MODE:
        if (std::strcmp(text, s->val[option].s ? s->val[option].s : "") == 0)
            return st;
        st = ReplaceStringValue(s, option, text);
        if (st != SANE_STATUS_GOOD)
            return st;
        OnCacheModeChange(s);
        *reload |= SANE_INFO_RELOAD_OPTIONS;
        return st;
    case OPT_CACHE_MODE_SETTING_1:
        s->val[option].w = word;
        OnCacheModeSetting1Change(s);
        *reload |= SANE_INFO_RELOAD_OPTIONS;
        return st;
    case OPT_EJECTPAPER:
        OnEjectPaper(s);
        return st;
    default:  // brightness, contrast, cache value, the two eject settings
        s->val[option].w = word;
        return st;
    }
}

SANE_Status ControlOption(Qorvane_Scanner* s, SANE_Int option, SANE_Action action, void* value,
                          SANE_Int* info)
{
    if (!s)
        return SANE_STATUS_INVAL;
    // Neither reads nor changes while a page is in hand: the scan runs with the values
    // it started with.
    if (s->scanning)
        return SANE_STATUS_DEVICE_BUSY;
    if (option < 0 || option >= NUM_OPTIONS || !OptionActive(s->opt[option]))
        return SANE_STATUS_INVAL;
    const SANE_Option_Descriptor& d = s->opt[option];
    const bool carriesValue = d.type != SANE_TYPE_GROUP && d.type != SANE_TYPE_BUTTON;
    switch (action) {
    case SANE_ACTION_GET_VALUE:
        if (carriesValue && !value)
            return SANE_STATUS_INVAL;
        return GetValue(s, option, value);
    case SANE_ACTION_SET_VALUE: {
        if (!OptionSettable(d) || (carriesValue && !value))
            return SANE_STATUS_INVAL;
        SANE_Int flags = 0;
        if (carriesValue) {
            DBG(2, "=>sanei_constrain_value()\n");
            const SANE_Status st = sanei_constrain_value(&d, value, &flags);
            DBG(2, "<=sanei_constrain_value(), status = %s\n", get_error_string(st));
            if (st != SANE_STATUS_GOOD)
                return st;
        }
        const SANE_Status st = SetValue(s, option, value, &flags);
        if (info)
            *info = flags;
        return st;
    }
    case SANE_ACTION_SET_AUTO:
        // No option offers SANE_CAP_AUTOMATIC: there is no automatic value to set.
        return SANE_STATUS_INVAL;
    default:
        return SANE_STATUS_INVAL;
    }
}

}  // namespace

extern "C" {

const SANE_Option_Descriptor* sane_pelvox_adv_get_option_descriptor(SANE_Handle handle,
                                                                    SANE_Int option)
{
    DBG(2, "=>sane_get_option_descriptor()\n");
    auto* s = static_cast<Qorvane_Scanner*>(handle);
    if (!s || option < 0 || option >= NUM_OPTIONS) {
        DBG(2, "<=sane_get_option_descriptor(), option = 0\n");
        return nullptr;
    }
    DBG(2, "<=sane_get_option_descriptor(), option = %d\n", option);
    return &s->opt[option];
}

SANE_Status sane_pelvox_adv_control_option(SANE_Handle handle, SANE_Int option,
                                           SANE_Action action, void* value, SANE_Int* info)
{
    DBG(2, "=>sane_control_option(), option = %d\n", option);
    if (info)
        *info = 0;
    const SANE_Status st =
        ControlOption(static_cast<Qorvane_Scanner*>(handle), option, action, value, info);
    DBG(2, "<=sane_control_option(), status = %s\n", get_error_string(st));
    return st;
}

}  // extern "C"
