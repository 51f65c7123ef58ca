// Rasters and streams between the steps of a JPEG crop's output: raster layouts and
// their conversion, the output format asked for, whole-page decode and encode through
// the exports, raster and stream hand-out, and the edge clean-up of a raster output.
#pragma once

#include "veltro/nidata.h"
#include "imagelib/services/result_codes.h"

#include <cstdint>

// A raster's layout: bits per pixel, channel-sequence code and line stride.
struct Layout {
    int64_t bits;
    int code;
    uint64_t stride;
};

// The next strip of a feed, of the kind the caller's record gives (ScanMode's JPEG bit),
// whatever the page's own strips were: a JFIF stream of `size` bytes, or `lines` raster
// lines in `size` bytes (the caller's stride times the lines). Nothing past `size` is read.
struct RequestStrip {
    const uint8_t* data;
    uint64_t size;
    int64_t lines;
    bool jfif;
};

// The channel code of a raster by bits and scan mode (8 bits: plain).
inline int sourceCodeOf(int64_t bits, uint8_t scanMode) { return bits == 8 ? kSeqPlain : ChannelSeqColor(scanMode); }

// Copies width x lines pixels between layouts; walks backwards so that a widening
// conversion may run in place.
void convertRaster(const uint8_t* src, const Layout& from, uint8_t* dst, const Layout& to, int64_t width,
                   int64_t lines);

// Output raster format by OutMode (gray input: gray output); sets OutMode's format.
Layout outputLayout(NIDATA* pNi, const Layout& source, int64_t width);

// JFIF output asked for pages of these bits, with its quality byte.
bool jpegOutputOf(const NIDATA& ni, int64_t bits, uint8_t* quality);

// The colour mode of a raster of this layout.
uint8_t modeOfLayout(const Layout& l);

void clearSkewAngle(void* pExtra);

// Decodes the first `lines` lines (0: all) of a JFIF stream into a new buffer with a
// private record and decoding job; *decoded receives the lines decoded.
ImageResult decodeStream(const NIDATA& caller, const uint8_t* src, uint64_t size, int64_t lines, uint8_t** raster,
                         Layout* layout, int64_t* decoded);

// Encodes a raster into *pDes with a private record describing it.
ImageResult encodePage(const NIDATA& caller, const uint8_t* raster, const Layout& l, int64_t width, int64_t lines,
                       uint8_t quality, uint8_t** pDes, uint64_t* size, uint16_t* outMode);

// Raster output into *pDes (allocated when NULL).
ImageResult writeRaster(const uint8_t* src, const Layout& from, int64_t width, int64_t lines, uint8_t** pDes,
                        const Layout& to);

// A stream into *pDes (allocated with `spare` bytes behind it when NULL).
ImageResult copyStream(const uint8_t* src, uint64_t size, uint64_t spare, uint8_t** pDes, uint64_t* pulDesJFIFSize);

// A failed output step releases the block it allocated into *pDes (given: *pDes on
// entry), so that neither the caller nor a later step takes it for a block of its own.
void dropFailedOutput(uint8_t** pDes, const uint8_t* given, int64_t msg);

// EdgeCleanup in place on a raster output of OutImage's size, when the record asks.
ImageResult runEdgeCleanup(NIDATA* pNi, uint8_t** pDes, const Layout& out);
