/*
 * Draws debug pictures of gray images with a mask, strokes or match boxes on top, and does so only
 * while the debug level includes images. The mask and stroke pictures are built, written and
 * released within one call. Match boxes instead gather on a shared canvas over several calls,
 * until a mode 1 call writes it.
 */
#include "imagelib/orientation/cjk_stroke_views.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "imagelib/helpers/matrix_alloc.h"
#include "imagelib/services/logger.h"

namespace {

struct Rgb {
    uint8_t r, g, b;
};

// An RGB picture of stride x height pixels, rows 3 x stride bytes apart.
struct Canvas {
    // Not freed by the struct itself: every canvas made has to go through ReleaseCanvas, and a
    // copy shares the same pixels.
    uint8_t* pixels = nullptr;
    int32_t stride = 0, height = 0;

    bool Holds(int32_t row, int32_t col) const { return row >= 0 && row < height && col >= 0 && col < stride; }
    void Set(int32_t row, int32_t col, Rgb c) const
    {
        // Points outside the picture are dropped, so callers may pass unclipped coordinates.
        // Columns are checked against the stride, which lets the row padding be painted too.
        if (!Holds(row, col)) return;
        uint8_t* p = pixels + (int64_t(row) * stride + col) * 3;
        p[0] = c.r, p[1] = c.g, p[2] = c.b;
    }
    void Dump(const char* name) const { MDBG_IMG(0, pixels, stride, height, 3 * stride, 4, 200, 200, name); }
};

bool ViewsOn() { return (GetDebugLevel() & kDebugImages) != 0; }

// A zero-filled canvas for the gray image; false when the sizes make no picture.
bool MakeCanvas(int32_t width, int32_t height, int32_t stride, Canvas* c)
{
    if (width <= 0 || height <= 0 || stride < width) return false;
    // Computed in 64 bits so that the limit check sees the true size: 30000 x 30000 pixels need
    // 2.7 billion bytes and are refused.
    const uint64_t bytes = uint64_t(stride) * uint64_t(height) * 3;
    if (bytes > 0x7FFFFFFF || !AllocByteVector(uint32_t(bytes), &c->pixels)) return false;
    c->stride = stride;
    c->height = height;
    return true;
}

void ReleaseCanvas(Canvas* c)
{
    FreeByteVector(&c->pixels);
    *c = Canvas{};
}

// The gray image's width columns of each row in all three channels.
void PaintGray(const Canvas& c, const uint8_t* gray, int32_t width)
{
    for (int32_t r = 0; r < c.height; ++r)
        for (int32_t x = 0; x < width; ++x) {
            // Canvas and gray image share one stride, so the same offset finds the pixel in both.
            const uint8_t v = gray[int64_t(r) * c.stride + x];
            c.Set(r, x, {v, v, v});
        }
}

Rgb StrokeColour(uint8_t ori)
{
    switch (ori) {
    case kAOHorizontal: return {255, 0, 0};
    case kAOVertical: return {0, 255, 0};
    case kAORising: return {0, 0, 255};
    case kAOFalling: return {255, 255, 0};
    case 255: return {128, 128, 128};
    default: return {255, 0, 255};
    }
}

// These numbers are not orientation codes: 4 is yellow here, but blue as a stroke.
Rgb BoxColour(int32_t colour)
{
    switch (colour) {
    case 1: return {255, 0, 0};
    case 2: return {0, 255, 0};
    case 4: return {255, 255, 0};
    default: return {0, 0, 255};
    }
}

// Boxes collect here from one mode-1 dump to the next; callers serialise their calls.
Canvas g_matchCanvas;

}  // namespace

void DrawStrokeSection(const uint8_t* gray, const uint8_t* mask, int32_t width, int32_t height, int32_t stride)
{
    Canvas c;
    if (!ViewsOn() || !gray || !mask || !MakeCanvas(width, height, stride, &c)) return;
    PaintGray(c, gray, width);
    for (int32_t r = 0; r < height; ++r)
        for (int32_t x = 0; x < width; ++x)
            if (mask[int64_t(r) * stride + x]) c.Set(r, x, {255, 0, 0});
    // Passes the width, with 3 x stride as the row distance, to leave out the padding that Dump
    // would include.
    MDBG_IMG(0, c.pixels, width, height, 3 * stride, 4, 200, 200, "strokeSection.tif");
    ReleaseCanvas(&c);
}

void DumpStrokeSketch(const uint8_t* gray, const AOStroke* strokes, int32_t count, int32_t width, int32_t height,
                      int32_t stride, int32_t number, int32_t mode)
{
    Canvas c;
    if (mode == 1 || !ViewsOn() || !gray || !MakeCanvas(width, height, stride, &c)) return;
    // PaintGray covers only the width, so the white fill is what shows in the padding columns.
    std::memset(c.pixels, 255, size_t(stride) * size_t(height) * 3);
    PaintGray(c, gray, width);
    for (int32_t i = 0; i < count; ++i) {
        const Rgb colour = StrokeColour(strokes[i].ori);
        // list_x is the row and list_y the column. Where strokes cross, the later one in the array
        // shows.
        for (int32_t k = 0; k < AOPointCount(strokes[i]); ++k) c.Set(strokes[i].list_x[k], strokes[i].list_y[k], colour);
    }
    char name[48];
    // The longest name, with an 11-character number, takes 29 bytes including the terminator.
    std::snprintf(name, sizeof(name), mode == 2 ? "SketchS/%dstoke.tif" : "Sketch/%dstoke.tif", number);
    c.Dump(name);
    ReleaseCanvas(&c);
}

void DumpMatchBox(const uint8_t* gray, int32_t top, int32_t left, int32_t bottom, int32_t right, int32_t width,
                  int32_t height, int32_t stride, int32_t mode, int32_t colour)
{
    if (!ViewsOn()) {
        // Turning the debug images off between calls discards the boxes gathered so far.
        ReleaseCanvas(&g_matchCanvas);
        return;
    }
    if (!g_matchCanvas.pixels) {
        // The first call fixes the background and size; until the canvas is released, later calls'
        // image and dimensions are ignored.
        if (!gray || !MakeCanvas(width, height, stride, &g_matchCanvas)) return;
        PaintGray(g_matchCanvas, gray, width);
    }
    if (mode == 0) {
        const Rgb c = BoxColour(colour);
        // Clipping both loops to the canvas keeps a box with far-off coordinates from costing
        // time.
        for (int32_t x = std::max(left, 0); x <= right && x < g_matchCanvas.stride; ++x) {
            g_matchCanvas.Set(top, x, c);
            g_matchCanvas.Set(bottom, x, c);
        }
        // The corners are already drawn, so a box over rows 5..9 needs only rows 6..8 here.
        for (int32_t r = std::max(top + 1, 0); r < bottom && r < g_matchCanvas.height; ++r) {
            g_matchCanvas.Set(r, left, c);
            g_matchCanvas.Set(r, right, c);
        }
    } else if (mode == 1) {
        // Releasing after the dump makes the next call start again from a fresh gray image. A mode
        // 1 call without earlier boxes writes the plain image.
        g_matchCanvas.Dump("match.tif");
        ReleaseCanvas(&g_matchCanvas);
    }
}
