// How the dynamic-threshold engine reads the caller's page: 8-bit gray, or 24/32-bit
// colour turned into gray by the record's colour filter.
#pragma once
#include <cstdint>

namespace orvel {

struct SourcePage {
    const uint8_t* data = nullptr;
    int64_t pixel = 0;
    int64_t line = 0;
    int64_t stride = 0;        // never less than the row's pixel bytes
    int bytesPerPixel = 1;     // 1, 3 or 4
    int colourOffset = 0;      // 1 when a 32-bit pixel carries its pad byte first
    int colorFilter = 0;       // 0 luminance, 1 R, 2 G, 3 and above B
    int scanMode = 0;          // for the background colour test
};

}  // namespace orvel
