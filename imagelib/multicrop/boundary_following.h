// The documents of a page: labelled regions, their boxes, containment and border-band
// removal, the single-document join, the measurement of every document, and the merging
// and trimming of the measured list.
#pragma once
#include <cstdint>

#include "imagelib/multicrop/documents.h"

constexpr int32_t kMcdNoDocument = 1;

// Erosion_image is the closed two-level detection image (label_width x label_height,
// with its frame); label_image receives the boundary labels. scale_image is the reduced
// gray page before the margin cut (scale_Width x scale_Height). Results: 0 with
// *area_num documents measured in *docs, kMcdNoDocument (1), or kMcdNoMemory (2, holders
// emptied). With no document left the result arrays stay in *docs for the caller.
int32_t MCDBoundaryFollowingAlgorithm(const uint8_t* Erosion_image, uint64_t label_width,
                                      uint64_t label_height, uint8_t* label_image,
                                      const McdPage& page, McdDocuments* docs,
                                      int32_t* area_num, uint64_t* mem_used,
                                      uint64_t* max_memory_size, uint8_t single_doc,
                                      const uint8_t* scale_image, uint64_t scale_Width,
                                      uint64_t scale_Height);
