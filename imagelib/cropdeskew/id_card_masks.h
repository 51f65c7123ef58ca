// The masks the identity-card checks read, made from the 100-dpi RGB sample: the red
// areas of a card front, and the dark, colourless areas of a card rear with the dark
// backing around the card taken away.
#pragma once

#include <cstdint>

// Where the masks and the RGB sample lie: w × h pixels, rows `stride` bytes apart in each
// mask and rgbStride bytes apart in the RGB sample (R, G, B per pixel).
struct IdCardMaskPlanes {
    const uint8_t* rgb;
    int32_t rgbStride;
    int32_t w, h, stride;
};

// Marks 0x10 on red-dominant pixels (2 R - G - B >= 80), dilated 5 and eroded 4 times.
int cdcIdCardRedMask(const IdCardMaskPlanes& p, uint8_t* mask);

// Marks 0x40 in `source` on dark colourless pixels that lie within the card's dark layout
// (backing runs from the image border removed, green areas added), using `pattern` as
// the work mask. Both masks start cleared.
int cdcIdCardBlackMask(const IdCardMaskPlanes& p, uint8_t* source, uint8_t* pattern);
