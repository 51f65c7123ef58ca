// This file holds the JPEG crop's mode: the image library's by default, the driver's
// once the driver library sets it.
#include "imagelib/jpegcrop/crop_mode.h"

namespace {
constexpr CropMode kLibraryMode{false, 0, 4096, false};
constexpr CropMode kDriverMode{true, 0x2000000, 512, true};
CropMode currentMode = kLibraryMode;
}  // namespace

const CropMode& jpgKZCropMode() { return currentMode; }

void jpgKZSetDriverCropMode(bool driver) { currentMode = driver ? kDriverMode : kLibraryMode; }
