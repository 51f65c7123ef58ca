// QV_WindowDataSet_VER2: the 96-byte set-window data that tells the scanner the scan area
// and image format, built from a scan request (every multi-byte field big-endian).
#pragma once

#include "qv/qv_types.h"

constexpr DWORD kWindowDescriptorSize = 96;

struct QV_WindowDataSet_VER2 {
    BYTE bData[kWindowDescriptorSize];
};

// The image-format bit of a plain colour kind (low 24 bits of ScanMode) and depth; 0
// for a depth the kind does not have. Pages report their mode with the same bits.
DWORD WindowImageFormatBit(DWORD dwMode, BYTE bBitsPerPixel);
