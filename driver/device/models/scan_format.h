// The scan mode's high byte: the form the device sends the image in.
#pragma once

#include "qv/qv_types.h"

// Formats 3 to 6 are the device's JPEG (colour and gray, its two samplings each).
inline bool IsJpegFormat(DWORD dwFormat)
{
    return dwFormat >= 3 && dwFormat <= 6;
}
