// The scanner's on-board JPEG: baseline, standard Huffman tables, the quantisation tables
// the host sent with code 0x008B, and the sampling of the window's transfer variant.
#pragma once

#include <cstdint>
#include <vector>

#include "tests/emulator/profile.h"

namespace pelvox::emulator {

struct JpegRequest {
    const uint8_t* raster = nullptr;  // gray or R,G,B lines, packed
    uint32_t width = 0;
    uint32_t height = 0;
    int components = 3;               // 1 or 3
    int hSampling = 2;                // luma sampling factors
    int vSampling = 1;
    const uint8_t* lumaTable = nullptr;    // 64 entries, natural order; null = standard table
    const uint8_t* chromaTable = nullptr;
    JpegStyle style = JpegStyle::kJfif;
};

// kJfif and kHeader give a complete stream (SOI to EOI); kBare only the entropy-coded data
// of the scan. Throws std::runtime_error when the encoder fails.
std::vector<uint8_t> EncodeDeviceJpeg(const JpegRequest& request);

// Sampling factors of a window transfer variant: 1 -> 2x2, 2 -> 2x1, 3 -> 1x1.
void VariantSampling(uint8_t variant, int* h, int* v);

}  // namespace pelvox::emulator
