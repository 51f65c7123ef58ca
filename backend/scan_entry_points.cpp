// Scanning entry points of the open scanner; page acquisition takes these places.
#include <sane/sane.h>

#include "backend/backend_records.h"
#include "backend/sane_entry_points.h"
#include "backend/sanei_debug.h"

extern "C" {

// Answers the scanning calls with fixed statuses, without using the handle or keeping any state,
// so their order does not matter and *params stays unwritten.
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
    // Reports zero bytes even to a caller that checks the length before the status; length may be
    // null.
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

// *fd stays unwritten, so the status alone tells the caller that there is no descriptor to wait
// on.
SANE_Status sane_pelvox_adv_get_select_fd(SANE_Handle handle, SANE_Int* fd)
{
    (void)handle;
    (void)fd;
    return SANE_STATUS_UNSUPPORTED;
}

}  // extern "C"
