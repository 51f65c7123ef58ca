/*
 * Runs one region through tracing, turning and deciding, and adds the outcome to the votes.
 * AOStrokeProcWith traces into view 0, derives each further view from the one before, judges all
 * four and then clears the used records for the next region. StrokeProc wraps it with work memory
 * taken and released on each call, so AOStrokeProcWith suits a run of regions better.
 */
#include "imagelib/orientation/cjk_stroke_proc.h"

#include <algorithm>
#include <cstring>

#include "imagelib/services/allocator.h"
#include "imagelib/services/logger.h"
#include "imagelib/orientation/cjk_stroke_decide.h"
#include "imagelib/orientation/cjk_stroke_trace.h"
#include "imagelib/orientation/cjk_stroke_turn.h"

namespace {

constexpr int kScratchBytes = 257 * 257;  // the end-check window never outgrows a traceable region

}  // namespace

int AOStrokeVoteSlot(int view, int angle)
{
    static constexpr int kBase[4] = {360, 270, 180, 90};
    // View 0 with angle 0 gives 360, wrapped to 0 and slot 0; view 3 with angle 180 gives -90,
    // wrapped to 270 and slot 3.
    int value = kBase[view] - angle;
    while (value < 0) value += 360;
    while (value > 359) value -= 360;
    return value / 90;
}

// The pointers are nulled first, so the release after a partial failure meets no garbage values.
// Work that still holds memory must be freed beforehand, or its pointers are lost.
int AOAllocStrokeWork(AOStrokeWork* work)
{
    *work = {};
    for (AOStroke*& v : work->views) {
        v = static_cast<AOStroke*>(AllocateMemory(nullptr, sizeof(AOStroke) * kAOStrokeCapacity, kAllocZeroFill));
        if (!v) {
            AOFreeStrokeWork(work);
            return 0;
        }
    }
    work->scratch = static_cast<uint8_t*>(AllocateMemory(nullptr, kScratchBytes, kAllocZeroFill));
    if (!work->scratch) {
        AOFreeStrokeWork(work);
        return 0;
    }
    return 1;
}

void AOFreeStrokeWork(AOStrokeWork* work)
{
    for (AOStroke*& v : work->views) {
        FreeMemory(v);
        v = nullptr;
    }
    FreeMemory(work->scratch);
    work->scratch = nullptr;
}

int AOStrokeProcWith(AOStrokeWork* work, const uint8_t* image, uint8_t* planes, int pen, int cols, int rows,
                     int stride, AOWord* word, int32_t* votes, int region)
{
    MDBG(10, "", "", "[%s:%d] %s in \n", AO_STROKE_HERE);
    int count = kAOStrokeCapacity;
    int result = StrokeTrace(image, planes, work->views[0], &count, word, cols, rows, stride, pen, region,
                             work->scratch);
    // count goes in as the capacity and comes back as the number of strokes; it bounds the turning
    // and the clearing below, so it must stay within the arrays.
    count = std::clamp(count, 0, kAOStrokeCapacity);

    AOWord words[4] = {};
    words[0] = *word;
    const int turnSize[3] = {cols, rows, cols};
    for (int v = 1; v < 4; ++v)
        TurnStrokes(work->views[v - 1], work->views[v], &words[v - 1], &words[v], count, 0, turnSize[v - 1]);

    static constexpr int kViewResult[4] = {1, 4, 3, 2};
    for (int v = 0; v < 4; ++v) {
        // A quarter turn swaps width and height, so views 1 and 3 are judged with rows as their
        // width.
        const bool across = v % 2 == 1;
        int angle = 0;
        if (StrokeOriDecide(work->views[v], &words[v], count, across ? rows : cols, across ? cols : rows, v, &angle) > 0) {
            votes[AOStrokeVoteSlot(v, angle)] += 3;
            // A later upright view replaces an earlier result, though each adds its votes. With
            // none upright, the value from StrokeTrace is returned.
            result = kViewResult[v];
        }
    }
    for (AOStroke* view : work->views) std::memset(static_cast<void*>(view), 0, sizeof(AOStroke) * size_t(count));
    MDBG(10, "", "", "[%s:%d] %s out\n", AO_STROKE_HERE);
    return result;
}

int StrokeProc(const uint8_t* image, uint8_t* /*second*/, uint8_t* planes, int /*width*/, int /*height*/,
               int /*stride2*/, int pen, int cols, int rows, int stride, AOWord* word, int32_t* votes, int region)
{
    AOStrokeWork work;
    if (!AOAllocStrokeWork(&work)) return 0;
    const int result = AOStrokeProcWith(&work, image, planes, pen, cols, rows, stride, word, votes, region);
    AOFreeStrokeWork(&work);
    return result;
}
