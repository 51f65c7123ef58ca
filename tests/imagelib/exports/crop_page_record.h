// The record a crop export takes for a page of tight rows, shared by the crop tests and
// benchmarks; each caller sets what its own call adds (pages of a job, merge, rotation).
#pragma once

#include <cstdint>

#include "veltro/nidata.h"

struct CropPage {
    uint8_t scanType;  // 0 flatbed, 1 feeder front, 2 duplex
    int bytes;         // a pixel's: 1 gray, 3 colour
    uint32_t width, height;
    uint16_t dpi;
    uint8_t backing;  // the record's BackgroundColor
};

// The first page of a job, cropped as `autoCrop` asks and deskewed into the page's mode.
inline NIDATA CropPageRecord(const CropPage& page, uint8_t autoCrop)
{
    NIDATA ni{};
    NIInImage& in = ni.InImage;
    in.ScanType = page.scanType;
    in.ScanMode = page.bytes == 3 ? kModeRGB : kModeGray;
    in.BitsPerPixel = uint8_t(8 * page.bytes);
    in.SamplePerPixel = uint8_t(page.bytes);
    in.Pixel = page.width;
    in.Line = page.height;
    in.BytesPerLine = page.width * uint32_t(page.bytes);
    in.XRes = in.YRes = page.dpi;
    in.CurPages = 1;
    in.BackgroundColor = page.backing;
    ni.OutImage.OutMode = in.ScanMode;
    ni.OutImage.AutoCrop = autoCrop;
    ni.OutImage.Rotate = 1;
    return ni;
}
