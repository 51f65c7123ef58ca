// DotRemoval of a 1-bit page (rows of (width + 7) / 8 bytes, leftmost pixel in the top
// bit): a black pixel whose (2r + 1)-square window, clipped at the page, holds at most
// dotsNumber black pixels turns white. zeroIsBlack names the input's polarity; the
// result always has 0 for black.
#pragma once

#include <cstdint>

constexpr char kDotRemovalBW = 'b';

// *destination == source: the result replaces the source. Otherwise *destination (NULL
// or the caller's block) is grown or reused by AllocateMemory and receives the result.
// Returns 0, -2 out of memory (*destination as it was), -4 a mode other than 'b'.
int bwDespeckle(const uint8_t* source, uint8_t** destination, uint32_t width, uint32_t height,
                uint8_t radius, uint8_t dotsNumber, char mode, int zeroIsBlack);
