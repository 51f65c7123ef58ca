// The output modes of MultiCropDeskew. Each runs after the detection stage with at least
// one document measured, fills the caller's holders and ends in one of the call's tails,
// returning its result.
#pragma once
#include <cstdint>

#include "imagelib/multicrop/image_turn.h"
#include "imagelib/multicrop/mcd_call.h"

// Every document turned upright and cut to its rectangle (option 0; 3 with several).
int32_t McdDeskewEach(McdCall* c);
// One page-size image keeping every document's rectangle on the background (option 1).
int32_t McdChangeBackgroundPage(McdCall* c);
// Every document's bounding box as it lies (option 2).
int32_t McdCropEach(McdCall* c);
// The one document's page turned by its skew as a whole, uncut, and with `orient` then
// turned upright by the hook's quarter-turn answer; a skew of exactly 0 hands the page
// back as it is (options 3 and 6 with one document).
int32_t McdDeskewWholePage(McdCall* c, bool orient);
// Every document deskewed and turned upright by the hook's answer on its crop combined
// with its skew (option 4; 6 with several).
int32_t McdOrientEach(McdCall* c);
// Every document's bounding box turned (options 9, 13, 17; 11, 15, 19 with several).
int32_t McdCropAndTurn(McdCall* c, McdTurn turn);
// The whole page turned (options 11, 15, 19 with one document).
int32_t McdTurnWholePage(McdCall* c, McdTurn turn);
// Size and first corner of every document, no image (option 20).
int32_t McdGeometryOnly(McdCall* c);
// An option that no branch serves: the page handed back whole, result 1.
int32_t McdUnservedOption(McdCall* c);

// The failure messages of the per-document results.
constexpr McdHolderMessages kMcdEntryMessages{"Memory allocate fail (*pOutImage) !",
                                              "Memory allocate fail (pOutWidth) !",
                                              "Memory allocate fail (pOutHeight) !"};
