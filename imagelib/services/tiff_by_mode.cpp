// Kind-to-format mapping in front of the two TIFF writers.
#include "imagelib/services/tiff_by_mode.h"

#include "imagelib/services/logger.h"
#include "imagelib/services/result_codes.h"

namespace {

using TiffWriter = int64_t (*)(const void*, int32_t, int32_t, int32_t, int32_t, int32_t, uint32_t,
                               uint32_t, const char*);

// Both public entry points come here and differ in the writer they pass, so the two writers must
// keep one parameter list.
int64_t WriteByKind(TiffWriter write, const void* image, int32_t width, int32_t lines,
                    int32_t bytesPerLine, uint32_t kind, uint32_t resolution, const char* path)
{
    int32_t bits = 0, samples = 0;
    // An unknown kind is refused before the writer is called, so no file is opened for it.
    if (!TiffFormatOfKind(kind, bits, samples)) return SS_BITSUNSUPPORTED;
    return write(image, width, lines, bytesPerLine, bits, samples, resolution, resolution, path);
}

}  // namespace

// A refused kind leaves bits and samples as the caller set them.
bool TiffFormatOfKind(uint32_t kind, int32_t& bits, int32_t& samples)
{
    switch (kind) {
    case 1: bits = 1; samples = 1; return true;
    case 2: bits = 8; samples = 1; return true;
    // bits counts the whole pixel here, 3 x 8, which is the form the writers take together with
    // samples 3.
    case 4: bits = 24; samples = 3; return true;
    default: return false;
    }
}

int64_t WriteTiffByMode(const void* image, int32_t width, int32_t lines, int32_t bytesPerLine,
                        uint32_t kind, uint32_t resolution, const char* path)
{
    return WriteByKind(WriteTiff, image, width, lines, bytesPerLine, kind, resolution, path);
}

int64_t WriteTiffByMode2(const void* image, int32_t width, int32_t lines, int32_t bytesPerLine,
                         uint32_t kind, uint32_t resolution, const char* path)
{
    // WriteTiff2 logs its own refusals; a refused kind never reaches it and so goes unlogged.
    return WriteByKind(WriteTiff2, image, width, lines, bytesPerLine, kind, resolution, path);
}
