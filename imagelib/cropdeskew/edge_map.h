// The document edge map: one byte of flags per pixel of a 100-dpi sample image.
//   0x80 weak edge      a luminance change above the middle threshold
//   0x40 strong edge    a luminance change above the high threshold
//   0x20 backing        the luminance differs from the backing
//   0x10 colour edge    a chrominance structure above the chrominance threshold
//   0x01-0x08           free for callers' masks
// The operations OR flags into a map the caller cleared. Every size is a plain argument;
// none of the operations reads an engine record.
//
// Results: 1 success; -2 a null image, a non-positive size, or a source smaller than the
// map; -9 a work buffer could not be allocated (map unchanged).
#pragma once

#include <cstdint>

constexpr uint8_t kEdgeWeak = 0x80;
constexpr uint8_t kEdgeStrong = 0x40;
constexpr uint8_t kEdgeBacking = 0x20;
constexpr uint8_t kEdgeColour = 0x10;
constexpr uint8_t kEdgeBits = kEdgeWeak | kEdgeStrong;
constexpr uint8_t kEdgeRegionBits = kEdgeBacking | kEdgeColour;

// Luminance edges (vertical changes everywhere, across changes in the main band) and,
// with a valid backing in use, backing differences. The side bands are sideRange
// columns wide at each end (2 when the backing is uniform). lineBg and lineComBg hold
// one value per column and are read only for a line-pair backing.
int cdcGetDocEdges(int32_t doUseBackgroundLum, int32_t doDetectHorizontal, int32_t isBgUniform, int32_t sideRange,
                   const uint8_t* src, int32_t srcWidth, int32_t srcHeight, int32_t srcStep, uint8_t* map,
                   int32_t width, int32_t height, int32_t mapStep, int32_t isBgValid, int32_t backgroundVal,
                   int32_t lumDiff, int32_t lumVDiff, int32_t backgroundValL, int32_t backgroundValR,
                   int32_t isLinePair, const int32_t* lineBg, const int32_t* lineComBg);

// Vertical changes only, and pixels brighter than a flat backing.
int cdcGetDocEdgesV(const uint8_t* src, int32_t srcWidth, int32_t srcHeight, int32_t srcStep, uint8_t* map,
                    int32_t width, int32_t height, int32_t mapStep, int32_t isBgValid, int32_t backgroundVal,
                    int32_t lumDiff, int32_t isLinePair);

// Colour edges from a chrominance-magnitude image; works on the part both images share.
int cdcGetDocEdgesChrominance(const uint8_t* chr, int32_t width, int32_t height, int32_t chrStep, uint8_t* map,
                              int32_t mapWidth, int32_t mapHeight, int32_t mapStep, int32_t chrDiff);

// Keeps an edge point only where enough backing or colour flags lie beside it in one
// direction (at least rangeX × ratioX within rangeX columns, or rangeY × ratioY rows,
// starting with one inside the inner width); other edge points lose their edge bits.
// src and dst may be the same map.
int cdcGetDocBGRegionEdgesOnly(int32_t rangeX, int32_t innerX, int32_t rangeY, int32_t innerY, int32_t width,
                               int32_t height, double ratioX, double ratioY, const uint8_t* src, int32_t srcStep,
                               uint8_t* dst, int32_t dstStep);

// Clears the map above the previous page's bottom edge: a line through row
// lineRow + margin at column 0, tilted by angle degrees, never at or below row
// lowRow + margin. Steep lines (25 degrees and more) are also bounded by the
// perpendicular through the point where they reach that row.
void cdcRemoveLastEdgeBottom(uint8_t* map, int32_t width, int32_t height, int32_t mapStep, int32_t resolution,
                             int32_t lineRow, double angle, double margin, int32_t lowRow);
