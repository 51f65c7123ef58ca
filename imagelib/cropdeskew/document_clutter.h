// The whole-document step's clearing of edge clutter before the bottom search: beside a
// strongly turned document (a neighbour running past its side) and in the gap below it.
#pragma once

#include "imagelib/cropdeskew/cdc_records.h"
#include "imagelib/cropdeskew/whole_document.h"

// Reads the side border points of CroppingInfo (sample pixels); writes the edge map.
void cdcClearDocumentClutter(const CropDeskewSide& s, CDCInfo& in, double angle, double tan);
