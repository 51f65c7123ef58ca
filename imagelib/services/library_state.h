// Process-wide state of the library's lifecycle that services and exports share: the
// count of open InitializeLib calls and the two function pointers of the orientation
// engine that the first InitializeLib installs. No lock: callers serialise their calls.
#pragma once

#include <cstdint>

// Count of open InitializeLib calls (KZInitializeCount).
int32_t GetInitializeStatus();
void SetInitializeStatus(int32_t count);

// The orientation hook: (pSrc, angle out in 1/128 degree, bits per pixel, width, height,
// bytes per line, XRes, result width or NULL, result height or NULL, AOAngleType,
// AOMode, AreaLeft, AreaTop, AreaRight, AreaBottom) -> negative on failure. The image
// is only read.
using DetectAngleFunc = long (*)(const void* pSrc, int64_t* pAngle, long bitsPerPixel,
                                 long width, long height, long bytesPerLine, long xRes,
                                 long* pWidth, long* pHeight, long angleType, long aoMode,
                                 long areaLeft, long areaTop, long areaRight, long areaBottom);
// The companion that AutoOrientation only checks for being set.
using DetectAngleCompanionFunc = long (*)();

void InstallOrientationHooks(DetectAngleFunc detectAngle, DetectAngleCompanionFunc companion);
// NULL until the first InitializeLib installs them.
DetectAngleFunc GetDetectAngleHook();
DetectAngleCompanionFunc GetDetectAngleCompanionHook();
