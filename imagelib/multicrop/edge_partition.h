// Measurement of one document: edge lines, skew angle, corners, box and output
// rectangle, refined on the full-size page.
#pragma once
#include <cstdint>

#include "imagelib/multicrop/documents.h"

constexpr int32_t kMcdFailedStart = -1000;  // str_x / str_y of a failed document
constexpr int32_t kMcdFailedEnd = -10000;   // end_x / end_y of a failed document

// Measures document serial_num (its box in label-image pixels) and fills its entries;
// 0, or -1 when an extreme point was not found (rectangle -1000/-10000). single_doc: 0
// several documents, 1 the box joins all regions, 2 the only region of the page.
int32_t MCDDetectEdgePartition(const uint8_t* label_image, uint64_t label_width,
                               uint64_t label_height, const McdPage& page, McdDocuments* docs,
                               int32_t serial_num, uint8_t single_doc);
