// Background level detection: from the first and last rows of the analysis's sample
// copy, whether the page lies on a recognisable backing, its gray level and the band
// of values that counts as background.
#pragma once
#include "imagelib/threshold/source_page.h"

#include <cstdint>

namespace orvel {

// `sample`: cols x rows gray samples (stride cols). `background` is the caller's hint
// on entry (255 light backing, 0 dark or none) and the detected level on return:
// 0 none, 255 white, 128-254 light, 16-127 dark. Sets bkmin and bkmax of the engine
// state. `margin` is the border the second generation adds (0 here). The colour test
// reads a short run of the source; it stays inside the page.
void DetectBackgroundColor(const SourcePage& page, const uint8_t* sample, int64_t cols,
                           int64_t rows, int64_t margin, uint8_t& background);

}  // namespace orvel
