// A strip call of the engine's entry with every argument named, defaults for a gray
// page at 200 dpi cropped and deskewed on its first strip.
#pragma once

#include <cstdint>

#include "imagelib/cropdeskew/strip_entry.h"

// Holds the inputs of one cdcCropDeskewCont call as fields to overwrite, passes them by position
// in run(), and takes the results back into the same object, where they are read after the call.
struct StripCall {
    const uint8_t* src = nullptr;
    int32_t rear = 0, internal = 0, adaptive = 0, firstDoc = 1;
    int32_t crop = 1, cropReferFront = 0, cropWithin = 0, deskew = 1, deskewReferFront = 0;
    int32_t keepShadow = 0, switchBg = 0, paddedColour = 0, fillBadPixels = 0, erode = 0;
    int32_t docType = 0, pageMode = 0, enableBg = 0, bgColour = 0, useLum = 1, useChr = 0;
    // Size and line step start at 0 and src at null, so a real strip needs all four set before
    // run().
    int64_t bits = 8, seq = 0, width = 0, height = 0, bytesPerLine = 0, xDpi = 200, yDpi = 200;
    int64_t unit = 1000;
    int64_t extra[4] = {0, 0, 0, 0};   // top, bottom, left, right
    int64_t shadow[4] = {0, 0, 0, 0};
    int64_t fill[4] = {0, 0, 0, 0};
    int64_t sideRange = 0, orientation = 0;
    // Passed by address: a value the call doesn't write keeps its preset, or on a second run() the
    // earlier result.
    int64_t badPixels = -1, lines = -1, outWidth = -1, outHeight = -1, status = 1;
    float angle = 0;
    // Each passes null in place of that output's address, so lines or status then keeps its value.
    bool noLinesPlace = false, noStatus = false;

    int64_t run()
    {
        // Arguments go by position and many neighbours share a type, so a swapped pair would still
        // compile.
        return cdcCropDeskewCont(0x1234, 0x5678, src, rear, internal, adaptive, firstDoc, crop, cropReferFront,
                                 cropWithin, deskew, deskewReferFront, keepShadow, switchBg, paddedColour,
                                 fillBadPixels, erode, docType, pageMode, enableBg, bgColour, useLum, useChr, bits,
                                 seq, width, height, bytesPerLine, xDpi, yDpi, 0, unit, extra[0], extra[1], extra[2],
                                 extra[3], shadow[0], shadow[1], shadow[2], shadow[3], fill[0], fill[1], fill[2],
                                 fill[3], sideRange, orientation, 0, 0, 0, &badPixels, &angle,
                                 noLinesPlace ? nullptr : &lines, &outWidth, &outHeight,
                                 noStatus ? nullptr : &status);
    }
};
