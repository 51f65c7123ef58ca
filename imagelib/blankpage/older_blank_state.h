// Module values of the older blank-page entry, kept between calls: the document area, the
// settings its three setters change and the ground level its analysers measure. The
// library's callers serialise their calls, so nothing guards them.
#pragma once

#include <cstdint>

struct OlderBlankState {
    // Document area: first and last row and column; the code-size route keeps one past the
    // last in iend and jend.
    uint64_t istr = 0, iend = 0, jstr = 0, jend = 0;
    int32_t background_value = 255;  // 255: the document-area search is skipped
    double threshold = 0.01;
    uint64_t g4Reference = 0;  // not 0: the code-size route
    int32_t groundLevel = 0;
    int32_t pageCounter = 0;
};

OlderBlankState& OlderBlank();
