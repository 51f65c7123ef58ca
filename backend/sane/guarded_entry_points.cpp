// The SANE entry points: each runs its body (unguarded_entry_points.h) in the guard, and
// each that takes a handle runs it only on the open scanner's handle.
#include "backend/sane/entry_guard.h"
#include "backend/sane/open_handle.h"
#include "backend/sane/sane_entry_points.h"
#include "backend/sane/unguarded_entry_points.h"
#include "backend/sanei/sanei_debug.h"

namespace {

// A handle that is not the open scanner's (closed, of an earlier open, never handed out)
// is the front end's error: it is refused, and what it points to is never read.
Qorvane_Scanner* OpenScannerOf(SANE_Handle handle, const char* call)
{
    Qorvane_Scanner* s = ScannerOfHandle(handle);
    if (!s)
        DBG(1, "%s: %p is not the handle of the open scanner; refused\n", call, handle);
    return s;
}

template <typename Steps>
SANE_Status StatusOnOpenScanner(SANE_Handle handle, const char* call, Steps&& steps) noexcept
{
    return GuardedStatus([&] {
        Qorvane_Scanner* s = OpenScannerOf(handle, call);
        return s ? steps(s) : SANE_STATUS_INVAL;
    });
}

template <typename Result, typename Steps>
Result OnOpenScanner(SANE_Handle handle, const char* call, Result refused, Steps&& steps) noexcept
{
    return Guarded(refused, [&] {
        Qorvane_Scanner* s = OpenScannerOf(handle, call);
        return s ? steps(s) : refused;
    });
}

}  // namespace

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
    OnOpenScanner(handle, "sane_close", 0, [](Qorvane_Scanner* s) { return pelvox_adv_unguarded_close(s), 0; });
}

const SANE_Option_Descriptor* sane_pelvox_adv_get_option_descriptor(SANE_Handle handle, SANE_Int option)
{
    return OnOpenScanner<const SANE_Option_Descriptor*>(handle, "sane_get_option_descriptor", nullptr,
                                                        [&](Qorvane_Scanner* s) {
        return pelvox_adv_unguarded_get_option_descriptor(s, option);
    });
}

SANE_Status sane_pelvox_adv_control_option(SANE_Handle handle, SANE_Int option, SANE_Action action, void* value,
                                           SANE_Int* info)
{
    // A front end may pass an action no SANE_Action names: carried as a plain number, which
    // the option code refuses, never read back from memory as the enumeration.
    const int actionCode = static_cast<int>(action);
    return StatusOnOpenScanner(handle, "sane_control_option", [&](Qorvane_Scanner* s) {
        return pelvox_adv_unguarded_control_option(s, option, static_cast<SANE_Action>(actionCode), value, info);
    });
}

SANE_Status sane_pelvox_adv_get_parameters(SANE_Handle handle, SANE_Parameters* params)
{
    return StatusOnOpenScanner(handle, "sane_get_parameters",
                               [&](Qorvane_Scanner* s) { return pelvox_adv_unguarded_get_parameters(s, params); });
}

SANE_Status sane_pelvox_adv_start(SANE_Handle handle)
{
    return StatusOnOpenScanner(handle, "sane_start",
                               [](Qorvane_Scanner* s) { return pelvox_adv_unguarded_start(s); });
}

SANE_Status sane_pelvox_adv_read(SANE_Handle handle, SANE_Byte* data, SANE_Int max_length, SANE_Int* length)
{
    // The length is no byte of the page, whoever's the handle.
    if (length)
        *length = 0;
    return StatusOnOpenScanner(handle, "sane_read", [&](Qorvane_Scanner* s) {
        return pelvox_adv_unguarded_read(s, data, max_length, length);
    });
}

// May run in a signal handler: no log line for a handle that is not the open one.
void sane_pelvox_adv_cancel(SANE_Handle handle)
{
    Guarded(0, [&] {
        if (Qorvane_Scanner* s = ScannerOfHandle(handle))
            pelvox_adv_unguarded_cancel(s);
        return 0;
    });
}

SANE_Status sane_pelvox_adv_set_io_mode(SANE_Handle handle, SANE_Bool non_blocking)
{
    return StatusOnOpenScanner(handle, "sane_set_io_mode", [&](Qorvane_Scanner* s) {
        return pelvox_adv_unguarded_set_io_mode(s, non_blocking);
    });
}

SANE_Status sane_pelvox_adv_get_select_fd(SANE_Handle handle, SANE_Int* fd)
{
    return StatusOnOpenScanner(handle, "sane_get_select_fd",
                               [&](Qorvane_Scanner* s) { return pelvox_adv_unguarded_get_select_fd(s, fd); });
}

}  // extern "C"
