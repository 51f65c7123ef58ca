// The page the code-size method counts: one bit a pixel, light where the luminance is 128
// or more (as the count thresholds it), with the marks that do not count cleared: the
// margin, dark blobs smaller than the smallest mark, and punched holes (page_marks.h).
#pragma once

#include <cstdint>

#include "imagelib/blankpage/library_block.h"
#include "imagelib/blankpage/page_marks.h"

struct CodedPage {
    Owned<uint8_t> bits;  // rows of `stride` bytes, a set bit light
    uint32_t stride = 0;
};

// The page's block comes from the library's allocator. Throws std::bad_alloc when memory
// runs out.
CodedPage PageForCodeSize(const PageLuma& page, int32_t resolution);
