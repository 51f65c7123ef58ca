// The backend's SANE entry points under its own names; the plain SANE names lead here.
#pragma once

#include <sane/sane.h>

extern "C" {
// C linkage keeps these names unmangled for lookup by string, and sane_plain_names.cpp passes the
// same arguments on, so a changed signature has to change there too.
SANE_Status sane_pelvox_adv_init(SANE_Int* version_code, SANE_Auth_Callback authorize);
SANE_Status sane_pelvox_adv_get_devices(const SANE_Device*** device_list, SANE_Bool local_only);
void sane_pelvox_adv_exit(void);
SANE_Status sane_pelvox_adv_open(SANE_String_Const name, SANE_Handle* handle);
void sane_pelvox_adv_close(SANE_Handle handle);
const SANE_Option_Descriptor* sane_pelvox_adv_get_option_descriptor(SANE_Handle handle,
                                                                    SANE_Int option);
SANE_Status sane_pelvox_adv_control_option(SANE_Handle handle, SANE_Int option,
                                           SANE_Action action, void* value, SANE_Int* info);
SANE_Status sane_pelvox_adv_get_parameters(SANE_Handle handle, SANE_Parameters* params);
SANE_Status sane_pelvox_adv_start(SANE_Handle handle);
// max_length is the room in data; *length receives the bytes delivered, which may be fewer, so a
// caller reads on until the status is no longer SANE_STATUS_GOOD.
SANE_Status sane_pelvox_adv_read(SANE_Handle handle, SANE_Byte* data, SANE_Int max_length,
                                 SANE_Int* length);
// Has no status to return: a cancelled sane_start or sane_read reports it as
// SANE_STATUS_CANCELLED.
void sane_pelvox_adv_cancel(SANE_Handle handle);
SANE_Status sane_pelvox_adv_set_io_mode(SANE_Handle handle, SANE_Bool non_blocking);
SANE_Status sane_pelvox_adv_get_select_fd(SANE_Handle handle, SANE_Int* fd);
}
