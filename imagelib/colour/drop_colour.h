// Drop-colour vectors: a page turned gray or black-and-white without up to six drop
// colours, measured as the distance from planes through the background colour.
#pragma once

#include <cstdint>

#include "veltro/nidata.h"

#pragma pack(push, 1)
struct DropColorEntry {
    uint8_t R, G, B;
    uint8_t C1, C2;
    int32_t C1C2Ratio;
    int32_t ColorClass;
};
#pragma pack(pop)

struct RgbColour {
    int R, G, B;
};

// Where the page comes from and how it is classified: packed pixels (ScanMode 4 three
// bytes, 8 four bytes, 16 four bytes with a leading spare byte), and the optional region
// map of the automatic dropout with the colour number passed through as green.
struct DropColourPage {
    const uint8_t* pixels;
    uint32_t width;
    uint32_t height;
    uint16_t resolution;
    int32_t mode;              // 1..5; 5 changes the output rules
    const uint8_t* regionMap;  // width x height, or NULL
    uint8_t brightIndex;       // 254: none
};

// Writes *ppDes (width x height gray bytes for OutMode bit 1, else 1-bit rows of
// width / 8 bytes through DoOrvel). Entries equal to the background are removed from
// `list`. Returns 0, 1 when every drop colour is the background, -4002 for a list of 0
// or more than 6 colours or an unknown pixel layout, -4001 without memory, or the
// failure of DoOrvel.
int64_t DoDropColor(const DropColourPage& page, DropColorEntry* list, int32_t count, RgbColour background,
                    RgbColour keep, int32_t sensitivity, uint8_t** ppDes, NIDATA* pNi, int64_t* pStatus);
