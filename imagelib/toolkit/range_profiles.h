// Column and row counts of the pixels of an 8-bit plane whose value lies in a range:
// low < 0 means p <= min(high, 255); high > 255 means p >= low; else low <= p <= high.
#pragma once

#include <cstdint>

#include "imagelib/toolkit/records.h"

enum : int32_t { kZrColumnProfile = 1, kZrRowProfile = 2 };

// which: 1 columns (width entries), 2 rows (height entries), 3 both. A requested slot
// holding NULL gets a new zero-filled block (AllocateMemory for tag 2, else tracked under
// the tag) that stays with the caller; a given block must hold enough entries. -4 for a
// requested null slot, high < 0, low > high, low > 255, nothing requested, a null plane or a
// size of 0 or less; -2 when a block cannot be had (a column block made by the call is
// released again and its slot cleared); else 0.
ZRResult zrRangeProfiles(int32_t pool, const uint8_t* plane, int32_t width, int32_t height, int32_t** columns,
                         int32_t** rows, int32_t low, int32_t high, int32_t which, ZROwnerTag ownerTag);
