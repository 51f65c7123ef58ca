// The plain SANE names, for front ends that load the backend directly; each calls the
// backend's own entry point.
#include "backend/sane/sane_entry_points.h"

extern "C" {

// Arguments and status pass through untouched and nothing is kept here, so the plain and the
// prefixed names share one backend state.
SANE_Status sane_init(SANE_Int* version_code, SANE_Auth_Callback authorize)
{
    return sane_pelvox_adv_init(version_code, authorize);
}

SANE_Status sane_get_devices(const SANE_Device*** device_list, SANE_Bool local_only)
{
    return sane_pelvox_adv_get_devices(device_list, local_only);
}

// The handle comes straight from the backend's open, so it is equally valid under either set of
// names.
SANE_Status sane_open(SANE_String_Const name, SANE_Handle* handle)
{
    return sane_pelvox_adv_open(name, handle);
}

void sane_close(SANE_Handle handle)
{
    sane_pelvox_adv_close(handle);
}

const SANE_Option_Descriptor* sane_get_option_descriptor(SANE_Handle handle, SANE_Int option)
{
    return sane_pelvox_adv_get_option_descriptor(handle, option);
}

// What value points to depends on the option and the action, so it travels untyped; a null info is
// handed on as null.
SANE_Status sane_control_option(SANE_Handle handle, SANE_Int option, SANE_Action action,
                                void* value, SANE_Int* info)
{
    return sane_pelvox_adv_control_option(handle, option, action, value, info);
}

SANE_Status sane_get_parameters(SANE_Handle handle, SANE_Parameters* params)
{
    return sane_pelvox_adv_get_parameters(handle, params);
}

SANE_Status sane_start(SANE_Handle handle)
{
    return sane_pelvox_adv_start(handle);
}

// One call makes one backend read: a short count is not topped up here.
SANE_Status sane_read(SANE_Handle handle, SANE_Byte* data, SANE_Int max_length, SANE_Int* length)
{
    return sane_pelvox_adv_read(handle, data, max_length, length);
}

// May run in a signal handler, so this stays a bare call; a lock taken here could deadlock with
// the interrupted thread.
void sane_cancel(SANE_Handle handle)
{
    sane_pelvox_adv_cancel(handle);
}

SANE_Status sane_set_io_mode(SANE_Handle handle, SANE_Bool non_blocking)
{
    return sane_pelvox_adv_set_io_mode(handle, non_blocking);
}

SANE_Status sane_get_select_fd(SANE_Handle handle, SANE_Int* fd)
{
    return sane_pelvox_adv_get_select_fd(handle, fd);
}

void sane_exit(void)
{
    sane_pelvox_adv_exit();
}

}  // extern "C"
