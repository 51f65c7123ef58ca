// Shadow removal of book scans: a gain per pixel (1/1024, 1024 = unchanged) that lifts
// each area's paper to its own paper level, carried over text from the paper around it.
#pragma once

#include <cstdint>

#include "imagelib/utilkit/kit_geometry.h"

// Estimates the gain map of a work image; the region mask gains bits 0x40 and 0x80.
// *gain is allocated when empty. 0 or -4001.
int32_t bscShadowGainMap(const uint8_t* image, int32_t width, int32_t height, uint8_t* regionMask,
                         const BSCLine* line, int32_t** gain);

// Sets (set != 0) or clears bit on the one-pixel frame and along the line.
void bscDrawLineMask(uint8_t* mask, int32_t width, int32_t height, const BSCLine* line, uint8_t bit,
                     int32_t set);

// Multiplies the gains in; colour pixels that would overflow are scaled down as a whole
// so their hue stays. Other modes are left alone. Always 0.
int32_t bscApplyGain(uint8_t* image, int32_t width, int32_t height, int32_t mode, const int32_t* gain);

// The work-size map brought to the input's size one row at a time (bilinear, weights in
// 1/128, sums in 64 bits so gains up to 255 x 1024 stay exact).
class BSCGainEnlarger {
public:
    BSCGainEnlarger(const int32_t* gain, int32_t workWidth, int32_t workHeight, int32_t width, int32_t height);
    ~BSCGainEnlarger();
    BSCGainEnlarger(const BSCGainEnlarger&) = delete;
    BSCGainEnlarger& operator=(const BSCGainEnlarger&) = delete;
    bool Ready() const { return ready_; }  // false when memory ran out
    void Row(int32_t y, int32_t* out) const;

private:
    const int32_t* Spread(int64_t y) const;
    const int32_t* gain_;
    int32_t w_, h_, width_, height_;
    int32_t *x0_, *x1_, *fx_;
    int32_t* spread_[2];          // two work rows spread across the width
    mutable int64_t spreadRow_[2];
    bool ready_;
};

// The gains brought to the input's size (when the work image was smaller), smoothed
// along the binding line (17 taps, the 8 pixels at each end kept) and multiplied into
// out, read from in (the same buffer for an in-place run). 0 or -4001.
int32_t bscApplyShadowGain(const int32_t* gain, int32_t workWidth, int32_t workHeight, bool steep,
                           const uint8_t* in, uint8_t* out, int32_t width, int32_t height, int32_t mode);
