// The caller's region (Pixel x Line from x, y) seen as a page of its own with tight
// rows: engines that take a page as width x bytes per pixel back to back get the same
// picture whatever the caller's stride, BytesPerLine 0 included, and whatever the
// region's place in the buffer. Only the region's own bytes of each row are read.
#pragma once

#include <cstdint>
#include <optional>

#include "veltro/nidata.h"

class TightPage {
public:
    // The source itself (advanced to the region) when its rows are already tight and the
    // region starts a row, else a tight copy of the region. While the object lives the
    // record describes that page: x and y 0 and BytesPerLine the tight row, so an engine
    // that reads the record steps the same rows; the caller's values come back after.
    TightPage(const void* src, NIInImage& in);
    ~TightPage();
    TightPage(const TightPage&) = delete;
    TightPage& operator=(const TightPage&) = delete;

    // nullptr when the copy could not be made.
    const uint8_t* pixels() const { return pixels_; }

private:
    NIInImage& in_;
    const uint16_t x_, y_;
    const uint32_t bytesPerLine_;
    const uint8_t* pixels_ = nullptr;
    uint8_t* copy_ = nullptr;
};

// For engines that step by the record's stride but copy whole rows from the region's
// first pixel, which would run x pixels past the caller's last row: a region that starts
// inside the row goes to them as a TightPage, any other source as it is.
class RowStartPage {
public:
    RowStartPage(const void* src, NIInImage& in);
    // What the engine gets as its source (the record then describes it); nullptr when
    // the copy could not be made.
    const void* source() const { return tight_ ? static_cast<const void*>(tight_->pixels()) : src_; }

private:
    const void* src_;
    std::optional<TightPage> tight_;
};

// Row r of the region (x, y) of a raster with the record's stride, written tight to dst:
// MinBytesPerLine(Pixel) bytes, bit-aligned for a 1-bit region that starts inside a byte.
void CopyRegionRow(const uint8_t* src, const NIInImage& in, uint64_t r, uint8_t* dst);
// The reverse: a tight row written into row r of the region of dst. The pixels of a 1-bit
// row outside the region, in the bytes it shares with them, keep their bits.
void PlaceRegionRow(const uint8_t* src, const NIInImage& in, uint64_t r, uint8_t* dst);
