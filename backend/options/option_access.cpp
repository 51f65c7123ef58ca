// Option access: the descriptors and sane_control_option's get and set semantics.
//
// A set first fits a copy of the value to its constraint (clamping ranges and reporting
// SANE_INFO_INEXACT, completing list strings), then hands it to the option row's setter,
// which stores it and does what the option does. While a scan runs no value can be read
// or changed.
#include <sane/sane.h>

#include <cstring>
#include <vector>

#include "backend/backend_records.h"
#include "backend/options/option_caps.h"
#include "backend/options/option_rows.h"
#include "backend/sane/sane_entry_points.h"
#include "backend/sane/scan_cancel.h"
#include "backend/sane/unguarded_entry_points.h"
#include "backend/sane/status_mapping.h"
#include "backend/sanei/sanei_constrain.h"
#include "backend/sanei/sanei_debug.h"

namespace {

// The value a set hands in, in a block of the option's size (and a terminator) that the
// constraint may complete or round. A string is read up to its terminator only: the
// SANE standard lets it be shorter than the option.
std::vector<SANE_Word> OwnCopy(const SANE_Option_Descriptor& d, const void* value)
{
    const size_t size = d.size > 0 ? static_cast<size_t>(d.size) : 0;
    std::vector<SANE_Word> own(size / sizeof(SANE_Word) + 1, 0);
    const size_t given =
        d.type == SANE_TYPE_STRING ? strnlen(static_cast<const char*>(value), size) : size;
    std::memcpy(own.data(), value, given);
    return own;
}

// Hands a value the constraint changed back as the SANE standard has a backend do (a
// front end reads a rounded value there). A completed string only goes back where it
// fits the caller's.
void WriteBack(const SANE_Option_Descriptor& d, const std::vector<SANE_Word>& own, void* value)
{
    const size_t size = static_cast<size_t>(d.size);
    size_t bytes = size;
    if (d.type == SANE_TYPE_STRING) {
        bytes = std::strlen(reinterpret_cast<const char*>(own.data())) + 1;
        if (bytes > size || bytes > strnlen(static_cast<const char*>(value), size) + 1)
            return;
    }
    if (std::memcmp(value, own.data(), bytes) != 0)
        std::memcpy(value, own.data(), bytes);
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
    const OptionRow& row = OptionRowOf(option);
    const bool carriesValue = d.type != SANE_TYPE_GROUP && d.type != SANE_TYPE_BUTTON;
    switch (action) {
    case SANE_ACTION_GET_VALUE:
        if (carriesValue && !value)
            return SANE_STATUS_INVAL;
        return row.get(s, option, value);
    case SANE_ACTION_SET_VALUE: {
        if (!OptionSettable(d) || !row.set || (carriesValue && !value))
            return SANE_STATUS_INVAL;
        SANE_Int flags = 0;
        std::vector<SANE_Word> own;
        if (carriesValue) {
            own = OwnCopy(d, value);
            DBG(2, "=>sanei_constrain_value()\n");
            const SANE_Status st = sanei_constrain_value(&d, own.data(), &flags);
            DBG(2, "<=sanei_constrain_value(), status = %s\n", get_error_string(st));
            if (st != SANE_STATUS_GOOD)
                return st;
            WriteBack(d, own, value);
        }
        const SANE_Status st = row.set(s, option, carriesValue ? own.data() : value, &flags);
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

const SANE_Option_Descriptor* pelvox_adv_unguarded_get_option_descriptor(SANE_Handle handle,
                                                                    SANE_Int option)
{
    DBG(2, "=>sane_get_option_descriptor()\n");
    auto* s = static_cast<Qorvane_Scanner*>(handle);
    const HandleCall call;
    if (!s || option < 0 || option >= NUM_OPTIONS) {
        DBG(2, "<=sane_get_option_descriptor(), option = 0\n");
        return nullptr;
    }
    DBG(2, "<=sane_get_option_descriptor(), option = %d\n", option);
    return &s->opt[option];
}

SANE_Status pelvox_adv_unguarded_control_option(SANE_Handle handle, SANE_Int option,
                                           SANE_Action action, void* value, SANE_Int* info)
{
    DBG(2, "=>sane_control_option(), option = %d\n", option);
    const HandleCall call;
    if (info)
        *info = 0;
    const SANE_Status st =
        ControlOption(static_cast<Qorvane_Scanner*>(handle), option, action, value, info);
    DBG(2, "<=sane_control_option(), status = %s\n", get_error_string(st));
    return st;
}

}  // extern "C"
