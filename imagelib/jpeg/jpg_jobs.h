// The codec's job layer: jobs filed under image ids (stream_slots.h), parsing a stream into a
// decoding job, opening an encoding job, strips through the decoder and encoder cores,
// the finished stream handed out, Exif inserted and read, and the mapping of internal
// results to the library's message and status codes.
//
// No lock: the id tables are process-wide and the library's callers serialise calls.
#pragma once

#include "imagelib/jpeg/jpg_stream.h"

#include <cstdint>

// Strip sequences left between calls share these slots; a job begun and ended within
// one call (a whole image, an encoding) takes none.
constexpr int32_t kJpgMaxImageId = 64;

// Header facts reported by KZJPGWriteJFIF and KZJPGGetJFIFInfo; every pointer but
// bitsPerPixel, width and height may be null.
struct JpgHeaderFacts {
    int64_t* bitsPerPixel;
    int64_t* width;
    int64_t* height;
    int64_t* xResolution;
    int64_t* yResolution;
    int64_t* mcuCount;
    int64_t* stripCount;
    int64_t* stripMcuCount;
    int64_t* mcuWidth;
    int64_t* mcuHeight;
};

int32_t jpgAssignImageId(int32_t* pnJPGImageId);
int32_t KZJPGResetJpeg(int32_t* pnJPGImageId);
int32_t KZJPGWriteJFIF(int32_t* pnJPGImageId, const uint8_t* pJFIF, uint32_t ulJFIFSize,
                       int32_t nDoReadInfoOnly, const JpgHeaderFacts& facts);
int32_t KZJPGGetJFIFInfo(int32_t* pnJPGImageId, const JpgHeaderFacts& facts);
int32_t KZJPGReadJFIF(int32_t* pnJPGImageId, uint8_t* pJFIF, uint64_t ulJFIFSize);
// *pLinesDecoded (when given): the lines from lPosY on that were decoded whole.
int32_t KZJPGJpegDecoderStrip(int32_t* pnJPGImageId, uint8_t* pBuffer, int32_t lImgBitsPerPixel,
                              int32_t lImgChannelSeq, int32_t lPosY, int32_t lLinesNum,
                              int32_t lBytesPerLine, int32_t* pLinesDecoded = nullptr);
int32_t KZJPGJpegDecoder(int32_t* pnJPGImageId, uint8_t* pBuffer, int32_t lImgBitsPerPixel,
                         int32_t lImgChannelSeq, int32_t lBytesPerLine);
// The MCU of an encoding job opened with a sampling code (0, 16, 32 or 48) and a depth:
// 8 x 8 for gray, else 8 times the largest horizontal and vertical sampling factors.
struct JpgMcuSize {
    int32_t width, height;
};
JpgMcuSize jpgEncodingMcu(int32_t lJpgSampling, int32_t bitsPerPixel);
int32_t KZJPGJpegEncoder(int32_t* pnJPGImageId, int32_t lCompactMode, int32_t lJpgSampling,
                         int32_t lQuality, int32_t bitsPerPixel, int32_t channelSeq, int32_t width,
                         int32_t height, int32_t xResolution, int32_t yResolution);
int32_t KZJPGWriteStrip(int32_t* pnJPGImageId, const uint8_t* pBuffer, int32_t lPosY,
                        int32_t lLinesNum, int32_t lBytesPerLine, uint32_t* pulJFIFSize);
int32_t KZJPGWriteImage(int32_t* pnJPGImageId, const uint8_t* pBuffer, int32_t lBytesPerLine,
                        uint32_t* pulJFIFSize);
int32_t KZJPGJpegEncoderImage(int32_t* pnJPGImageId, const uint8_t* pBuffer, int32_t lCompactMode,
                              int32_t lJpgSampling, int32_t lQuality, int32_t bitsPerPixel,
                              int32_t channelSeq, int32_t width, int32_t height,
                              int32_t lBytesPerLine, int32_t xResolution, int32_t yResolution,
                              uint32_t* pulJFIFSize);
// Reads Software and Artist of the stream's Exif APP1. 1 (record untouched without a
// usable APP1), -2, or -302 for entries or values outside the stream.
int32_t KZJPGReadEXIFImageInfo(EXIFInfo* pEXIFImageInfo, const uint8_t* pJFIF, uint32_t ulJFIFSize);
// Copies the stream to pJFIFDst with a new Exif APP1 behind SOI and the first APP0 or
// APP14 (an old APP1 dropped). The destination needs room for the source plus the new
// segment; source and destination may be the same buffer. 1, -2, -9 or -302.
int32_t KZJPGWriteEXIFImageInfo(const EXIFInfo* pEXIFImageInfo, const uint8_t* pJFIFSrc,
                                uint32_t ulJFIFSizeSrc, uint8_t* pJFIFDst, uint32_t* pulJFIFSizeDst);
// Message code of an internal result; the status goes to *pStatus (-4003 without it).
int64_t jpgGetKZMessage(int32_t result, int64_t* pStatus);

// Whether a stream is the one the decoding job was parsed from, every byte of it: streams
// of one page size and tables share their head, pages of one scan job their tail.
bool jpgIsJobStream(const JPGJob& job, const uint8_t* stream, uint64_t length);

// Whether the scan data of a decoding job (the entropy-coded bytes between its start of
// scan and its end marker, restart markers and stuffing left out) can hold the page its
// frame header claims. Bytes after the end marker and in other segments back nothing.
bool jpgScanHoldsPage(const JPGJob& job);
// The fewest coded bytes a scan of that many units (MCUs, or 8 x 8 blocks) can take: each
// costs at least two bits, the shortest DC and end-of-block codes being one bit each.
uint64_t jpgLeastScanBytes(uint64_t units);

// The job filed under an id (tests and the crop pipelines); NULL for none.
JPGJob* jpgJobOf(int32_t id);
// Whether an id names a job the codec holds.
bool jpgHoldsImageId(int32_t id);
// The job of id stays past its call: it takes a slot, reclaiming the least recently
// used job left between calls when all are taken.
void jpgKeepImageId(int32_t id);
