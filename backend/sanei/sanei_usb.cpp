// USB access of the SANE support kit (see sanei_usb.h).
#include "backend/sanei/sanei_usb.h"

#include <libusb.h>

#include "backend/sanei/sanei_debug.h"
#include "pelvox/kept_descriptor.h"

namespace {
// Creates one libusb context for the process: the first sanei_usb_init opens it and the
// sanei_usb_exit that brings the count back to 0 closes it.
libusb_context* g_usbContext = nullptr;
int g_usbInitCount = 0;
}  // namespace

void sanei_usb_init()
{
    if (g_usbInitCount++ > 0)
        return;
    int rc = WithStandardDescriptorsHeld([] { return libusb_init(&g_usbContext); });
    if (rc != 0) {
        // The count stays raised after a failure, so later calls do not retry.
        DBG(1, "sanei_usb_init: failed to initialise libusb-1.0, error %d\n", rc);
        g_usbContext = nullptr;
    }
}

void sanei_usb_exit()
{
    // An exit without an init leaves the count at 0.
    if (g_usbInitCount == 0 || --g_usbInitCount > 0)
        return;
    if (g_usbContext)
        libusb_exit(g_usbContext);
    g_usbContext = nullptr;
}
