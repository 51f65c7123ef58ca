// The scan model: what paper, lamp, sensor, optics and the device's JPEG do to a page.
// Every parameter of the model is here, with the range a page draws it from.
#pragma once

#include <cstdint>
#include <vector>

#include "tests/pages/synth/planes.h"
#include "tests/pages/synth/page_random.h"

namespace pelvox::synth {

struct ScanModel {
    double paperTexture = 4;      // fibre noise on the sheet, in levels (1-8)
    double illumination = 0.06;   // lamp fall-off from the middle to the ends of the line (0-0.15)
    double noise = 2.5;           // sensor noise, standard deviation in levels (1-5)
    int streaks = 0;              // vertical streaks from dust on the glass (0-3)
    double streakDepth = 20;      // how far a streak darkens, in levels (8-40)
    double blur = 0.7;            // optical blur, Gaussian sigma in pixels at 300 dpi (0.4-1.2)
    int jpegQuality = 85;         // the device's JPEG (75-95); 0 = raw
};

// A model drawn from the ranges above.
ScanModel DrawScanModel(PageRandom& random);
// The mildest model: the tests that check geometry want a clean page.
ScanModel CleanScanModel();

// Encodes interleaved 1- or 3-component rows as JPEG at the quality and decodes them
// again, with the exact integer transform so that the same bytes come out everywhere.
std::vector<uint8_t> JpegRoundTrip(const std::vector<uint8_t>& raw, int w, int h, int comps, int quality);

// Fibre texture of the paper itself, applied to the sheet before it is placed.
void ApplyPaperTexture(ColourImage& sheet, const ScanModel& m, PageRandom& random);
// Lamp, optics and sensor, applied to the whole window after placement.
void ApplySensor(ColourImage& image, const ScanModel& m, int dpi, PageRandom& random);

// Samples as the device delivers them: 8-bit gray (luma) or RGB, through its JPEG when
// the model has one.
std::vector<uint8_t> Deliver(const ColourImage& image, bool colour, const ScanModel& m);

}  // namespace pelvox::synth
