// Device enumeration (see device_discovery.h).
#include "backend/binding/device_discovery.h"

#include <libusb.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "backend/backend_globals.h"
#include "backend/binding/model_file.h"
#include "backend/binding/usb_ids.h"
#include "backend/sane/status_mapping.h"
#include "backend/sanei/sanei_debug.h"

namespace {

// The list holds the address of each entry's first member, its SANE record.
ListedDevice* EntryOf(SANE_Device* dev)
{
    return reinterpret_cast<ListedDevice*>(dev);
}

void FreeDevice(SANE_Device* dev)
{
    if (!dev)
        return;
    std::free(const_cast<char*>(dev->name));
    std::free(const_cast<char*>(dev->vendor));
    std::free(const_cast<char*>(dev->model));
    std::free(const_cast<char*>(dev->type));
    std::free(EntryOf(dev));
}

SANE_Device* NewDevice(const char* name, const char* vendor, const char* model, const char* type,
                       const UsbIdentity& usb)
{
    auto* entry = static_cast<ListedDevice*>(std::calloc(1, sizeof(ListedDevice)));
    if (!entry)
        return nullptr;
    SANE_Device* dev = &entry->sane;
    entry->usb = usb;
    entry->usb.serial[sizeof entry->usb.serial - 1] = '\0';
    dev->name = strdup(name);
    dev->vendor = strdup(vendor);
    dev->model = strdup(model);
    dev->type = strdup(type);
    if (!dev->name || !dev->vendor || !dev->model || !dev->type) {
        FreeDevice(dev);
        return nullptr;
    }
    return dev;
}

// The device's serial-number text as the driver reads it (ASCII string descriptor);
// left empty when the device has none or cannot be opened.
void ReadSerialNumber(libusb_device* device, uint8_t index, char* serial, size_t size)
{
    libusb_device_handle* handle = nullptr;
    if (index == 0 || libusb_open(device, &handle) != 0)
        return;
    unsigned char text[sizeof UsbIdentity::serial] = {};
    const int n = libusb_get_string_descriptor_ascii(handle, index, text, sizeof text);
    libusb_close(handle);
    if (n <= 0)
        return;
    const size_t length = std::min(static_cast<size_t>(n), size - 1);
    std::memcpy(serial, text, length);
    serial[length] = '\0';
}

// An empty list: the terminating null entry alone.
SANE_Status MakeEmptyList()
{
    g_pDeviceList = static_cast<SANE_Device**>(std::calloc(1, sizeof(SANE_Device*)));
    return g_pDeviceList ? SANE_STATUS_GOOD : SANE_STATUS_NO_MEM;
}

}  // namespace

void FreeDeviceList()
{
    if (g_pDeviceList) {
        for (SANE_Device** p = g_pDeviceList; *p; ++p)
            FreeDevice(*p);
        std::free(g_pDeviceList);
    }
    g_pDeviceList = nullptr;
    g_NumOfDevices = 0;
}

SANE_Status AppendDevice(const char* name, const char* vendor, const char* model,
                         const char* type, const UsbIdentity& usb)
{
    auto** grown = static_cast<SANE_Device**>(
        std::realloc(g_pDeviceList, (g_NumOfDevices + 2) * sizeof(SANE_Device*)));
    if (!grown)
        return SANE_STATUS_NO_MEM;
    g_pDeviceList = grown;
    SANE_Device* dev = NewDevice(name, vendor, model, type, usb);
    if (!dev) {
        g_pDeviceList[g_NumOfDevices] = nullptr;
        return SANE_STATUS_NO_MEM;
    }
    g_pDeviceList[g_NumOfDevices++] = dev;
    g_pDeviceList[g_NumOfDevices] = nullptr;
    return SANE_STATUS_GOOD;
}

SANE_Status UpdateScannerList()
{
    DBG(2, "=>UpdateScannerList()\n");
    FreeDeviceList();
    SANE_Status status = MakeEmptyList();
    libusb_context* ctx = nullptr;
    libusb_device** devices = nullptr;
    ssize_t count = 0;
    if (status == SANE_STATUS_GOOD && libusb_init(&ctx) == 0) {
        count = libusb_get_device_list(ctx, &devices);
        if (count < 0)
            count = 0;
    }
    for (ssize_t i = 0; i < count && status == SANE_STATUS_GOOD; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "libusb:%.3d:%.3d", libusb_get_bus_number(devices[i]),
                      libusb_get_device_address(devices[i]));
        libusb_device_descriptor desc;
        if (const int rc = libusb_get_device_descriptor(devices[i], &desc); rc != 0) {
            // Its ids are unknown, so it may be a scanner the user expects in the list.
            DBG(2, "UpdateScannerList: %s is skipped, its device descriptor cannot be read: %s\n", name,
                libusb_error_name(rc));
            continue;
        }
        char model[kModelTextSize] = {};
        char type[kModelTextSize] = {};
        if (!GetConnectedScannerName(model, type, desc.idVendor, desc.idProduct))
            continue;
        char vendor[128];
        GetVendorName(vendor, sizeof vendor, desc.idVendor);
        UsbIdentity usb;
        usb.vendorId = desc.idVendor;
        usb.productId = desc.idProduct;
        ReadSerialNumber(devices[i], desc.iSerialNumber, usb.serial, sizeof usb.serial);
        status = AppendDevice(name, vendor, model, type, usb);
    }
    if (status != SANE_STATUS_GOOD) {
        // The list has no entry, as the count says.
        FreeDeviceList();
        MakeEmptyList();
    }
    if (devices)
        libusb_free_device_list(devices, 1);
    if (ctx)
        libusb_exit(ctx);
    DBG(2, "<=UpdateScannerList(), status = %s\n", get_error_string(status));
    return status;
}

const ListedDevice* FindListedDevice(const char* name)
{
    if (!name || !g_pDeviceList)
        return nullptr;
    // SANE's empty name: the first device.
    if (!*name)
        return g_pDeviceList[0] ? EntryOf(g_pDeviceList[0]) : nullptr;
    for (SANE_Device** p = g_pDeviceList; *p; ++p)
        if (std::strcmp((*p)->name, name) == 0)
            return EntryOf(*p);
    return nullptr;
}
