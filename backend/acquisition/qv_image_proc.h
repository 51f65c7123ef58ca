// The backend's only way into the image library: thin wrappers that check the library
// offers the call and fill what the call needs beyond the caller's arguments. Each
// returns the library call's result, or -4005 without calling when the library lacks
// the entry point.
#pragma once

#include <cstdint>

#include "veltro/nidata.h"

constexpr int64_t kImageLibMissingCall = -4005;

// Geometry of a JPEG page handed to the decoder.
struct JPEGRAWINFO {
    uint32_t nWidth;
    uint32_t nHeight;
    uint32_t nJPEGBytesPerLine;
    uint32_t nDPI;
    uint32_t nBPP;  // 1 or 8 gray, 24 colour
};

int64_t KZ_InitializeLib();
int64_t KZ_TerminateLib();
// Releases a buffer that the library allocated (the decoded JPEG page).
int64_t KZ_FreeMemory(void* pBuffer);
// Binarises pNidata->InImage's image with the given sensitivity into *pOutData (a
// caller buffer); sets the lineart fields of pNidata->OutImage first.
int64_t KZ_lThreshold(void* pInData, void** pOutData, NIDATA* pNidata, int nSensitivity,
                      int64_t* pStatus);
// Decodes a whole JPEG page into a buffer that the library allocates and stores in
// *pRawBuffer; release it with KZ_FreeMemory. *pDecoded, when given, receives what the
// stream itself holds (width, height, bytes per line and bits per pixel; nDPI as asked):
// the buffer is sized by it, not by JpegInfo.
int64_t KZ_JpegDecoder(void* pJpegData, unsigned long* pJPEGSize, void** pRawBuffer,
                       const JPEGRAWINFO& JpegInfo, int64_t* pStatus,
                       JPEGRAWINFO* pDecoded = nullptr);

// The decoder's description of a JPEG page (zeroed record, then the geometry).
NIDATA DescribeJpegPage(const JPEGRAWINFO& JpegInfo);
