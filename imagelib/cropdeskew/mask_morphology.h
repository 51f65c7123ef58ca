// Colour masks and their morphology on 8-bit flag masks (one byte per pixel, bits as
// independent flags). Each operation works on the bits of maskBits and leaves the others
// alone, except cdcRemoveImageBorder, which writes whole bytes. src and dst may be the
// same mask.
#pragma once

#include <cstdint>

// Marks pixels of an RGB or RGBA image (bytes in stored order, the fourth ignored) by a
// colour rule: channel 0 a colourful or out-of-range pixel, channel 1..3 a pixel whose
// byte channel - 1 dominates the other two by threshold in sum. Returns 1 (also for a
// pixel size other than 3 or 4, which changes nothing); -2 for bad arguments.
int cdcGetRGBChEdges(const uint8_t* image, uint8_t* mask, int32_t bytesPerPixel, int32_t width, int32_t height,
                     int32_t imageStep, int32_t maskStep, int32_t channel, uint8_t maskBits, int32_t threshold,
                     uint8_t low, uint8_t high);

// passes rounds of 3 × 3 erosion or dilation, the mask extended by replication at its
// frame; passes 0 only copies. Returns the last pass's result: 1, -2 or -9.
int cdcErodeMask(const uint8_t* src, uint8_t* dst, int32_t width, int32_t height, int32_t srcStep, int32_t dstStep,
                 uint8_t maskBits, int32_t passes);
int cdcDilateMask(const uint8_t* src, uint8_t* dst, int32_t width, int32_t height, int32_t srcStep,
                  int32_t dstStep, uint8_t maskBits, int32_t passes);

// Sets to value every marked run that starts at the frame, down and up each column, then
// along each row from both ends. Returns 1 or -2.
int cdcRemoveImageBorder(const uint8_t* src, uint8_t* dst, int32_t width, int32_t height, int32_t srcStep,
                         int32_t dstStep, uint8_t maskBits, uint8_t value);
