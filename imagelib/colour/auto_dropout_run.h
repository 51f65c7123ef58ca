// One call of the automatic dropout: the page, the output buffer it owns or was given,
// and the steps that turn gray passes into the requested output.
#pragma once

#include <cstdint>

#include "imagelib/colour/auto_dropout.h"
#include "imagelib/colour/auto_dropout_colours.h"

// A zero-filled block of the library allocator, released with the run.
class DropBlock {
public:
    DropBlock() = default;
    ~DropBlock();
    DropBlock(const DropBlock&) = delete;
    DropBlock& operator=(const DropBlock&) = delete;
    // Cleared unless the caller writes every byte before reading one (`cleared` false).
    uint8_t* Take(uint64_t size, bool cleared = true);
    uint8_t* get() const { return p_; }

private:
    uint8_t* p_ = nullptr;
};

struct DropRun {
    const uint8_t* src;
    int32_t width, height, resolution, mode;
    bool quality;
    uint8_t** pDes;
    bool ownsOutput;
    NIDATA* pNi;
    int64_t* pStatus;
    int32_t sensitivity;
    DropBackground bg{};
    const uint8_t* regionMap = nullptr;
    int brightIndex = 254;

    uint64_t Pixels() const { return uint64_t(width) * uint64_t(height); }
    // Releases an output this call allocated and passes the failure on.
    int64_t Fail(int64_t rc);
    // DoDropColor with `list` into dst; gray is forced for intermediate passes.
    int64_t Pass(const DropChoice& choice, uint8_t* dst, bool intermediate) const;
    // A gray page into the requested output: copied for gray, binarised for 1-bit.
    int64_t Deliver(const uint8_t* gray);
    // Drops with one list, or with the list and then the hue's presets combined.
    int64_t Drop(const DropChoice& choice, bool twoPass, const DropChoice& second);
    // Nothing to drop: the page's gray stretched so the background turns white.
    int64_t BackgroundLevel();
    // The caller's colours (mode 4).
    int64_t Listed(const uint8_t* colours);
};

// Pixel bytes and the byte where R sits for InImage.ScanMode 4, 8 and 16 (0 bytes else).
struct DropLayout {
    int bytes, lead;
};
DropLayout LayoutOfScanMode(uint8_t scanMode);

// One channel (filter 1..3) or the luminance (3 R + 6 G + B) / 10 (filter 0) of every pixel.
void PageToGray(const uint8_t* src, uint64_t pixels, DropLayout layout, int filter, uint8_t* dst);

// The analysis copy's reduction: the shorter side brought to about 300 pixels.
int32_t DropAnalysisFactor(int32_t width, int32_t height);
// The detection and dropout sensitivity of a DropThreshold 0..20.
int32_t DropSensitivity(int32_t dropThreshold);
