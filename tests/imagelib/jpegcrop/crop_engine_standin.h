// Scriptable crop and deskew calls for the JPEG crop tests: the test sets what each call
// answers and how large the cropped page is, and reads back what the calls were given.
#pragma once

#include <cstdint>

namespace cropstandin {

struct Script {
    int64_t msg = 0, status = 0;       // answer of DeskewCrop and GetDeskewCropContImage
    int64_t contMsg = 0, contStatus = 0;  // answer of DeskewCropCont
    int64_t wantLines = 0;             // request lines DeskewCropCont asks for
    int64_t edgeMsg = 0, edgeStatus = 0;  // answer of EdgeCleanup
    int32_t cropWidth = 0, cropHeight = 0;  // 0: the page keeps its size
    float angle = 1.5f;                // skew angle reported in a DocInfo
};

struct Seen {
    int deskewCrop = 0, deskewCropCont = 0, getImage = 0, edgeCleanup = 0;
    int64_t pageLines = 0;             // InImage.Line of the last engine call
    int64_t offeredLines = 0;          // lines of the next strip handed to GetDeskewCropContImage
};

Script& script();
Seen& seen();
// Back to a pass-through script and no calls seen.
void reset();

}  // namespace cropstandin
