// A page whose rows are padded, seen with tight rows: engines that take a page as
// width x bytes per pixel back to back get the same picture whatever the caller's stride.
#pragma once

#include <cstdint>

#include "veltro/nidata.h"

class TightPage {
public:
    // The source itself when its rows are already tight, else a tight copy of Pixel x Line.
    TightPage(const void* src, const NIInImage& in);
    ~TightPage();
    TightPage(const TightPage&) = delete;
    TightPage& operator=(const TightPage&) = delete;

    // nullptr when the copy could not be made.
    const uint8_t* pixels() const { return pixels_; }

private:
    const uint8_t* pixels_ = nullptr;
    uint8_t* copy_ = nullptr;
};
