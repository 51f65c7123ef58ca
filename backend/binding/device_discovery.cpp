// Device enumeration (see device_discovery.h).
#include "backend/binding/device_discovery.h"

#include <libusb.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

#include "backend/backend_globals.h"
#include "backend/binding/model_file.h"
#include "backend/binding/usb_ids.h"
#include "backend/sane/status_mapping.h"
#include "backend/sanei/sanei_debug.h"
#include "pelvox/kept_descriptor.h"
#include "pelvox/typed_name.h"

namespace {

// The list holds the address of each entry's first member, its SANE record.
ListedDevice* EntryOf(SANE_Device* dev)
{
    // Valid only for records made by NewDevice; a SANE_Device standing alone has no ListedDevice
    // around it.
    return reinterpret_cast<ListedDevice*>(dev);
}

// Also clears up an entry that NewDevice could only half fill, since free ignores the null
// strings.
void FreeDevice(SANE_Device* dev)
{
    if (!dev)
        return;
    std::free(const_cast<char*>(dev->name));
    std::free(const_cast<char*>(dev->vendor));
    std::free(const_cast<char*>(dev->model));
    std::free(const_cast<char*>(dev->type));
    // The entry goes last because dev points into it and the string pointers are read from there.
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
    // The identity is copied whole, so the terminator is forced in case the caller's serial fills
    // its array.
    entry->usb.serial[sizeof entry->usb.serial - 1] = '\0';
    dev->name = strdup(name);
    dev->vendor = strdup(vendor);
    dev->model = strdup(model);
    dev->type = strdup(type);
    // One test after all four copies is enough: FreeDevice releases those that succeeded along
    // with the entry.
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
    // Index 0 is how a USB descriptor says that it has no such string.
    if (index == 0 || WithStandardDescriptorsHeld([&] { return libusb_open(device, &handle); }) != 0)
        return;
    unsigned char text[sizeof UsbIdentity::serial] = {};
    const int n = libusb_get_string_descriptor_ascii(handle, index, text, sizeof text);
    libusb_close(handle);
    if (n <= 0)
        return;
    // A negative n was an error code and is gone by now, so the cast is sound. One byte of the
    // destination is kept for the terminator.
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

// Frees the entries, then the array, and may be called again at once. It leaves a null list rather
// than an empty one, and pointers obtained from FindListedDevice dangle afterwards.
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

// Copies the strings, so the caller may pass local buffers. On failure the list keeps its former
// entries and count.
SANE_Status AppendDevice(const char* name, const char* vendor, const char* model,
                         const char* type, const UsbIdentity& usb)
{
    // Two extra slots hold the new entry and the null after it: with 3 devices, 5 slots are asked
    // for. A null list works as well, because realloc then allocates afresh.
    auto** grown = static_cast<SANE_Device**>(
        std::realloc(g_pDeviceList, (g_NumOfDevices + 2) * sizeof(SANE_Device*)));
    if (!grown)
        return SANE_STATUS_NO_MEM;
    // Stored before anything else can fail, as realloc may have moved the block and freed the old
    // one.
    g_pDeviceList = grown;
    SANE_Device* dev = NewDevice(name, vendor, model, type, usb);
    if (!dev) {
        // If the list was null before, the new block is uninitialised and this writes its
        // terminator.
        g_pDeviceList[g_NumOfDevices] = nullptr;
        return SANE_STATUS_NO_MEM;
    }
    g_pDeviceList[g_NumOfDevices++] = dev;
    g_pDeviceList[g_NumOfDevices] = nullptr;
    return SANE_STATUS_GOOD;
}

namespace {

struct UsbContextExit {
    void operator()(libusb_context* ctx) const { libusb_exit(ctx); }
};
// The 1 also drops the list's reference to each device, so the devices must not be used once the
// list is freed.
struct UsbListFree {
    void operator()(libusb_device** list) const { libusb_free_device_list(list, 1); }
};

// Appends the bus's devices that the model file lists.
SANE_Status AppendListedDevices(libusb_device** devices, ssize_t count)
{
    SANE_Status status = SANE_STATUS_GOOD;
    // The first bad status ends the loop, while an unreadable device descriptor only skips that
    // device.
    for (ssize_t i = 0; i < count && status == SANE_STATUS_GOOD; ++i) {
        char name[32];
        // Bus 1, address 7 gives "libusb:001:007".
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
        bool listed = false;
        // A model file that cannot be read fails the listing: a scanner left out would
        // read as none connected.
        status = LookUpModel(desc.idVendor, desc.idProduct, model, type, &listed);
        // On a bad status this continue leads to the loop condition, which then ends the loop and
        // returns the status.
        if (status != SANE_STATUS_GOOD || !listed)
            continue;
        char vendor[128];
        GetVendorName(vendor, sizeof vendor, desc.idVendor);
        UsbIdentity usb;
        usb.vendorId = desc.idVendor;
        usb.productId = desc.idProduct;
        ReadSerialNumber(devices[i], desc.iSerialNumber, usb.serial, sizeof usb.serial);
        status = AppendDevice(name, vendor, model, type, usb);
    }
    return status;
}

}  // namespace

// Rebuilds the list from nothing, so entries found earlier become invalid. A bus that cannot be
// listed gives an empty list with SANE_STATUS_GOOD; exhausted memory and a failed model look-up
// are reported as errors.
SANE_Status UpdateScannerList()
{
    DBG(2, "=>UpdateScannerList()\n");
    FreeDeviceList();
    SANE_Status status = MakeEmptyList();
    if (status == SANE_STATUS_GOOD) {
        libusb_context* ctx = nullptr;
        libusb_device** devices = nullptr;
        int rc = WithStandardDescriptorsHeld([&] { return libusb_init(&ctx); });
        if (rc == 0) {
            // Given back on every way out, a bad_alloc of the look-up's included.
            const std::unique_ptr<libusb_context, UsbContextExit> context(ctx);
            const ssize_t count = libusb_get_device_list(ctx, &devices);
            // Declared after the context so that it is destroyed first: libusb wants its devices
            // released before libusb_exit.
            const std::unique_ptr<libusb_device*, UsbListFree> list(count >= 0 ? devices : nullptr);
            // A negative count is itself a libusb error code. The loop in AppendListedDevices then
            // runs zero times and never touches devices.
            rc = count < 0 ? static_cast<int>(count) : 0;
            try {
                status = AppendListedDevices(devices, count);
            } catch (const std::bad_alloc&) {
                status = SANE_STATUS_NO_MEM;
            }
        }
        if (rc != 0)
            DBG(1, "UpdateScannerList: the USB bus cannot be listed: %s\n", libusb_error_name(rc));
        // Memory that ran out is no empty bus.
        if (rc == LIBUSB_ERROR_NO_MEM)
            status = SANE_STATUS_NO_MEM;
    }
    if (status != SANE_STATUS_GOOD) {
        // The list has no entry, as the count says.
        FreeDeviceList();
        // The result can be ignored because status already holds a failure. Should this allocation
        // fail too, the list stays null, which FindListedDevice accepts.
        MakeEmptyList();
    }
    DBG(2, "<=UpdateScannerList(), status = %s\n", get_error_string(status));
    return status;
}

// The result belongs to the list and lasts until the next FreeDeviceList, which UpdateScannerList
// calls too.
const ListedDevice* FindListedDevice(const char* name)
{
    if (!name || !g_pDeviceList)
        return nullptr;
    // SANE's empty name: the first device.
    if (!*name)
        return g_pDeviceList[0] ? EntryOf(g_pDeviceList[0]) : nullptr;
    using Choice = TypedNameChoice<SANE_Device*>;
    // All entries are offered before the result is read, as a later one may still change it. An
    // ambiguous name is logged and then returns null, just like an unknown one.
    Choice choice(name);
    for (SANE_Device** p = g_pDeviceList; *p; ++p)
        choice.Offer(*p, {(*p)->name});
    if (choice.Result() == Choice::Outcome::kAmbiguous)
        DBG(1, "\"%s\" names %zu scanners with letter case ignored and none exactly\n", name,
            choice.FoldedCount());
    return choice.Result() == Choice::Outcome::kFound ? EntryOf(choice.Chosen()) : nullptr;
}
