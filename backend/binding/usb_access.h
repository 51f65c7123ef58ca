// Why a listed scanner cannot be used: the driver reports a device it could not open
// or claim as not found, so the backend asks USB itself.
#pragma once

#include <sane/sane.h>

// Opens the device named "libusb:BBB:DDD" and claims its first interface, then lets go.
// A device there that the model file does not name is not looked at.
// SANE_STATUS_ACCESS_DENIED when the system refuses access, SANE_STATUS_DEVICE_BUSY when
// another program holds the device, SANE_STATUS_NO_MEM when libusb runs out of memory,
// SANE_STATUS_IO_ERROR for any other failure of the open or the claim; SANE_STATUS_GOOD
// when both succeed, for a name that is not of that form and for a device that is not on
// the bus.
SANE_Status UsbAccessStatus(const char* deviceName);
