// The identity-card checks on a 100-dpi mask: the front by the layout of its red areas,
// the rear by the layout of its dark, colourless areas, each in the two readings that
// the page's orientation allows, the card's extent then taken from the edge and colour
// profiles.
#pragma once

#include <cstdint>

// What a check reads. Profiles count per column and per row the strong edges (0x40) and
// the colour marks (0x10) of the edge map; lengths are in sample pixels.
struct IdCardSample {
    int32_t w, h;
    int64_t stride;
    const uint8_t* mask;  // first pixel of the image
    uint8_t maskFlag;
    const int32_t* columnEdges;
    const int32_t* rowEdges;
    const int32_t* columnColour;
    const int32_t* rowColour;
    int32_t resolution;
    int32_t cardLong, cardShort;    // along and across the card's long side
    int32_t allowLong, allowShort;  // how far the card may lie from where it is expected
    int32_t border;                 // detection border along the long side

    bool landscape() const { return w >= h; }
};

// The card's rectangle in sample pixels; isCard 0 with the whole sample when none.
struct IdCardFound {
    int32_t isCard, x, y, w, h;
};

// Results: 1 processed (found or not); -2 missing mask, profiles or a size below 1;
// -4 a card side under 80, a resolution under 50 or a negative allowance.
int cdcCheckTaiwanIDCardFront(const IdCardSample& sample, IdCardFound& found);
int cdcCheckTaiwanIDCardRear(const IdCardSample& sample, IdCardFound& found);

// The argument checks both share; 1 when the checks may run.
int cdcIdCardCheckArgs(const IdCardSample& sample);

// Logs a check's outputs and result; returns the result.
int cdcIdCardReport(const IdCardFound& found, int rc);
