// The resolution analysis's image dump and its idle entry.
#include <atomic>
#include <cstdio>

#include "imagelib/services/debug_paths.h"
#include "imagelib/services/logger.h"
#include "imagelib/services/tiff_by_mode.h"
#include "imagelib/orientation/resolution_analysis.h"

ZRResult ArDumpImage(const uint8_t* image, int32_t w, int32_t h, int32_t resolution, int32_t bitsPerPixel)
{
    // Dumps follow the library's rule: nothing is written unless debug images are on.
    if (!(GetDebugLevel() & kDebugImages)) return ZR_SUCCESS;
    static std::atomic<int32_t> calls{0};
    char name[64];
    std::snprintf(name, sizeof name, "%d_%d.tif", resolution, calls++);
    char path[kDebugPathMax];
    if (!BuildDebugFilePath(path, name, true)) return ZR_SUCCESS;
    WriteTiffByMode(image, w, h, int32_t(int64_t(w) * bitsPerPixel / 8), bitsPerPixel == 8 ? 2 : 4,
                    uint32_t(resolution), path);
    return ZR_SUCCESS;
}

ZRResult ArNoOp() { return ZR_SUCCESS; }
