// libFuzzer target of the usb.ids reader: the input is the whole file, searched for an
// id taken from its first bytes into buffers of several sizes.
#include "backend/binding/usb_ids.h"

#include <cstdint>
#include <cstdio>
#include <initializer_list>
#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0 || size > (1u << 16)) return 0;
    const int vid = size >= 2 ? data[0] << 8 | data[1] : 0;
    for (size_t room : {size_t(1), size_t(7), size_t(256)}) {
        FILE* file = fmemopen(const_cast<uint8_t*>(data), size, "r");
        if (!file) return 0;
        // Exactly the room given, so that a write past it is seen.
        std::unique_ptr<char[]> name(new char[room]);
        FindVendorInUsbIds(file, vid, name.get(), room);
        std::fclose(file);
    }
    return 0;
}
