// Temporary crop and deskew exports: until the crop and deskew engine is linked into the
// library they pass the page through, as the driver library's copies do, so that the
// JPEG crop jobs have something to call.
#include "imagelib/jpeg/crop_passthrough_exports.inc"
