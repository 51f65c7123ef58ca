// Gamma-reduced thumbnail of the dynamic-threshold engine: the page as full-resolution
// gray (lifted by a gamma curve on dark pages) and its N x N block means.
#pragma once
#include "imagelib/threshold/source_page.h"

#include <cstdint>

namespace orvel {

// Builds the curve that moves `level` to 165: T[i] = (i/255)^E x 255, rounded.
void BuildGammaTable(uint8_t level, uint8_t (&table)[256]);

// `value` as the reduction writes it for a page of mean paper level `level`: through
// the curve where ConvertGamma takes it, unchanged otherwise.
uint8_t CurvedValue(uint8_t value, uint8_t level, uint32_t forceGamma);

// The gamma path, for gray and colour sources: the gray values go through the curve
// that moves `level` to 165 into `gammaImage`, their N x N block means into
// `reducedImage`. Returns the dark level, the limit being `percent` hundredths of a
// per cent of the page's pixels.
uint8_t GammaReduce(const SourcePage& page, uint8_t* gammaImage, uint8_t* reducedImage, uint8_t level,
                    uint32_t percent, int blockSize);

// The plain path for colour sources: the same pass and limit without the curve.
uint8_t ColorReduce(const SourcePage& page, uint8_t* gammaImage, uint8_t* reducedImage, uint32_t percent,
                    int blockSize);

// Fills `gammaImage` (pixel x line) and `reducedImage` ((pixel/N) x (line/N)) from the
// page and returns the dark level of the thumbnail's histogram. `level` is the page's
// mean paper level; below 166, or with a non-zero low byte of `forceGamma`, the gray
// values go through the curve. `percent` (hundredths of a per cent of the page's
// pixels) sets the dark limit on the curve and colour paths. The curve path is
// GammaReduce, a colour page without the curve ColorReduce; a gray page without it is
// copied as it is, with a limit of 1 % of the pixels (0.5 % when a cell is black).
uint8_t ConvertGamma(const SourcePage& page, int blockSize, uint8_t level, uint32_t percent,
                     uint32_t forceGamma, uint8_t* gammaImage, uint8_t* reducedImage);

// The resolution classes' entries: N = 2 below 250 dpi, 3 up to 499, 4 up to 899.
uint8_t Convert200dpiGamma(const SourcePage& page, uint8_t* gammaImage, uint8_t* reducedImage,
                           uint8_t level, uint32_t percent, uint32_t forceGamma);
uint8_t Convert300dpiGamma(const SourcePage& page, uint8_t* gammaImage, uint8_t* reducedImage,
                           uint8_t level, uint32_t percent, uint32_t forceGamma);
uint8_t Convert600dpiGamma(const SourcePage& page, uint8_t* gammaImage, uint8_t* reducedImage,
                           uint8_t level, uint32_t percent, uint32_t forceGamma);
uint8_t ConvertNdpiGamma(const SourcePage& page, uint8_t* gammaImage, uint8_t* reducedImage,
                         uint8_t level, uint32_t percent, int blockSize, uint32_t forceGamma);
// No reduction: each cell is one pixel. No resolution class of the engine uses it.
uint8_t Convert100dpiGamma(const SourcePage& page, uint8_t* gammaImage, uint8_t* reducedImage,
                           uint8_t level, uint32_t percent, uint32_t forceGamma);

}  // namespace orvel
