// Noise padding of the output: the document's own colour, found by the colour detection
// over the output's document pixels, and padded pixels drawn uniformly within 6 levels
// of it from the engine's pseudo-random sequence.
#pragma once

#include <cstdint>

#include "imagelib/cropdeskew/cdc_random.h"
#include "imagelib/cropdeskew/output_frame.h"

// The colour detection over the output built so far and its mask. On success (1) the
// side's measured colour is set and written to rgb; otherwise a warning and false.
bool cdcDetectDocumentColour(const CdcOutputFrame& f, uint8_t rgb[3]);

// The noise of one padded pixel: gray takes one draw, colour three (red, green, blue);
// the fourth byte stays as it is.
class CdcNoiseWriter {
public:
    CdcNoiseWriter(const CdcOutputFrame& f, const uint8_t rgb[3]);
    void write(uint8_t* px) const
    {
        if (gray_) {
            px[0] = uint8_t(table_[(value_[0] - 6) + cdcRand() % 13]);
            return;
        }
        for (int k = 0; k < 3; ++k) px[pos_[k]] = uint8_t(table_[(value_[k] - 6) + cdcRand() % 13]);
    }

private:
    const int32_t* table_;
    bool gray_;
    int32_t value_[3];
    int32_t pos_[3];
};
