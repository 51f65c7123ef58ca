// Whether an image record describes a raster it can be trusted for: the mode, depth,
// samples and stride agree, and the region to process starts on the page. The exports
// refuse a record that fails, so no engine reads memory the record does not cover.
#pragma once

#include "imagelib/services/result_codes.h"
#include "veltro/nidata.h"

// Bits per pixel a colour mode stands for (1, 8, 24 or 32), 0 for a mode that names none.
int BitsOfColorMode(uint8_t mode);

// nullptr for a sound record, else a short text naming what contradicts itself: an
// empty region (Pixel or Line 0), which describes no page to work on; a ScanMode that
// names no single colour mode, a depth other than 1, 8, 24 and 32 or another than the
// mode's, or rows too short for the region. BytesPerLine 0 means tight
// rows. The region is Pixel x Line from (x, y): its rows must end inside the caller's
// rows, and the buffer holds y + Line of them (which no record can show, so y is not
// judged). Only the exports that decode a JPEG-flagged source take it as a stream
// (flaggedIsStream) and leave its shape to the decoder; every other export reads a
// raster whatever the flag says.
const char* RecordShapeFault(const NIInImage& in, bool flaggedIsStream = false);

// What an export answers a record RecordShapeFault refuses: an empty region gets the one
// answer every export gives it, -4003 / -1007; any other fault the export's own refusal.
ImageResult RecordShapeRefusal(const NIInImage& in, ImageResult refusal);
