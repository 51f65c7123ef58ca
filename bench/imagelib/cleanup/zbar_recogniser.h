// zbar as the barcode front end's recogniser: reads the packed bitmap, scans the whole
// page and answers in the front end's packed layout (or NULL when nothing is found).
#pragma once

#include <cstdint>

uint8_t* ZbarRecognise(const uint8_t* bitmap, uint32_t size, int32_t left, int32_t top, int32_t right,
                       int32_t bottom, int32_t type);
