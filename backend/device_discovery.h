// The device list: the USB devices whose vendor and product id the model file names.
#pragma once

#include <sane/sane.h>

// Replaces g_pDeviceList with the matching devices of the USB bus, named
// "libusb:BBB:DDD" by bus number and address. SANE_STATUS_NO_MEM leaves the list
// empty; a bus that cannot be listed gives an empty list and SANE_STATUS_GOOD.
SANE_Status UpdateScannerList();

// Frees every entry with its four strings, then the array; the count becomes 0.
void FreeDeviceList();

// Appends a device to g_pDeviceList (copies of the four texts), keeping it
// null-terminated. SANE_STATUS_NO_MEM leaves the list as it was.
SANE_Status AppendDevice(const char* name, const char* vendor, const char* model,
                         const char* type);
