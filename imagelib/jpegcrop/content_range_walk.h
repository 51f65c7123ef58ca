// The two walks of the content-range crop over a page's lines: the detection of the
// content range in strips of 128 lines, each read with the lines below it that it is
// compared with, and the hand-over of the range's lines to the output.
#pragma once

#include "imagelib/jpegcrop/content_range.h"
#include "imagelib/jpegcrop/crop_page_lines.h"
#include "imagelib/jpegcrop/crop_range_output.h"
#include "imagelib/services/result_codes.h"

// The content range of a page of the given height; 1, or a result below 1.
int32_t detectContentRange(PageLines& page, const PageFormat& format, int32_t height, int32_t xRes, int32_t yRes,
                           ContentRect* rect);

// Lines [from, from + count) of the page (read from its current position at line
// `at`), columns from `left` on, into the output.
int32_t streamRange(PageLines& page, int32_t at, int32_t from, int32_t count, int32_t left, int32_t bytesPerPixel,
                    RangeOutput& out);

// The answer of a walk that failed with the codec's result r (logged): damaged data is a
// refusal, never a page handed out with a status alone.
ImageResult rangeWalkFailure(int32_t r);
