/*
 * Resets stroke and word records and offers two small helpers, a bounded list append and a
 * bounding box over points.
 */
#include "imagelib/orientation/cjk_stroke_records.h"

#include <algorithm>

#include "imagelib/services/logger.h"

// The box starts inverted, minima at v and maxima at 0, so it can grow from the first point; v is
// cut to a byte. Point lists, index and weight are left alone.
void InitialStroke(AOStroke* stroke, int v)
{
    MDBG(10, "", "", "[%s:%d] %s in \n", AO_STROKE_HERE);
    stroke->min_x = uint8_t(v);
    stroke->min_y = uint8_t(v);
    stroke->max_x = stroke->max_y = 0;
    stroke->ori = 0;
    stroke->num = 0;
    stroke->bend = stroke->bend_offset = stroke->slant = 0.0;
    stroke->bend_x = stroke->bend_y = 0;
    stroke->curve_class = 0;
    MDBG(10, "", "", "[%s:%d] %s out\n", AO_STROKE_HERE);
}

void InitialAOWord(AOWord* word)
{
    MDBG(10, "", "", "[%s:%d] %s in \n", AO_STROKE_HERE);
    // Clearing the counts is enough to empty the four lists; their old entries stay behind.
    word->rise_num1 = word->fall_num1 = word->rise_num2 = word->fall_num2 = 0;
    word->best_horz = word->best_vert = word->best_rise = word->best_fall = word->best_any = 0;
    MDBG(10, "", "", "[%s:%d] %s out\n", AO_STROKE_HERE);
}

void AOWordAppend(int32_t* list, int32_t* count, int32_t index)
{
    // A full list drops the index silently and keeps its count.
    if (*count < 0 || *count >= kAOWordListCapacity) return;
    list[(*count)++] = index;
}

AOPointBox AOBoxOfPoints(const AOStroke& s, int32_t count)
{
    // With no points the box stays inverted, maxima 0 and minima 255.
    AOPointBox b{0, 0, 255, 255};
    for (int32_t k = 0; k < count && k < kAOStrokePoints; ++k) {
        b.max_x = std::max(b.max_x, s.list_x[k]), b.min_x = std::min(b.min_x, s.list_x[k]);
        b.max_y = std::max(b.max_y, s.list_y[k]), b.min_y = std::min(b.min_y, s.list_y[k]);
    }
    return b;
}
