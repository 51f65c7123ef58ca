// What the book-scan stages share: the call's arguments, the work image at (at most)
// 100 dpi, the binding line and the flag masks.
#pragma once

#include <cstdint>

#include "imagelib/utilkit/kit_geometry.h"

constexpr uint8_t kBSCEdge = 0x80;
constexpr uint8_t kBSCFarPage = 0x01;
constexpr int kBSCNoGeometry = 1;  // the pages give no usable grid: keep the flat result

constexpr const char* kBSCModule = "BSCBookScanCorrection";

struct BSCJob {
    const uint8_t* source;
    int32_t width, height, srcMode, desMode;
    const uint8_t* work;  // gray, workWidth x workHeight
    int32_t workWidth, workHeight;
    bool reduced;   // the work image is smaller than the input
    int32_t scale;  // work to input coordinates, in 1/1024
    BSCLine line;
    uint8_t* flags;   // edge and far-page bits
    uint8_t* second;  // scratch mask of the stages
    uint8_t** destination;
    uint32_t *outWidth, *outHeight;
};

void bscLogNoMemory(int line);
void* bscAllocate(uint64_t count, uint64_t size, bool zeroFill = false);

// Copies or converts W x H pixels into *destination (allocated when empty); nothing is
// written when *destination is the source. A gray source with a colour destination is
// refused (-4003) before anything is allocated.
int bscCopyOrConvert(const uint8_t* source, int32_t width, int32_t height, int32_t srcMode,
                     int32_t desMode, uint8_t** destination);

// The shadow stage. With dewarpFollows the corrected page goes to a new intermediate
// image (*intermediate, mode *intermediateMode), else to *destination.
int bscShadowStage(BSCJob& job, bool dewarpFollows, uint8_t** intermediate, int32_t* intermediateMode);

// The dewarping stage on image (W x H in mode); kBSCNoGeometry when a page has no
// contours, the binding line turns flat, or a page box is too small to cut into cells.
int bscDewarpStage(BSCJob& job, const uint8_t* image, int32_t mode);
