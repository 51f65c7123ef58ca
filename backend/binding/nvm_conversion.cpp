// NVM block conversion (see nvm_conversion.h).
#include "backend/binding/nvm_conversion.h"

#include <cstddef>
#include <cstring>

void ConvertNvmBlock(const void* block, NVMDATA_VER200* out)
{
    std::memset(out, 0, sizeof *out);
    const auto* bytes = static_cast<const BYTE*>(block);
    if (bytes[offsetof(NVMDATA_VER100, Version)] != 100) {
        std::memcpy(out, block, sizeof *out);
        return;
    }
    const auto* v100 = static_cast<const NVMDATA_VER100*>(block);
    out->CtrlID = v100->CtrlID;
    out->Version = 200;
    out->Size = sizeof(NVMDATA_VER200);
    constexpr size_t kFields = offsetof(NVMDATA_VER100, PowerOnTime) + sizeof(DWORD) -
                               offsetof(NVMDATA_VER100, PadScanCount);
    static_assert(kFields == 128, "version 100 carries 128 bytes of fields");
    static_assert(offsetof(NVMDATA_VER200, PowerOnTime) - offsetof(NVMDATA_VER200, PadScanCount) ==
                      offsetof(NVMDATA_VER100, PowerOnTime) - offsetof(NVMDATA_VER100, PadScanCount),
                  "the shared fields follow in the same order");
    std::memcpy(reinterpret_cast<BYTE*>(out) + offsetof(NVMDATA_VER200, PadScanCount),
                bytes + offsetof(NVMDATA_VER100, PadScanCount), kFields);
}
