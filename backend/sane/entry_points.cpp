// Start-up, device listing and shut-down of the backend.
#include <cstdlib>

#include "backend/backend_globals.h"
#include "backend/binding/device_discovery.h"
#include "backend/binding/library_binding.h"
#include "backend/sane/cancel_relay.h"
#include "backend/sane/open_close.h"
#include "backend/sane/sane_entry_points.h"
#include "backend/sane/unguarded_entry_points.h"
#include "backend/sane/status_mapping.h"
#include "backend/sane/version.h"
#include "backend/sanei/sanei_debug.h"
#include "backend/sanei/sanei_usb.h"

namespace {

// Brings up and tears down the process-wide state that an open builds on. Init sets up tracing,
// the zeroed open-progress record and USB access; device listing refreshes the shared scanner list
// and hands it out; exit closes a scanner left open, then releases the rest. An open before init,
// or after exit, finds no progress record and is refused with SANE_STATUS_INVAL.
const char* YesNo(int flag) { return flag ? "YES" : "NO"; }

}  // namespace

extern "C" SANE_Status pelvox_adv_unguarded_init(SANE_Int* version_code, SANE_Auth_Callback authorize)
{
    (void)authorize;
    // Sets the level that DBG tests, so it precedes the first trace.
    sanei_init_debug("pelvox_adv", &sanei_debug_pelvox_adv);
    DBG(2, "=>sane_init()\n");
    DBG(2, "sane_init: (Version: %i.%i Build: %i)\n", pelvox::kBackendVersionMajor,
        pelvox::kBackendVersionMinor, pelvox::kBackendBuild);
    if (version_code)
        *version_code = SANE_VERSION_CODE(pelvox::kBackendVersionMajor,
                                          pelvox::kBackendVersionMinor, pelvox::kBackendBuild);
    // Without its state no open can succeed: the front end hears it now, and its next
    // sane_init tries again.
    if (!g_pInitStatus)
        g_pInitStatus = static_cast<InitStatusStuff*>(std::calloc(1, sizeof(InitStatusStuff)));
    if (!g_pInitStatus) {
        DBG(2, "<=sane_init(), status = %s\n", get_error_string(SANE_STATUS_NO_MEM));
        return SANE_STATUS_NO_MEM;
    }
    sanei_usb_init();

    ProbeUsbLibraries();
    DBG(3, "libusb v1.0 : [ %s ]\n", YesNo(g_bSupportLibusb_1_0));
    DBG(3, "libusb v0.1 : [ %s ]\n", YesNo(g_bSupportLibusb_0_1));
    DBG(3, "This SANE uses libusb-1.0\n");
    DBG(2, "<=sane_init(), status = %s\n", get_error_string(SANE_STATUS_GOOD));
    return SANE_STATUS_GOOD;
}

extern "C" SANE_Status pelvox_adv_unguarded_get_devices(const SANE_Device*** device_list,
                                                   SANE_Bool local_only)
{
    (void)local_only;
    DBG(2, "=>sane_get_devices()\n");
    const SANE_Status status = UpdateScannerList();
    // The front end receives the backend's own array, not a copy; on failure its pointer is left
    // untouched.
    if (status == SANE_STATUS_GOOD && device_list)
        *device_list = const_cast<const SANE_Device**>(g_pDeviceList);
    DBG(2, "<=sane_get_devices(), status = %s\n", get_error_string(status));
    return status;
}

extern "C" void pelvox_adv_unguarded_exit(void)
{
    DBG(2, "=>sane_exit()\n");
    // A front end may exit with its scanner still open: closing it ends a running job.
    if (g_pCurrentScanner)
        pelvox_adv_unguarded_close(g_pCurrentScanner);
    // After a close the relay is already joined, and this returns at once.
    StopCancelRelay();
    // Works from the flags in g_pInitStatus, so it must run before that record is freed.
    CloseDriver();
    // Closing a scanner leaves its device record allocated; it is released here or by the next
    // open.
    FreeCurrentDevice();
    FreeDeviceList();
    std::free(g_pInitStatus);
    // The null makes a later sane_init allocate a fresh record with every flag clear.
    g_pInitStatus = nullptr;
    sanei_usb_exit();
    DBG(2, "<=sane_exit()\n");
}
