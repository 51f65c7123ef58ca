// Resolution change of an acquired page. A scanner cannot scan below its minimum
// resolution, so a smaller resolution is scanned at the minimum and the page is brought
// down here. The reducer works in millionths: an accumulator gains a fixed weight per
// source line (or pixel) and emits an output sample each time it passes one million,
// mixing the two neighbouring source samples by the overshoot. Enlargement is bilinear.
//
// The reducer's state is process-wide and holds one page at a time; everything here
// runs on the front end's thread.
#pragma once

#include <sane/sane.h>

#include <cstddef>
#include <cstdint>

#include "backend/backend_records.h"

// The resampler's description of an image; rows are packed BytesPerLine apart.
struct IP_IMAGEINFO {
    int64_t Width;         // pixels
    int64_t Length;        // lines
    uint8_t mode;          // 0 lineart (1 bit), 1 gray (8 bits), 2 colour (3 bytes a pixel)
    uint8_t BitsPerPixel;
    int32_t XRes;
    int32_t YRes;
    int64_t BytesPerLine;
    uint8_t compression;   // always 0
    uint8_t reserved[9];
};

// Rebuilds the page held in pSrc (dwSrcSize bytes) at nDestRes into pDest (dwDestSize
// bytes) and updates *pImageInfo to the new geometry. Returns
//   SANE_STATUS_GOOD     done; equal resolutions leave pDest and *pImageInfo untouched
//   SANE_STATUS_NO_MEM   the scaler's buffers cannot be had, or the result does not fit
//                        dwDestSize: pDest and *pImageInfo are left untouched
//   SANE_STATUS_INVAL    a resolution of 0, an unknown depth, or a page description that
//                        pSrc does not hold: nothing is touched
SANE_Status AlterImageResolution(const uint8_t* pSrc, uint64_t dwSrcSize, uint8_t* pDest,
                                 uint64_t dwDestSize, Image_Info* pImageInfo, uint16_t nDestRes);

// Reduction. DeleteXYPixel reduces Length source lines (the whole page, or the next strip
// of it) to DeleteRes, which must be below both of pInfo's resolutions; DesPtr needs room
// for Length source rows. Returns the output lines written (packed at the reduced width),
// or -1 when the scaler cannot start (nothing written).
int64_t DeleteXYPixel(uint8_t* DesPtr, const uint8_t* SrcPtr, uint16_t DeleteRes, int64_t Length,
                      const IP_IMAGEINFO* pInfo);
// Builds the line weight table and line buffers for a page: 0, or -1 when an allocation
// fails (then nothing is kept).
int OpenScale(uint16_t DeleteRes, const IP_IMAGEINFO* pInfo);
void CloseScale();
// Reduces Length source lines in height into rows of pInfo->BytesPerLine; returns the
// output lines written.
int64_t DeleteYLines(uint8_t* DesPtr, const uint8_t* SrcPtr, int64_t Length,
                     const IP_IMAGEINFO* pInfo);
// Reduces each of Lines rows (BytesPerLine apart) in width into packed rows; DesPtr may
// be SrcPtr.
void DeleteXPoints(uint8_t* DesPtr, const uint8_t* SrcPtr, uint16_t DeleteRes,
                   const IP_IMAGEINFO* pInfo, int64_t Lines);

// The allocator of the scaler's buffers (malloc); tests swap it to make it fail.
extern void* (*g_pfnScaleAlloc)(size_t);

// Enlargement to dst_width x dst_length; pDest needs dst_length rows of the new row
// size, and *pInfo becomes the enlarged page. 0, or -1 when the cut copy of a lineart
// page cannot be had (nothing written).
int InsertXYPixel(uint8_t* pDest, const uint8_t* pSrc, int64_t dst_width, int64_t dst_length,
                  IP_IMAGEINFO* pInfo);
void InsertPixelIntoGrayColor(uint8_t* pDest, const uint8_t* pSrc, int64_t dst_width,
                              int64_t dst_length, IP_IMAGEINFO* pInfo);
void InsertPixelIntoLineart(uint8_t* pDest, const uint8_t* pSrc, int64_t dst_width,
                            int64_t dst_length, IP_IMAGEINFO* pInfo);
// Cuts the rows to a multiple of Boundary pixels, packed into dst; nothing happens when
// the width already is one.
void DoPixelBoundary(uint8_t* dst, const uint8_t* src, int Boundary, IP_IMAGEINFO* pInfo);
// The bit of pixel `pixel` of a lineart row, most significant bit first.
int GetPixelValue(const uint8_t* data, int64_t pixel);
