// The driver's name of a listed device (see device_target.h).
#include "backend/binding/device_target.h"

#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "backend/backend_globals.h"
#include "backend/binding/library_binding.h"
#include "backend/binding/usb_access.h"
#include "backend/sane/status_mapping.h"
#include "backend/sanei/sanei_debug.h"

namespace {

bool SameDevice(const UsbIdentity& a, const UsbIdentity& b)
{
    return a.vendorId == b.vendorId && a.productId == b.productId &&
           std::strcmp(a.serial, b.serial) == 0;
}

// An entry before `device` with the same ids and serial number: the driver, which
// finds a device by those alone, would open that one.
const ListedDevice* EarlierTwin(const ListedDevice& device)
{
    for (SANE_Device** p = g_pDeviceList; p && *p && *p != &device.sane; ++p) {
        const auto* entry = reinterpret_cast<const ListedDevice*>(*p);
        if (SameDevice(entry->usb, device.usb))
            return entry;
    }
    return nullptr;
}

void FreeDriverList(DEVLIST* list)
{
    if (!g_QvApi.QVMemFree)
        return;
    if (list->pEntry) {
        for (DEVLISTENTRY* e = list->pEntry; e; e = e->next) {
            for (char* text : {e->DeviceName, e->VendorName, e->ModelName, e->SerialNumber,
                               e->Interface, e->Address})
                if (text)
                    g_QvApi.QVMemFree(kCallerId, text);
        }
        g_QvApi.QVMemFree(kCallerId, list->pEntry);
    }
    g_QvApi.QVMemFree(kCallerId, list);
}

// USB's reason why the device cannot be used, else `otherwise`. Memory that ran out is
// that, whatever USB would say of a device the driver may still hold.
SANE_Status UsbReasonOr(const ListedDevice& device, SANE_Status otherwise)
{
    if (otherwise == SANE_STATUS_NO_MEM)
        return otherwise;
    const SANE_Status usb = UsbAccessStatus(device.sane.name);
    return usb != SANE_STATUS_GOOD ? usb : otherwise;
}

bool Matches(const DEVLISTENTRY& e, const UsbIdentity& usb)
{
    return e.DeviceName && e.VID == usb.vendorId && e.PID == usb.productId &&
           std::strcmp(e.SerialNumber ? e.SerialNumber : "", usb.serial) == 0;
}

}  // namespace

bool HasEarlierTwin(const ListedDevice& device)
{
    if (device.usb.vendorId == 0 && device.usb.productId == 0)
        return false;
    const ListedDevice* twin = EarlierTwin(device);
    if (twin)
        DBG(1, "%s cannot be told apart from %s (serial number \"%s\")\n", device.sane.name,
            twin->sane.name, device.usb.serial);
    return twin != nullptr;
}

SANE_Status FindDriverTarget(const ListedDevice& device, char* target, size_t size)
{
    target[0] = '\0';
    const UsbIdentity& usb = device.usb;
    if ((usb.vendorId == 0 && usb.productId == 0) || !g_QvApi.QVGetDeviceList)
        return SANE_STATUS_GOOD;
    void* record = nullptr;
    DWORD count = 0;
    DBG(3, "=>QVGetDeviceList()\n");
    const long rc = g_QvApi.QVGetDeviceList(kCallerId, &record, &count);
    DBG(3, "<=QVGetDeviceList(), ret = %ld, count = %u\n", rc, static_cast<unsigned>(count));
    if (rc != 0) {
        int64_t code = rc;
        return UsbReasonOr(device, GetSaneStatus(ERR_TYPE_NEWAPI, &code));
    }
    auto* list = static_cast<DEVLIST*>(record);
    const DEVLISTENTRY* found = nullptr;
    DWORD i = 0;
    for (const DEVLISTENTRY* e = list ? list->pEntry : nullptr; e && i < count && !found;
         e = e->next, ++i)
        if (Matches(*e, usb))
            found = e;
    if (found)
        std::snprintf(target, size, "%s", found->DeviceName);
    if (list)
        FreeDriverList(list);
    if (!found) {
        // The driver leaves out a device it could not open or claim: USB's own answer then
        // says why, and the device is there after all.
        const SANE_Status reason = UsbReasonOr(device, SANE_STATUS_GOOD);
        if (reason != SANE_STATUS_GOOD)
            return reason;
        DBG(1, "the driver lists no device %04X:%04X with serial number \"%s\"\n", usb.vendorId,
            usb.productId, usb.serial);
        return SANE_STATUS_INVAL;
    }
    DBG(3, "%s is the driver's %s\n", device.sane.name, target);
    return SANE_STATUS_GOOD;
}
