// Book-scan buffers: the allocation helper with its log line, and the copy or kit
// conversion that hands a page over in the wanted colour mode.
#include <cstring>

#include "imagelib/services/allocator.h"
#include "imagelib/services/logger.h"
#include "imagelib/utilkit/book_scan_job.h"
#include "imagelib/utilkit/kit_output.h"
#include "imagelib/utilkit/kit_pixels.h"

// Allocates buffers with a size check and delivers a page in the requested mode. A page whose mode
// already matches is copied byte for byte; otherwise a converter is looked up by the pair of modes
// and fills the destination itself. Allocation failures are logged by the caller, not by the
// allocator.
void bscLogNoMemory(int line)
{
    MDBG(kLogExport, "", "", "[%s:%d] Error! Allocate memory fail.\n", kBSCModule, line);
}

void* bscAllocate(uint64_t count, uint64_t size, bool zeroFill)
{
    // Dividing instead of multiplying means count * size cannot overflow before it is checked. A
    // zero count or size also yields null.
    if (!count || !size || count > kAllocMaxSize / size) return nullptr;
    return AllocateMemory(nullptr, count * size, zeroFill ? kAllocZeroFill : 0);
}

namespace {

using Conversion = int (*)(uint8_t*, int, int, uint8_t**);

Conversion ConversionFor(int32_t from, int32_t to)
{
    // Null marks a pair without a converter, which includes every pair with a gray source. Equal
    // modes also give null, so the caller must handle them first.
    switch (from) {
    case kKitRGB: return to == kKitGray ? ikRGBToGray : to == kKitRGBX ? ikRGBToRGBX : to == kKitXRGB ? ikRGBToXRGB : nullptr;
    case kKitRGBX: return to == kKitGray ? ikRGBXToGray : to == kKitRGB ? ikRGBXToRGB : to == kKitXRGB ? ikRGBXToXRGB : nullptr;
    case kKitXRGB: return to == kKitGray ? ikXRGBToGray : to == kKitRGB ? ikXRGBToRGB : to == kKitRGBX ? ikXRGBToRGBX : nullptr;
    default: return nullptr;
    }
}

}  // namespace

int bscCopyOrConvert(const uint8_t* source, int32_t width, int32_t height, int32_t srcMode,
                     int32_t desMode, uint8_t** destination)
{
    if (*destination == source) return 0;
    uint8_t* src = const_cast<uint8_t*>(source);  // the kit reads its source only
    if (srcMode == desMode) {
        const uint64_t bytes = ikPixels(width, height) * uint64_t(ikBytesPerPixel(desMode));
        uint8_t* out = ikResolveOutput(nullptr, destination, bytes, false);
        if (!out) {
            bscLogNoMemory(__LINE__);
            return kKitLowMemory;
        }
        std::memcpy(out, src, bytes);
        return 0;
    }
    const Conversion convert = ConversionFor(srcMode, desMode);
    if (!convert) {
        MDBG(kLogExport, "", "", "[%s:%d] Error! Not support input value of SrcColorMode:%d and DesColorMode:%d.\n",
             kBSCModule, __LINE__, srcMode, desMode);
        return kKitBadMode;
    }
    const int rc = convert(src, width, height, destination);
    // Only the low-memory result is logged here; every result code is passed on unchanged.
    if (rc == kKitLowMemory) bscLogNoMemory(__LINE__);
    return rc;
}
