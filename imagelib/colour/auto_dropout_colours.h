// The colour decisions of the automatic dropout: how the page background relates to
// the detected colours, which colours are shades of the background, how they are
// classed, and which colours each hue drops.
#pragma once

#include <cstdint>

#include "imagelib/colour/bgp_module.h"
#include "imagelib/colour/drop_colour.h"

// Colour classes written into lFeatureType.
enum DropClass : int64_t { kNoDrop = 0, kGrayed = 2, kRed = 3, kGreen = 4, kBlue = 5, kOther = 6 };

struct DropBackground {
    int R, G, B, C1, C2;
    double slope;
    bool gray, dark;
    int hue;  // 0 none, 1 red, 2 green, 3 blue, 4 after the dark-background filter
};

DropBackground DescribeBackground(int r, int g, int b);

// One colour as the filters see it: RGB, lightness and the C1 and C2 bounds.
struct FilterColour {
    int R, G, B, L, C1, C2;
    int c1Low, c1High, c2Low, c2High;
};

// True when the dark- or light-background filter turns the colour gray.
bool GrayedByFilter(const FilterColour& c, const DropBackground& bg);

// Grays (class 2, C1 = C2 = 128, ratio 100) the detected colours that are shades of the
// background; afterwards a dark background has hue 4.
void FilterDetected(BGPColor* colours, int count, DropBackground& bg);

struct Classification {
    int leading = 0;        // 0 none, else 3..6
    int64_t leadingArea = 0;
    int64_t area[3] = {};   // red, green, blue
    int brightIndex = 254;
};
Classification Classify(BGPColor* colours, int count, const DropBackground& bg);

struct DropChoice {
    DropColorEntry list[6] = {};
    int count = 0;
    RgbColour keep{0, 0, 0};
    bool detected = false;  // from the page rather than the presets
};

// hueClass 3, 4 or 5: the detected colours of that hue, else the hue's presets.
DropChoice SelectForHue(const BGPColor* colours, int count, int hueClass);
DropChoice Presets(int hueClass);
RgbColour KeepFor(int hueClass);
