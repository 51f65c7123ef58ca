// The edge mask of punch-hole removal on the 200-dpi gray work image.
#pragma once

#include <cstdint>

// The most common Sobel energy of the inner pixels, the smallest of equals; 0 when there
// are none. -1 when memory runs out.
int64_t phrEnergyMode(const uint8_t* gray, int w, int h);

// Sets kPhrEdge where the Sobel energy lies at least 5001 above the most common one and,
// with a dark backing (background <= 100), on every pixel of gray 101 or more; then
// closes the flag over a 3 × 3 window. false when memory runs out.
bool phrMarkEdges(const uint8_t* gray, int w, int h, int background, uint8_t* mask);
