// The codec's interface layer: the plain operations that the library's JPEG exports,
// the JPEG crop pipelines and the driver's bridge call. Each returns a message code and
// writes a status code through its last argument (the library's Msg/Status pair).
// Buffers handed out come from the library allocator; release them with FreeMemory.
#pragma once

#include "imagelib/jpeg/jpg_jobs.h"
#include "imagelib/jpeg/jpg_stream.h"

#include <cstdint>
#include <functional>

// What the caller's record says of the page a later strip continues: the width, the
// height and the output bits the page's first strip answered.
struct JpgStripClaim {
    int64_t width, height, bits;
};

// Decodes a JFIF stream whole (lStripLines 0 or >= height) or one strip of a page.
// The call with lPosY 0 parses the stream into a job named by *pbyImageId; later strip
// calls (each at the line where the one before ended, multiples of 16 lines) decode
// from that job; the call that reaches the last line releases it and sets *pbyImageId
// to 0. A failed first strip releases its job (byte 0); a failed later strip leaves the
// job as it was. A later strip whose job is no longer held, or that does not continue
// it (lPosY not the job's next line, pJFIF not the stream the job was parsed from, or a
// claim, when given, of another page), answers -4005 / -1037, the byte and the job as
// given.
// A first strip whose frame header claims a page its scan data cannot hold (jpgScanHoldsPage)
// answers -4005 / -1007 before any raster is taken.
// *pImage NULL: the raster (lines x bytes per line) is allocated here, zeroed, so the
// bytes no colour goes to are never stale. *plLinesDecoded (when given): the lines from
// lPosY on that were decoded whole; a damaged or cut stream leaves the rest as the
// conversion made them (see jpgWhitenLines).
int64_t jpgDecoder(uint8_t* pbyImageId, const uint8_t* pJFIF, uint8_t** pImage, uint64_t ulJFIFSize,
                   int64_t lPosY, int64_t lStripLines, int64_t lRGBChannelSeq, int64_t* plBitsPerPixel,
                   int64_t* plWidth, int64_t* plHeight, int64_t* plBytesPerLine, int64_t* plXResolution,
                   int64_t* plYResolution, int64_t* pStatus, int64_t* plLinesDecoded = nullptr,
                   const JpgStripClaim* claim = nullptr);

// Sets the colour bytes of `lines` lines of a decoded raster (bits per pixel and channel
// sequence as given to jpgDecoder) to white; the fourth byte of a 4-byte pixel keeps
// what it holds.
void jpgWhitenLines(uint8_t* pImage, int64_t lBitsPerPixel, int64_t lRGBChannelSeq, int64_t lWidth,
                    int64_t lBytesPerLine, int64_t lines);

// Told the stream's size before anything is written, it accepts the block *pJFIF holds
// (false: refused, -4007 / -1018) and gives the bytes it may take.
using JpgStreamPlace = std::function<bool(uint64_t size, uint64_t* room)>;

// Encodes a raster into a complete JFIF stream. lQuality: bits 0-3 quality step, bits
// 4-6 sampling (0 2x1, 1 1x2, 2 2x2, 3 2x1). *pJFIF NULL: the stream is allocated here
// with 4,000,000 spare bytes behind it (room for an Exif segment in place). Without place,
// a caller's block holds Pixel x Line (x 3 for colour) + 4,000,000 bytes.
int64_t jpgEncoder(const uint8_t* pImage, uint8_t** pJFIF, int64_t lCompactMode, int64_t lQuality,
                   int64_t lBitsPerPixel, int64_t lChannelSeq, int64_t lWidth, int64_t lHeight,
                   int64_t lBytesPerLine, int64_t lXResolution, int64_t lYResolution,
                   uint64_t* pulJFIFSize, int64_t* pStatus, const JpgStreamPlace& place = {});

// The core quality and sampling code a quality byte asks of jpgEncoder; sampling -1 for
// a selector (4 to 7) it refuses.
struct JpgQualityByte {
    int32_t quality, sampling;
};
JpgQualityByte jpgQualityByteOf(int64_t lQuality);
// The MCU jpgEncoder codes a raster of that depth in at that quality byte (8 x 8 for a
// selector it refuses).
JpgMcuSize jpgEncoderMcu(int64_t lQuality, int64_t lBitsPerPixel);

// Header facts without decoding; every output after plHeight may be NULL.
int64_t jpgGetJFIFImageInfo(const uint8_t* pJFIF, uint64_t ulJFIFSize, int64_t* plBitsPerPixel,
                            int64_t* plWidth, int64_t* plHeight, int64_t* plXResolution,
                            int64_t* plYResolution, int64_t* plMCUCount, int64_t* plStripCount,
                            int64_t* plStripMCUCount, int64_t* plMCUWidth, int64_t* plMCUHeight,
                            int64_t* pStatus);

// Releases the job of *pbyImageId (every job with bAll) and sets the byte to 0.
void jpgReset(uint8_t* pbyImageId, int64_t bAll);
// Releases the job of *pbyImageId and takes a fresh id into it.
int64_t jpgAssign(uint8_t* pbyImageId, int64_t* pStatus);

// Hooks around the exports; they have no effect.
void jpgDecoderRun();
void jpgDecoderStop();
void jpgEncoderRun();
void jpgEncoderStop();
int64_t jpgDoRunIntelJpeg();

// Copies a finished stream with an Exif APP1 built from pInfo. *pJFIFDst NULL: the
// destination (source size + 4,000,000 bytes) is allocated here; it may be the source.
int64_t jpgWriteEXIFImageInfo(const uint8_t* pJFIFSrc, uint64_t ulJFIFSizeSrc, uint8_t** pJFIFDst,
                              uint64_t* pulJFIFSizeDst, const EXIFInfo* pInfo, int64_t* pStatus);
// Reads the Software and Artist texts of the stream's Exif APP1 into pInfo (two empty
// texts without one); a failed read leaves pInfo untouched.
int64_t jpgReadEXIFImageInfo(const uint8_t* pJFIF, uint64_t ulJFIFSize, EXIFInfo* pInfo,
                             int64_t* pStatus);
