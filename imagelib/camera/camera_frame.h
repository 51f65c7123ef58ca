// What both camera crop entries share: the checks, the text orientation, the reduced
// gray work image, turned extents and the output image.
#pragma once

#include <cstdint>
#include <vector>

#include "veltro/nidata.h"

constexpr const char* kCameraSource = "CropDeskewForCamera";

struct CameraWork {
    int32_t ratio = 1;
    int32_t w = 0, h = 0;        // the work image
    int32_t degree = 0;          // text orientation, whole degrees
    uint8_t* gray = nullptr;     // w x h, the caller frees it
    int64_t stepClock = 0, totalClock = 0;
};

// Checks, orientation and reduction (a side below 4 pixels is refused with -4003); `divisor` is the wanted shorter work side and
// `unknownAsZero` maps an orientation of -1 to 0. Returns 0 with work.gray allocated, or
// the failure with nothing left allocated.
int32_t CameraPrepare(const uint8_t* src, int32_t iW, int32_t iH, uint16_t usR, NIDATA* pNi, int32_t divisor,
                      bool unknownAsZero, const char* entry, CameraWork& work);

// Degrees wrapped once into 0..360, in radians.
double CameraRadians(double degrees);

// Size of an image of w x h turned by `radians`, and the offset of its smallest corner.
// `inclusive` counts both end pixels of the corner span.
struct TurnedExtent {
    int32_t W = 0, H = 0, minX = 0, minY = 0;
};
TurnedExtent CameraTurnedExtent(int32_t w, int32_t h, double radians, bool inclusive);

// Bytes a pixel of the output (3 for colour, else 1), setting OutImage.OutMode to match.
int32_t CameraOutputLayout(NIDATA* pNi);

// Releases an image found in *slot and puts a new one of `bytes` there (NULL on failure).
uint8_t* CameraReplaceOutput(uint8_t** slot, uint64_t bytes);

// Logs the low-memory line of the entries and returns -4001.
int32_t CameraLowMemory(const char* entry, int line);

// Logs a timing line for the step clock and restarts it.
void CameraStepTime(CameraWork& work, const char* step);

// Largest of v over lines (from, to), both ends excluded; 0 for an empty range.
int32_t CameraPeak(const int32_t* v, int32_t from, int32_t to);

// FindArea's paper threshold from the mode of the work image's centre (*mode).
int32_t CameraPaperThreshold(const uint8_t* gray, int32_t w, int32_t h, int32_t* mode);

// Page bounds in a turned work image, inclusive.
struct CameraBounds {
    int32_t upper, lower, left, right;
};
// A scan that found nothing (its far end) becomes the image edge, and crossed bounds the
// whole span.
void CameraSettleBounds(CameraBounds& b, int32_t W, int32_t H);

// FindArea2's skew steps in degrees, in the order tried: 0, +0.2, -0.2, ..., +4.8, -4.8
// (repeated sums, so the later steps carry their rounding).
std::vector<double> CameraSkewSteps();
