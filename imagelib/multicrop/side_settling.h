// The last step of a document's measurement: each side of its deskewed rectangle is
// moved onto the edge as the page shows it (halfway between lid and paper, which is where
// a scanner's blurred edge lies), and the angle is refitted from those edge positions.
#pragma once
#include <cstdint>

#include "imagelib/multicrop/documents.h"

// Measures document i's sides across its rectangle (str/end in the frame turned by
// theta). A side that shows no clear edge stays where it is; the angle changes only when
// the sides that were measured agree on it. Corners follow the rectangle, and the box on
// the page (min/max) is drawn in to them.
void McdSettleSides(const McdPage& page, McdDocuments* docs, int32_t i);
