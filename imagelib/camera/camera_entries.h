// The camera crop entries: turn a photographed page upright, deskew it and cut it out
// into a new image (*ucppDesImg, released first when set; the caller frees the result
// with FreeMemory). 8-bit gray or 24-bit colour input of iW x iH pixels.
// Returns 0; -4001 out of memory; -4002 an unsupported depth or layout; -4003 an image
// below 4 pixels on a side (no size written); or a failure of the orientation engine or the reduction.
#pragma once

#include <cstdint>

#include "veltro/nidata.h"

// Whole-degree skew search on a work image about 300 pixels on its shorter side.
int32_t CropDeskewForCameraFindArea(const uint8_t* ucpSrcImg, int32_t iW, int32_t iH, uint16_t usR,
                                    uint8_t** ucppDesImg, int32_t* dwpDesW, int32_t* dwpDesH, NIDATA* pNi);

// Page box first, then a fine skew search in fifths of a degree, and a background cut.
int32_t CropDeskewForCameraFindArea2(const uint8_t* ucpSrcImg, int32_t iW, int32_t iH, uint16_t usR,
                                     uint8_t** ucppDesImg, int32_t* dwpDesW, int32_t* dwpDesH, NIDATA* pNi);
