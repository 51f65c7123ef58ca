// USB access check of a listed scanner (see usb_access.h).
#include "backend/binding/usb_access.h"

#include <libusb.h>

#include <cstdio>

#include "backend/binding/model_file.h"
#include "backend/sanei/sanei_debug.h"
#include "pelvox/kept_descriptor.h"

namespace {

// The interface the driver claims: the first one of the active configuration.
int FirstInterface(libusb_device* dev)
{
    libusb_config_descriptor* config = nullptr;
    // Without a readable active configuration, 0 stands in for the interface number, and the claim
    // that follows decides whether it works.
    if (libusb_get_active_config_descriptor(dev, &config) != 0 || !config)
        return 0;
    int number = 0;
    // Both counts are tested before anything is indexed. The number comes from the descriptor
    // because the first interface listed need not be number 0.
    if (config->bNumInterfaces > 0 && config->interface[0].num_altsetting > 0)
        number = config->interface[0].altsetting[0].bInterfaceNumber;
    libusb_free_config_descriptor(config);
    return number;
}

int TryOpenAndClaim(libusb_device* dev)
{
    libusb_device_handle* handle = nullptr;
    int rc = WithStandardDescriptorsHeld([&] { return libusb_open(dev, &handle); });
    if (rc != 0)
        return rc;
    const int number = FirstInterface(dev);
    rc = libusb_claim_interface(handle, number);
    // Only a claim that succeeded is released, while the close below runs either way. The result
    // of the claim is kept in rc across both.
    if (rc == 0)
        libusb_release_interface(handle, number);
    libusb_close(handle);
    return rc;
}

// The device at the listed position is still a scanner of the model file: an address
// taken over by another device says nothing about the scanner.
bool IsListedModel(libusb_device* dev)
{
    libusb_device_descriptor desc;
    char model[kModelTextSize];
    char type[kModelTextSize];
    bool listed = false;
    // The order of the tests matters: desc is filled only when the descriptor read succeeds, and
    // the listed flag counts only after a good lookup.
    return libusb_get_device_descriptor(dev, &desc) == 0 &&
           LookUpModel(desc.idVendor, desc.idProduct, model, type, &listed) == SANE_STATUS_GOOD && listed;
}

// Returns 0 both when the open and claim succeed and when there is nothing to check: libusb does
// not start, the bus cannot be listed, the position is empty or the model is not listed.
int CheckOnBus(unsigned bus, unsigned address)
{
    libusb_context* context = nullptr;
    if (WithStandardDescriptorsHeld([&] { return libusb_init(&context); }) != 0)
        return 0;
    libusb_device** list = nullptr;
    const ssize_t n = libusb_get_device_list(context, &list);
    int rc = 0;
    // A failed listing gives a negative n, so the loop does not run and the list is not freed.
    for (ssize_t i = 0; i < n; ++i) {
        if (libusb_get_bus_number(list[i]) == bus && libusb_get_device_address(list[i]) == address) {
            rc = IsListedModel(list[i]) ? TryOpenAndClaim(list[i]) : 0;
            break;
        }
    }
    // The 1 also drops the list's reference to each device, so this has to follow the check and
    // come before libusb_exit.
    if (n >= 0)
        libusb_free_device_list(list, 1);
    libusb_exit(context);
    return rc;
}

}  // namespace

SANE_Status UsbAccessStatus(const char* deviceName)
{
    unsigned bus = 0, address = 0;
    // Both numbers are read as decimal, leading zeros included: "libusb:003:010" is bus 3, address
    // 10.
    if (!deviceName || std::sscanf(deviceName, "libusb:%u:%u", &bus, &address) != 2)
        return SANE_STATUS_GOOD;
    const int rc = CheckOnBus(bus, address);
    if (rc != 0)
        DBG(1, "UsbAccessStatus: %s: %s\n", deviceName, libusb_error_name(rc));
    switch (rc) {
    case 0: return SANE_STATUS_GOOD;
    case LIBUSB_ERROR_ACCESS: return SANE_STATUS_ACCESS_DENIED;
    case LIBUSB_ERROR_BUSY: return SANE_STATUS_DEVICE_BUSY;
    case LIBUSB_ERROR_NO_MEM: return SANE_STATUS_NO_MEM;
    default: return SANE_STATUS_IO_ERROR;
    }
}
