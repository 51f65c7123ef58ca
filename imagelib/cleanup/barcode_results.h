// The recogniser's packed answer turned into the caller's result list.
#pragma once

#include <cstdint>

#include "imagelib/services/result_codes.h"

// Fills *pDes (grown and cleared, or made) from the answer. -4005 / -1007 leaves *pDes
// alone for a negative count or text length or a list over 32 bits; -4001 / -1012
// releases the list and its texts and sets *pDes to NULL.
ImageResult BarcodeFillResults(const uint8_t* answer, void** pDes);
