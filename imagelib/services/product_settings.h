// The product settings: a process-wide table of fixed values that engines read by
// index (colour dropout and detection 1-8, SwitchBackground 35-39, adaptive
// binarisation 40-41). Each index is written to the caller at its own width.
#pragma once

#include <cstdint>

// Index 0 resets the table to its defaults; 1 to 41 copy one value into *out at the
// index's width (8, 16, 32 or 64 bits, or a double); index 7, 34 and unknown indexes
// write nothing. dataFile and id are not read. Returns 0.
int64_t GetProductSetting(const void* dataFile, const char* id, uint32_t index, void* out);
void ResetProductSettings();

// The product-value store is empty: fills length bytes of buffer with zeros. Returns 0.
int64_t ReadProductValue(const char* id, const char* keyName, void* buffer, int64_t unused,
                         uint32_t length);
