// The bodies of the SANE entry points, which may throw; the entry points themselves
// (guarded_entry_points.cpp) run each inside the guard of entry_guard.h. A body that
// takes a handle is given the open scanner: the entry point refuses any other handle.
#pragma once

#include <sane/sane.h>

extern "C" {
SANE_Status pelvox_adv_unguarded_init(SANE_Int* version_code, SANE_Auth_Callback authorize);
SANE_Status pelvox_adv_unguarded_get_devices(const SANE_Device*** device_list, SANE_Bool local_only);
void pelvox_adv_unguarded_exit(void);
SANE_Status pelvox_adv_unguarded_open(SANE_String_Const name, SANE_Handle* handle);
void pelvox_adv_unguarded_close(SANE_Handle handle);
const SANE_Option_Descriptor* pelvox_adv_unguarded_get_option_descriptor(SANE_Handle handle, SANE_Int option);
SANE_Status pelvox_adv_unguarded_control_option(SANE_Handle handle, SANE_Int option, SANE_Action action,
                                                void* value, SANE_Int* info);
SANE_Status pelvox_adv_unguarded_get_parameters(SANE_Handle handle, SANE_Parameters* params);
SANE_Status pelvox_adv_unguarded_start(SANE_Handle handle);
SANE_Status pelvox_adv_unguarded_read(SANE_Handle handle, SANE_Byte* data, SANE_Int max_length, SANE_Int* length);
void pelvox_adv_unguarded_cancel(SANE_Handle handle);
SANE_Status pelvox_adv_unguarded_set_io_mode(SANE_Handle handle, SANE_Bool non_blocking);
SANE_Status pelvox_adv_unguarded_get_select_fd(SANE_Handle handle, SANE_Int* fd);
}
