// Whole-page crop and edge clean-up pass the page through until their engine is linked
// into the library; the strip-wise pair has its own exports (strip_crop_exports.cpp).
#include "imagelib/jpegcrop/crop_passthrough_exports.inc"
