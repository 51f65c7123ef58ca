// Work-image stage of the second generation: the gray working image with its side
// margins, its thumbnail, and the tone levels of the paper found in it.
#pragma once
#include "imagelib/threshold/orvel2_levels.h"
#include "imagelib/threshold/orvel2_plan.h"
#include "imagelib/threshold/paper_edge.h"

#include <cstdint>

namespace orvel2 {

struct ColourSource {
    const uint8_t* data = nullptr;
    uint64_t stride = 0;
    int bitsPerPixel = 8;
    bool padFirst = false;  // 32-bit pixels whose colour bytes are the last three
    int filter = 0;         // 0 luminance mix, 1..3 one colour byte
};

constexpr uint32_t kProcessMethod = 0x80000000u;

// Fills rows m..m+L0-1 of `buffer` (stride W) and of the thumbnail (stride TW), picks
// the colour channel for colour pages without a filter (raising the engine's
// sensitivity by 5 when it does), and measures the paper. Returns the process method.
uint32_t WorkImageStage2(uint8_t* buffer, ColourSource src, uint8_t* thumbnail, const Geometry& g,
                         const orvel::PaperRect& rect, uint8_t background, LevelList& A, LevelList& B,
                         PaperLevels& levels, uint32_t& count);

// The page in gray, with m replicated edge pixels on each side, into rows m..m+L0-1 of
// `buffer` (stride W) and the same rows of `thumbnail` (stride TW, which must be W):
// the work images of the reduction 1. `channel` is 0 for the luminance mix of a colour
// page or 1..3 for one of its colour bytes; gray pages are copied as they are. Source
// rows are `src.stride` bytes apart.
void BuildMarginImage(uint8_t* buffer, const ColourSource& src, uint8_t* thumbnail, const Geometry& g,
                      int channel);

// The work images of the reductions 2, 3 and 4: the page in gray into `buffer` as
// BuildMarginImage writes it, and into rows m..m+line/r-1 of `thumbnail` (stride TW)
// the truncated means of its r x r blocks, each row with m replicated cells on each
// side. The last line % r lines and pixel % r columns belong to no cell.
void BuildWorkImage2(uint8_t* buffer, const ColourSource& src, uint8_t* thumbnail, const Geometry& g,
                     int channel);
void BuildWorkImage3(uint8_t* buffer, const ColourSource& src, uint8_t* thumbnail, const Geometry& g,
                     int channel);
void BuildWorkImage4(uint8_t* buffer, const ColourSource& src, uint8_t* thumbnail, const Geometry& g,
                     int channel);

// The colour channel (1..3) that stands apart from the other two on this page, or 0.
int PickChannel(const ColourSource& src, const orvel::PaperRect& rect, LevelList& B);

}  // namespace orvel2
