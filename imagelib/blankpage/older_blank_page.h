// The older blank-page entry: by the estimated Group 4 code length of a two-level matrix
// when a G4 reference size is set, otherwise by the transition analysers confirmed by the
// block statistics. Its settings are module values changed by three setters.
#pragma once

#include <cstdint>

// mode: bits per pixel in the low byte, 1 (rows BytesPerLine bytes apart), 8 or 24.
// 1 blank, 0 not blank, 2 out of memory, 3 a depth other than 1, 8 and 24 (or no page).
int32_t blank_page(const uint8_t* page, uint64_t BytesPerLine, uint64_t width, uint64_t high, uint16_t resolution,
                   uint32_t mode, double user, double gamma);

// Not 0: later calls take the code-size route with this reference in bits.
void DoG4Processing(uint64_t size);
// Not 255: later calls search the document area first.
void BackgroundColor(int32_t value);
// The analysers' threshold (0.01 at load).
void ChangeThreshold(double value);

// Comparators for qsort over int32 values: 1 when *a < *b; and *b - *a wrapping in 32 bits,
// which sorts larger values first.
int cmp_int_less(const void* a, const void* b);
int cmp_desc(const void* a, const void* b);
int constant_one();
