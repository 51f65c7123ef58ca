// Entry points the library offers that nothing in the system calls: kept so the set of
// services stays whole.
#pragma once

#include <cstdint>

// Always 0.
int64_t GetCurrentPath();

// Reverses the order of the bytes of buffer in place. -1, leaving it as it was, for a
// NULL buffer or a length of 65536 or more; else 0.
int32_t ReverseByteOrder(uint8_t* buffer, uint32_t length);

// Placeholders that answer 0, 1 and nothing.
int32_t IdleEntryZero();
int32_t IdleEntryOne();
void IdleEntry();
