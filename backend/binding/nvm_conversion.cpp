// NVM block conversion (see nvm_conversion.h).
#include "backend/binding/nvm_conversion.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

#include "backend/sanei/sanei_debug.h"

namespace {

// The bytes the block says it holds: its Size field, a byte in version 100 and a host-order
// word in every other.
size_t HeldBytes(const BYTE* bytes, bool v100)
{
    if (v100)
        return bytes[offsetof(NVMDATA_VER100, Size)];
    WORD size = 0;
    std::memcpy(&size, bytes + offsetof(NVMDATA_VER200, Size), sizeof size);
    return size;
}

}  // namespace

void ConvertNvmBlock(const void* block, NVMDATA_VER200* out)
{
    std::memset(out, 0, sizeof *out);
    const auto* bytes = static_cast<const BYTE*>(block);
    const bool v100 = bytes[offsetof(NVMDATA_VER100, Version)] == 100;
    const size_t record = v100 ? sizeof(NVMDATA_VER100) : sizeof(NVMDATA_VER200);
    const size_t held = HeldBytes(bytes, v100);
    // A driver's block is read no further than it says it goes: what it lacks reads as zero.
    if (held < record)
        DBG(1, "ConvertNvmBlock: the NVM block holds %zu bytes of its %zu-byte record; the rest reads as 0\n",
            held, record);
    if (!v100) {
        std::memcpy(out, block, std::min(held, record));
        return;
    }
    out->CtrlID = reinterpret_cast<const NVMDATA_VER100*>(bytes)->CtrlID;
    out->Version = 200;
    out->Size = sizeof(NVMDATA_VER200);
    constexpr size_t kFieldsAt = offsetof(NVMDATA_VER100, PadScanCount);
    constexpr size_t kFields = offsetof(NVMDATA_VER100, PowerOnTime) + sizeof(DWORD) - kFieldsAt;
    static_assert(kFields == 128, "version 100 carries 128 bytes of fields");
    static_assert(offsetof(NVMDATA_VER200, PowerOnTime) - offsetof(NVMDATA_VER200, PadScanCount) ==
                      offsetof(NVMDATA_VER100, PowerOnTime) - kFieldsAt,
                  "the shared fields follow in the same order");
    const size_t fields = held > kFieldsAt ? std::min(held - kFieldsAt, kFields) : 0;
    std::memcpy(reinterpret_cast<BYTE*>(out) + offsetof(NVMDATA_VER200, PadScanCount), bytes + kFieldsAt,
                fields);
}
