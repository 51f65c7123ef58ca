// Finishing a page's list of measured documents: parts of one document merged, rectangles
// inside another removed, the AdjCrop margins, documents of 10 mm or less removed and the
// boxes clamped to the page.
#pragma once
#include <cstdint>

#include "imagelib/multicrop/documents.h"

// Works on documents 0 .. *count - 1 (boxes, rectangles, angles and corners in page
// pixels) and lowers *count for every removal; it may leave none.
void McdMergeAndTrim(const McdPage& page, McdDocuments* docs, int32_t* count);
