// The SANE entry points: each runs its body (unguarded_entry_points.h) in the guard.
#include "backend/sane/entry_guard.h"
#include "backend/sane/sane_entry_points.h"
#include "backend/sane/unguarded_entry_points.h"

extern "C" {

SANE_Status sane_pelvox_adv_init(SANE_Int* version_code, SANE_Auth_Callback authorize)
{
    return GuardedStatus([&] { return pelvox_adv_unguarded_init(version_code, authorize); });
}

SANE_Status sane_pelvox_adv_get_devices(const SANE_Device*** device_list, SANE_Bool local_only)
{
    return GuardedStatus([&] { return pelvox_adv_unguarded_get_devices(device_list, local_only); });
}

void sane_pelvox_adv_exit(void)
{
    Guarded(0, [] { return pelvox_adv_unguarded_exit(), 0; });
}

SANE_Status sane_pelvox_adv_open(SANE_String_Const name, SANE_Handle* handle)
{
    return GuardedStatus([&] { return pelvox_adv_unguarded_open(name, handle); });
}

void sane_pelvox_adv_close(SANE_Handle handle)
{
    Guarded(0, [&] { return pelvox_adv_unguarded_close(handle), 0; });
}

const SANE_Option_Descriptor* sane_pelvox_adv_get_option_descriptor(SANE_Handle handle, SANE_Int option)
{
    return Guarded<const SANE_Option_Descriptor*>(
        nullptr, [&] { return pelvox_adv_unguarded_get_option_descriptor(handle, option); });
}

SANE_Status sane_pelvox_adv_control_option(SANE_Handle handle, SANE_Int option, SANE_Action action, void* value,
                                           SANE_Int* info)
{
    // A front end may pass an action no SANE_Action names: carried as a plain number, which
    // the option code refuses, never read back from memory as the enumeration.
    const int actionCode = static_cast<int>(action);
    return GuardedStatus([&] {
        return pelvox_adv_unguarded_control_option(handle, option, static_cast<SANE_Action>(actionCode), value, info);
    });
}

SANE_Status sane_pelvox_adv_get_parameters(SANE_Handle handle, SANE_Parameters* params)
{
    return GuardedStatus([&] { return pelvox_adv_unguarded_get_parameters(handle, params); });
}

SANE_Status sane_pelvox_adv_start(SANE_Handle handle)
{
    return GuardedStatus([&] { return pelvox_adv_unguarded_start(handle); });
}

SANE_Status sane_pelvox_adv_read(SANE_Handle handle, SANE_Byte* data, SANE_Int max_length, SANE_Int* length)
{
    return GuardedStatus([&] { return pelvox_adv_unguarded_read(handle, data, max_length, length); });
}

void sane_pelvox_adv_cancel(SANE_Handle handle)
{
    Guarded(0, [&] { return pelvox_adv_unguarded_cancel(handle), 0; });
}

}  // extern "C"
