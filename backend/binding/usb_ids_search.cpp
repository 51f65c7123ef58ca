// Finding usb.ids (see usb_ids.h): kept apart from the parser, which the fuzz target
// builds alone.
#include <cstdio>

#include "backend/binding/usb_ids.h"
#include "pelvox/config_file.h"

namespace {

const char* const kUsbIdsFiles[] = {
    "/usr/share/usb.ids",           "/usr/share/misc/usb.ids",
    "/usr/share/hwdata/usb.ids",    "/var/lib/usbutils/usb.ids",
    "/usr/share/libosinfo/usb.ids", "/usr/share/libosinfo/db/usb.ids",
};

// The database is a system file, not a configuration file, but read the same way: a
// FIFO or a device in its place must not hold the listing. It is a few hundred KiB.
constexpr size_t kUsbIdsMaxBytes = 16 * 1024 * 1024;

}  // namespace

void GetVendorName(char* pVendorName, size_t nBuffSize, int nVid)
{
    if (nBuffSize == 0)
        return;
    std::snprintf(pVendorName, nBuffSize, "%s", kMakerVendorName);
    if (nVid == kMakerVendorId)
        return;
    for (const char* path : kUsbIdsFiles) {
        FILE* file = OpenConfigFile(path, kUsbIdsMaxBytes, nullptr, nullptr);
        if (!file)
            continue;
        char name[256];
        if (FindVendorInUsbIds(file, nVid, name, sizeof name))
            std::snprintf(pVendorName, nBuffSize, "%s", name);
        std::fclose(file);
        return;
    }
}
