// The rule for small pages of both blank-page entries: blank when the smaller of the dark
// and the light share (the light one on a tie) stays within the sensitivity's share.
#pragma once

#include <cstdint>

// mode 1 (rows bytesPerLine apart, 0: tight; a set bit light), 8 (light above 128) or 24
// (light when (R + G + B) / 3 is above 128). 1 blank, 0 not blank, 3 for another mode.
// `caller` names the entry in the log lines.
int32_t SmallPageRule(const uint8_t* pSrc, int32_t bytesPerLine, uint32_t width, uint32_t height, uint8_t mode,
                      double user, const char* caller);
