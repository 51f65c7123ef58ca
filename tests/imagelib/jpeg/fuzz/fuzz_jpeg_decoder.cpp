// libFuzzer target of the decoder: the header parser, whole-image and strip decoding,
// and the Exif reader, each on an exact-size copy of the input so that a one-byte
// over-read is seen by the address sanitizer.
#include "imagelib/services/allocator.h"
#include "imagelib/jpeg/jpg_interface.h"

#include <cstdint>
#include <cstring>
#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0 || size > (1u << 20)) return 0;
    std::unique_ptr<uint8_t[]> exact(new uint8_t[size]);
    std::memcpy(exact.get(), data, size);

    int64_t bits = 0, width = 0, height = 0, bpl = 0, xr = 0, yr = 0, status = 0;
    if (jpgGetJFIFImageInfo(exact.get(), size, &bits, &width, &height, &xr, &yr, nullptr, nullptr, nullptr,
                            nullptr, nullptr, &status) < 0)
        return 0;
    // Keep the rasters small: the fuzzer looks for faults, not for big pictures.
    if (uint64_t(width) * uint64_t(height) > (1u << 22)) return 0;

    const int64_t seq = int64_t(data[size - 1] % 6);
    uint8_t id = 0;
    uint8_t* raster = nullptr;
    jpgDecoder(&id, exact.get(), &raster, size, 0, 0, seq, &bits, &width, &height, &bpl, &xr, &yr, &status);
    FreeMemory(raster);

    for (int64_t y = 0; y < height; y += 16) {
        raster = nullptr;
        int64_t msg = jpgDecoder(&id, exact.get(), &raster, size, y, 16, seq, &bits, &width, &height, &bpl, &xr, &yr,
                                 &status);
        FreeMemory(raster);
        if (msg < 0) break;
    }
    jpgReset(&id, 0);

    EXIFInfo info;
    jpgReadEXIFImageInfo(exact.get(), size, &info, &status);
    return 0;
}
