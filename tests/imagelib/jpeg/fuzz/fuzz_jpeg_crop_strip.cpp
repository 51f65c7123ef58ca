// libFuzzer target of the JPEG crop jobs' strip input: the input is added twice as a
// JFIF strip (the second time spliced behind the first as a restart interval), the
// input closed, and the job's content range handed out as JFIF, each on an exact-size
// copy of the input.
#include "imagelib/services/allocator.h"
#include "imagelib/jpegcrop/content_range_crop.h"
#include "imagelib/jpegcrop/crop_jobs.h"
#include "imagelib/jpeg/jpg_interface.h"

#include <cstdint>
#include <cstring>
#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0 || size > (1u << 20)) return 0;
    std::unique_ptr<uint8_t[]> exact(new uint8_t[size]);
    std::memcpy(exact.get(), data, size);
    int64_t bits = 0, width = 0, height = 0, xr = 0, yr = 0, status = 0;
    if (jpgGetJFIFImageInfo(exact.get(), size, &bits, &width, &height, &xr, &yr, nullptr, nullptr, nullptr, nullptr,
                            nullptr, &status) < 0)
        return 0;
    // Keep the pages small: the fuzzer looks for faults, not for big pictures.
    if (uint64_t(width) * uint64_t(height) > (1u << 20)) return 0;

    uint8_t id = 0;
    jpgKZAssignedImageId(&id, &status);
    for (int i = 0; i < 2 && id; ++i)
        jpgKZSetInput(&id, 0, 1, 0, 0, 0, 0, exact.get(), size, 0, 0, 0, 0, 0, 0, 0, &status);
    if (id && jpgKZFinishInput(&id, 0, 0, 0, &status) == 0 && id) {
        JPGCrop* job = jpgKZJobOf(id);
        for (int part = 0; part < 8; ++part) {
            uint8_t* out = nullptr;
            uint64_t outSize = 0;
            int64_t lines = 0, w = 0, h = 0, bpl = 0;
            const int64_t msg = JPGQVJpegCropStrip(1, 1, 1, job, 1, 0, 0x0A, &out, &outSize, 1, &lines, &w, &h, &bpl,
                                                   &status);
            FreeMemory(out);
            if (msg != 0 || status == 0) break;
        }
    }
    jpgKZReset(nullptr, 1);
    return 0;
}
