// The images of single documents that the output modes are made of, and the loop that
// puts one image per document into the results. Each maker returns a block of
// McdAllocate with its size, or nullptr when memory runs out.
#pragma once
#include <cstdint>
#include <functional>

#include "imagelib/multicrop/image_turn.h"
#include "imagelib/multicrop/mcd_call.h"

// Document i turned upright and cut to its output rectangle.
uint8_t* McdDeskewDocument(const McdCall& c, int32_t i, uint64_t* w, uint64_t* h);
// Document i's bounding box as it lies.
uint8_t* McdCropDocument(const McdCall& c, int32_t i, uint64_t* w, uint64_t* h);
// The page as it lies.
uint8_t* McdCopyPage(const McdCall& c, uint64_t* w, uint64_t* h);
// Takes `image` (w x h) and returns it turned with its new size in *w, *h; kNone hands
// the image back as it is. On failure the image is freed too.
uint8_t* McdTurned(const McdCall& c, uint8_t* image, McdTurn turn, uint64_t* w, uint64_t* h);

using McdMakeEntry = std::function<uint8_t*(int32_t i, uint64_t* w, uint64_t* h)>;
// Entries 0 .. c->count - 1 from `make`, each logged and dumped, then the success tail;
// a failure ends in the memory tail with the holder's or image_failed's message.
int32_t McdMakeEntries(McdCall* c, const McdHolderMessages& messages, const char* image_failed,
                       const McdMakeEntry& make);
