// The blends that fill a hole pixel from its nearest outside neighbours along its row
// and column: each neighbour's value weighted by the product of the other neighbours'
// distances, so the nearest counts most. Unsigned integer arithmetic throughout; the
// colour forms treat R, G and B alike. Distances are at least 1.
#pragma once

#include <cstdint>

uint8_t phrBlend3(uint32_t dA, uint32_t dB, uint32_t dC, uint8_t a, uint8_t b, uint8_t c);
// The four weights (products of three distances) are halved together, each rounded up,
// until none exceeds 0xFFFF.
uint8_t phrBlend4(const uint32_t d[4], const uint8_t v[4]);

void phrBlend2RGB(uint32_t dA, uint32_t dB, const uint8_t* a, const uint8_t* b, uint8_t* out);
void phrBlend3RGB(uint32_t dA, uint32_t dB, uint32_t dC, const uint8_t* a, const uint8_t* b, const uint8_t* c,
                  uint8_t* out);
void phrBlend4RGB(const uint32_t d[4], const uint8_t* const v[4], uint8_t* out);
