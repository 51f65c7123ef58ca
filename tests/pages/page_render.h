// Synthetic page images for the emulated scanner and for the tests that check what the
// driver delivers. Every generator is deterministic: the same content, geometry, sheet and
// side always give the same bytes, so a test can recompute any pixel.
#pragma once

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace pelvox::pages {

enum class ContentKind { kWhite, kFlat, kGradient, kPattern, kText, kRuler, kPnm, kFeeder };

struct ContentChoice {
    ContentKind kind = ContentKind::kPattern;
    std::string pnmPath;    // kPnm and kFeeder
    uint32_t pnmDpi = 0;    // resolution of the PNM file; 0 = same as the page
    bool centred = false;   // kFeeder: the file lies centred across the feeder's width
    uint32_t salt = 0;      // shifts the pattern so pages of different tests differ
    uint8_t level = 255;    // kFlat only: the gray level of every sample
};

// Raster layout of the device: 1 (lineart, MSB first, 1 = black), 8 (gray, 0 = black)
// or 24 (R, G, B) bits per pixel, lines packed without padding.
struct Geometry {
    uint32_t pixels = 0;
    uint32_t lines = 0;
    uint32_t bitsPerPixel = 8;
    uint32_t dpi = 300;
    uint32_t left = 0, top = 0;   // the window's origin on the feeder, in pixels at dpi (kFeeder)
    uint32_t feederWidth = 0;     // the feeder's width in pixels at dpi (a centred kFeeder file)
    uint32_t BytesPerLine() const { return static_cast<uint32_t>((uint64_t)pixels * bitsPerPixel / 8); }
};

// Parses "white", "flat:LEVEL" (0-255), "gradient", "pattern", "text", "ruler",
// "pnm:PATH[@DPI]", "feeder:PATH[@DPI]" or "centred:PATH[@DPI]"; false when unknown. A pnm
// page starts at the window's origin; a feeder file is what lies on the feeder from its own
// origin (a generated scan: sheet and backing), so the window cuts it where it lies, and
// beyond the file the feeder shows black backing. A centred file lies in the middle of the
// feeder's width, as the guides of a centre-aligned feeder lay a narrower sheet.
bool ParseContent(const std::string& text, ContentChoice* out);

// Renders one side of one sheet (sheet counts from 1, side 0 front, 1 rear) into `out`,
// reusing its memory: a buffer that already held a page of the size is not touched twice.
// Throws std::runtime_error when a PNM file cannot be read.
void RenderPageInto(const ContentChoice& content, const Geometry& geometry, int sheet, int side,
                    std::vector<uint8_t>& out);
std::vector<uint8_t> RenderPage(const ContentChoice& content, const Geometry& geometry, int sheet, int side);

// The pattern's sample of channel c (0 for gray) at pixel x of line y: what kPattern puts
// there at 8 and 24 bits per pixel.
inline uint8_t PatternSample(uint32_t salt, int sheet, int side, uint32_t x, uint32_t y, int channel)
{
    return static_cast<uint8_t>(x + y * 131u + channel * 71u + sheet * 29u + side * 97u + salt);
}

// The pattern's lineart bit (1 = black) at pixel x of line y: 8x8 checks whose phase
// depends on sheet and side.
inline bool PatternBit(uint32_t salt, int sheet, int side, uint32_t x, uint32_t y)
{
    return (((x >> 3) + (y >> 3) + sheet + side + salt) & 1u) != 0;
}

// The ruler page: black lines down and across a white page every quarter inch, line k
// centred (k + 0.5) / 4 inch from the left (or top) edge, RulerThickness pixels thick;
// lineart takes the lines black. A page scaled right keeps them at those distances.
constexpr uint32_t kRulerLinesPerInch = 4;

inline uint32_t RulerThickness(uint32_t dpi)
{
    return dpi / 30 > 2 ? dpi / 30 : 2;
}

// Centre of ruler line k in pixels at dpi, from the edge.
inline double RulerLineCentre(uint32_t k, uint32_t dpi)
{
    return (k + 0.5) * dpi / kRulerLinesPerInch;
}

// Whether pixel x (or line y) at dpi lies on a ruler line: its centre within half a
// thickness of the nearest line's centre.
inline bool OnRulerLine(uint32_t x, uint32_t dpi)
{
    const double pitch = double(dpi) / kRulerLinesPerInch;
    const double offset = x + 0.5 - pitch / 2;  // from the centre of line 0
    const double nearest = offset - pitch * std::floor(offset / pitch + 0.5);
    return std::fabs(nearest) < RulerThickness(dpi) / 2.0;
}

// Draws text into a gray raster (0 black on whatever is there) with a built-in 5x7 font,
// each font dot `scale` pixels wide; characters without a glyph are left blank.
void DrawText(std::vector<uint8_t>& gray, uint32_t width, uint32_t height, uint32_t x, uint32_t y,
              const std::string& text, uint32_t scale);

// Converts an 8-bit gray or 24-bit RGB raster of width x height to the given depth
// (gray to RGB repeats the value, RGB to gray takes the luma, lineart is dark below 128).
std::vector<uint8_t> ConvertRaster(const std::vector<uint8_t>& src, uint32_t srcBits, uint32_t width,
                                   uint32_t height, uint32_t dstBits);

}  // namespace pelvox::pages
