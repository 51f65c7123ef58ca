// Entry points of the orientation engine that InitializeLib installs as the
// DetectAngle hook and its companion (see library_state.h for the arguments).
#pragma once

#include <cstdint>

long AOMainProc(const void* pSrc, int64_t* pAngle, long bitsPerPixel, long width, long height,
                long bytesPerLine, long xRes, long* pWidth, long* pHeight, long angleType,
                long aoMode, long areaLeft, long areaTop, long areaRight, long areaBottom);
long AOAuxProc();
