// The content-range crop (module JPGJpeg): a page cut down to its content range, or
// passed through whole, while converting between JFIF and raster and between channel
// orders. It streams the page in strips of at most 128 lines, so pages too long or too
// big for the crop and deskew engine are handled too. Quality bytes: crop_range_output.h.
#pragma once

#include "imagelib/jpegcrop/crop_jobs.h"

#include <cstdint>

// One whole page, a JFIF stream (lDoInputJpeg) or a raster, cropped in one call.
// *pDes NULL: the output is allocated here; *pDes may be pSrc.
int64_t JPGQVJpegCrop(int64_t lNumThreads, int64_t lDoCrop, int64_t lDoInputJpeg, const uint8_t* pSrc,
                      uint64_t ulJpegSizeSrc, int64_t lBitsPerPixel, int64_t lChannelSeq, int64_t lSrcWidth,
                      int64_t lSrcHeight, int64_t lSrcBytesPerLine, int64_t lXResolution, int64_t lYResolution,
                      int64_t lDoOutputJpeg, int64_t lQuality, uint8_t** pDes, uint64_t* pulJpegSizeDes,
                      int64_t lDesRGBChannelSeq, int64_t* plDesWidth, int64_t* plDesHeight,
                      int64_t* plDesBytesPerLine, int64_t* pStatus);

// The next part of a crop job's range, at most one input block of it and at most
// lDesStripHeight lines; status -1036 while parts remain. The range and the position
// stay in the job.
int64_t JPGQVJpegCropStrip(int64_t lNumThreads, int64_t lDoCrop, int64_t lDoInputJpeg, JPGCrop* pJPGCrop,
                           int64_t lDoOutputJpeg, int64_t lDesStripHeight, int64_t lQuality, uint8_t** pDes,
                           uint64_t* pulJpegSizeDes, int64_t lDesRGBChannelSeq, int64_t* plDesStripHeight,
                           int64_t* plDesWidth, int64_t* plDesHeight, int64_t* plDesBytesPerLine, int64_t* pStatus);
