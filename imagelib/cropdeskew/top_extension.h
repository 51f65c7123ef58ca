// Rows that one strip or output hands to the next page of the same side: the strip's
// tail as the next page's top extension, and the source rows that follow a finished page.
#pragma once

#include <cstdint>

#include "imagelib/cropdeskew/cdc_records.h"

// Keeps the last min(height, width / 4) rows (of step bytes) as the side's next top
// extension. Stores nothing (null, 0) in page mode, without rows, or without memory.
void cdcSetTopExImageNext(CDCIn* in, const uint8_t* image, int32_t width, int32_t height, int32_t step);

// Keeps a copy of count rows of bytesPerLine bytes as the side's next-page lines, with
// the same rules.
void cdcSetTopImageNext(CDCIn* in, const uint8_t* lines, int32_t count, int32_t bytesPerLine);
