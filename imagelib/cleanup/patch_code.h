// Patch-code separator sheets: the ten sheet types and their four-bar patterns, the
// module's busy flag, the sheet creator and the reader.
// Engine codes: 1 done, 2 page too small, -2 wrong parameters, -4 not supported,
// -9 out of memory, -10 missing buffer. The front ends answer a message code and
// write the status (a sheet type, 0 for no code, -1024 for a page too small, or a
// failure status).
#pragma once

#include <cstdint>

#include "imagelib/services/result_codes.h"

constexpr long kPatchCodeNone = 0;
constexpr long kPatchCodeTooSmall = -1024;
constexpr long kPatchCodeFirstSheet = -1025;  // Patch 1
constexpr long kPatchCodeLastSheet = -1034;   // Patch 10

// Bar pattern of a sheet type (bit 3 is the first bar), 0 outside -1034..-1025.
int pcrPatternOfType(long type);
// Sheet type carrying the pattern, 0 for a pattern no sheet carries.
long pcrTypeOfPattern(int pattern);
// Patterns with two or three bars wide: the ones sheets carry.
bool pcrIsValidPattern(int pattern);

// The busy flag: set around every PatchCode call, cleared by the engine resets.
extern int pcrBusyFlag;
void pcrAcquire();
void pcrRelease();

// AllocateMemory / AllocateMemoryInternal with flags 0 (not cleared).
void* pcrAllocateRetryExt(void* p, unsigned long size);
void* pcrAllocateRetry(void* p, int size);

// Pixel layout of a bits-per-pixel value: depth 1 with one channel, or depth 8 with
// bits / 8 channels. False for anything but 1, 8, 24 and 32.
bool pcrLayoutOfBits(long bitsPerPixel, int* depth, int* channels);
// Message and status of an engine code; 2 gives message 0 with status -1024, and a
// non-negative code gives message 0 with successStatus.
ImageResult pcrResultOfEngineCode(int code, long successStatus);

// Draws the sheet of lType into *pDst (allocated here when NULL; the caller releases
// it with FreeMemory). Rows are (lBitsPerPixel x lWidth + 7) / 8 bytes, returned in
// *plBytesPerLine.
long pcrPatchCodeCreator(long lType, uint8_t** pDst, long* plBytesPerLine, long lBitsPerPixel,
                         long lChannelSeq, long lWidth, long lHeight, long lXResolution,
                         long lYResolution, long* pStatus);
int KZPCRPatchCodeCreator(int pattern, uint8_t* image, int depth, int channels, int sequence,
                          int width, int height, int bytesPerLine, int xResolution,
                          int yResolution);

// Reads the patch code of a page; *pStatus receives the sheet type found.
long pcrPatchCodeReader(const uint8_t* pSrc, long lBitsPerPixel, long lChannelSeq, long lWidth,
                        long lHeight, long lBytesPerLine, long lXResolution, long lYResolution,
                        long* pStatus);
int KZPCRPatchCodeReader(int* pattern, const uint8_t* image, int depth, int channels,
                         int sequence, int width, int height, int bytesPerLine, int xResolution,
                         int yResolution);
