// libFuzzer target of the model file DeviceList_pelvox.conf: the input is the whole
// file, looked up for an id pair taken from its first bytes and for the maker's ids.
#include "backend/binding/model_file.h"

#include <cstdint>
#include <cstdio>
#include <initializer_list>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0 || size > (1u << 16)) return 0;
    const int taken[2] = {size >= 2 ? data[0] << 8 | data[1] : 0, size >= 4 ? data[2] << 8 | data[3] : 0};
    const int maker[2] = {0xFE11, 0x0A01};
    for (const int* ids : {taken, maker}) {
        FILE* file = fmemopen(const_cast<uint8_t*>(data), size, "r");
        if (!file) return 0;
        char model[kModelTextSize];
        char type[kModelTextSize];
        FindModelInFile(file, ids[0], ids[1], model, type);
        std::fclose(file);
    }
    return 0;
}
