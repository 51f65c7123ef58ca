// The device list: the USB devices whose vendor and product id the model file names.
#pragma once

#include <sane/sane.h>

#include <cstdint>

// What tells a listed device apart for the driver: its USB ids and its serial-number
// text (empty when the device has none or it could not be read). Ids 0 and 0: the
// entry was not found on the bus.
struct UsbIdentity {
    uint16_t vendorId = 0;
    uint16_t productId = 0;
    char serial[128] = {};
};

// One list entry: the record the front end sees, then what the backend keeps of it.
struct ListedDevice {
    SANE_Device sane;
    UsbIdentity usb;
};

// Replaces g_pDeviceList with the matching devices of the USB bus, named
// "libusb:BBB:DDD" by bus number and address. A failure leaves the list empty: memory
// that ran out (of the list, of libusb, of the model file's read) SANE_STATUS_NO_MEM, a
// model file that cannot be opened or read its own status (LookUpModel); a bus that
// cannot be listed otherwise gives an empty list and SANE_STATUS_GOOD.
SANE_Status UpdateScannerList();

// Frees every entry with its four strings, then the array; the count becomes 0.
void FreeDeviceList();

// Appends a device to g_pDeviceList (copies of the four texts), keeping it
// null-terminated. SANE_STATUS_NO_MEM leaves the list as it was.
SANE_Status AppendDevice(const char* name, const char* vendor, const char* model,
                         const char* type, const UsbIdentity& usb = {});

// The entry `name` picks (pelvox/typed_name.h: equal byte for byte, else the one equal
// with letter case ignored), the first entry for the empty name, or null.
const ListedDevice* FindListedDevice(const char* name);
