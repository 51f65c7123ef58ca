// The crop exports' calls as the crop tables make them: what a call handed out, copied,
// and one strip of a side through DeskewCropCont and GetDeskewCropContImage, read with
// the lines below it that the analysis asks for.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

#include "imagelib/services/allocator.h"
#include "veltro/deskew_crop_exports.h"
#include "veltro/nidata.h"

// What a crop call handed out, copied.
struct Crop {
    int64_t msg = -1, status = 0;
    int width = 0, height = 0;
    std::vector<uint8_t> bytes;
};

inline Crop Took(int64_t msg, int64_t status, const NIDATA& ni, void* out, int channels)
{
    Crop c{msg, status, int(ni.OutImage.ImageWidth), int(ni.OutImage.ImageHeight), {}};
    if (msg == 0 && out) {
        const auto* p = static_cast<const uint8_t*>(out);
        c.bytes.assign(p, p + size_t(c.width) * size_t(c.height) * size_t(channels));
    }
    FreeMemory(out);
    return c;
}

// The strip of `ni.InImage.Line` rows at `rows` (tight rows of `stride` bytes), with
// `linesBelow` lines of the side following it in memory: analysed, then read with as many
// of those lines as the analysis asks for.
inline Crop CropContStrip(const uint8_t* rows, NIDATA& ni, size_t stride, int64_t linesBelow, DocInfo* info = nullptr)
{
    void* out = nullptr;
    int64_t status = 0, wanted = 0;
    int64_t msg = DeskewCropCont(rows, nullptr, &ni, info, &status, &wanted);
    const int64_t offered = std::min<int64_t>(wanted, linesBelow);
    if (msg == 0)
        msg = GetDeskewCropContImage(rows, &out, &ni, offered > 0 ? rows + size_t(ni.InImage.Line) * stride : nullptr,
                                     &status, offered);
    return Took(msg, status, ni, out, ni.InImage.BitsPerPixel / 8);
}
