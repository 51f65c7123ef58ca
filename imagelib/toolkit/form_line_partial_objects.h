// Partial-object analysis: an object the whole-object steps could not resolve (a line
// touching text, a cell full of handwriting) is split into the connected parts that
// still carry its label. Small parts take their neighbours' label, thin parts become a
// line or not by their length and ends, band-like parts are searched for lines at the
// object's further angles; a part left half done is split again one level deeper.
#pragma once

#include <cstdint>

#include "imagelib/toolkit/form_line_records.h"

// Scans box for pixels equal to label and repaints each part with partLabel first.
// counter is the page's running budget against iMaxPartialObjects; whole is the
// object whose iNumOfLinePixels collects the parts' labelled pixels. Depth 1 or 2.
ZRResult flrAnalysePartialObjects(ZRImage* image, FLRSegmentStore* store, FLRParam* param,
                                  const FLRLineRequest* request, const ZRRect* box, uint8_t label, uint8_t partLabel,
                                  FLRObject* whole, int32_t depth, int32_t* counter, FLRWorkBufs* bufs);
