// Device JPEG pages for the driver's JPEG tests: the emulator's on-board encoder with the
// T.81 Annex K tables, in its three styles, and the page those bytes stand for.
#pragma once

#include <cstdint>
#include <vector>

#include "tests/emulator/device_jpeg.h"
#include "tests/pages/page_render.h"
#include "imagelib/jpeg/jpg_tables.h"

namespace devjpeg {

using Bytes = std::vector<uint8_t>;
using pelvox::emulator::JpegStyle;

inline Bytes Page(uint32_t width, uint32_t height, int channels, uint32_t salt = 3)
{
    pelvox::pages::ContentChoice content;
    content.kind = pelvox::pages::ContentKind::kText;
    content.salt = salt;
    pelvox::pages::Geometry g{width, height, channels == 1 ? 8u : 24u, 300};
    return pelvox::pages::RenderPage(content, g, 1, 0);
}

// sampling as the JFIF writer codes it: 0 1x1, 1 2x1, 2 1x2, 3 2x2.
inline Bytes Encode(const Bytes& raster, uint32_t width, uint32_t height, int channels, JpegStyle style,
                    int sampling = 1)
{
    pelvox::emulator::JpegRequest r;
    r.raster = raster.data();
    r.width = width;
    r.height = height;
    r.components = channels;
    r.hSampling = (sampling == 1 || sampling == 3) ? 2 : 1;
    r.vSampling = (sampling == 2 || sampling == 3) ? 2 : 1;
    r.lumaTable = kStdLumaQuant;
    r.chromaTable = kStdChromaQuant;
    r.style = style;
    return pelvox::emulator::EncodeDeviceJpeg(r);
}

}  // namespace devjpeg
