// Labelling of the 8-connected regions of a byte image, run by run, with a union-find
// over component records. Foreground pixels share a bit with the mask; background
// pixels share none.
#pragma once

#include <cstdint>

struct ikComponent {
    int32_t label;  // the component's label in the map (while labelling, its parent's)
    int32_t left, top, width, height;
    int32_t pixelCount;
};

// Starts all zero; may serve any number of images and is released by ikFreeLabelContext.
struct ikLabelContext {
    ikComponent* foreground;
    int32_t foregroundCount, foregroundCapacity;
    ikComponent* background;
    int32_t backgroundCount, backgroundCapacity;
    int32_t* labelMap;  // one label per pixel, row stride the current image's width
    int32_t mapWidth, mapHeight;
};

constexpr int kIkLabelForeground = 1;
constexpr int kIkLabelBackground = 0x50000000;  // either of these bits asks for it
// Foreground record i is labelled i + 1, background record i i + kIkFirstBackgroundLabel;
// 0 in the map marks a pixel without a label.
constexpr int32_t kIkFirstBackgroundLabel = 0x50000000;

// After the call only the components remain, in the order their first run was met, with
// their labels of that moment (so not consecutive). The used part of the map is cleared
// first. 0, -4001 out of memory, -4003 for an empty image or a missing argument.
int ikLabelComponents(const uint8_t* image, int width, int height, int flags, uint8_t mask,
                      ikLabelContext* context);
// Releases the records and the map and zeroes the context; 0.
long ikFreeLabelContext(ikLabelContext* context);
