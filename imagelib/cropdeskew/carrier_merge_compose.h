// Composition of the merged two-side page from the two image slots and the layout, and
// the plain copy of one slot.
#pragma once

#include <cstdint>

#include "imagelib/cropdeskew/carrier_sheet_state.h"

// Writes nHeight lines of the layout's page in the requested channel order. 1 done; -2 for
// a channel count other than 1, 3, 4, too short destination lines or a page of 2^32
// bytes or more; -4 for a channel sequence on a one-channel page; or the refusal of the
// channel tables.
int cdcsGetCSMergeImage(uint8_t* dst, int channels, int channelSeq, int dstBytesPerLine,
                        const CDCSSettings* settings, const CDCSImage* first, const CDCSImage* second,
                        const CDCSImageOut* out);

// Copies the slot's lines, each cut to the shorter of both lines. 1, or -2 for no
// destination or an empty slot.
int cdcsGetCSImage(uint8_t* dst, int dstBytesPerLine, const CDCSSettings* settings, const CDCSImage* slot);
