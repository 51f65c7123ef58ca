// Option access and scanning entry points of the open scanner. Only the option count
// is offered so far; the options, their handlers and page acquisition take these
// places.
#include <sane/sane.h>

#include "backend/backend_records.h"
#include "backend/sane_entry_points.h"
#include "backend/sanei_debug.h"

extern "C" {

const SANE_Option_Descriptor* sane_pelvox_adv_get_option_descriptor(SANE_Handle handle,
                                                                    SANE_Int option)
{
    auto* s = static_cast<Qorvane_Scanner*>(handle);
    if (!s || option != OPT_NUM_OPTS)
        return nullptr;
    return &s->opt[OPT_NUM_OPTS];
}

SANE_Status sane_pelvox_adv_control_option(SANE_Handle handle, SANE_Int option,
                                           SANE_Action action, void* value, SANE_Int* info)
{
    auto* s = static_cast<Qorvane_Scanner*>(handle);
    if (info)
        *info = 0;
    if (!s || !value || option != OPT_NUM_OPTS)
        return SANE_STATUS_INVAL;
    if (action != SANE_ACTION_GET_VALUE)
        return SANE_STATUS_UNSUPPORTED;
    *static_cast<SANE_Word*>(value) = s->val[OPT_NUM_OPTS].w;
    return SANE_STATUS_GOOD;
}

SANE_Status sane_pelvox_adv_get_parameters(SANE_Handle handle, SANE_Parameters* params)
{
    (void)handle;
    (void)params;
    return SANE_STATUS_UNSUPPORTED;
}

SANE_Status sane_pelvox_adv_start(SANE_Handle handle)
{
    (void)handle;
    return SANE_STATUS_UNSUPPORTED;
}

SANE_Status sane_pelvox_adv_read(SANE_Handle handle, SANE_Byte* data, SANE_Int max_length,
                                 SANE_Int* length)
{
    (void)handle;
    (void)data;
    (void)max_length;
    if (length)
        *length = 0;
    return SANE_STATUS_CANCELLED;
}

void sane_pelvox_adv_cancel(SANE_Handle handle)
{
    (void)handle;
}

SANE_Status sane_pelvox_adv_set_io_mode(SANE_Handle handle, SANE_Bool non_blocking)
{
    (void)handle;
    (void)non_blocking;
    return SANE_STATUS_UNSUPPORTED;
}

SANE_Status sane_pelvox_adv_get_select_fd(SANE_Handle handle, SANE_Int* fd)
{
    (void)handle;
    (void)fd;
    return SANE_STATUS_UNSUPPORTED;
}

}  // extern "C"
