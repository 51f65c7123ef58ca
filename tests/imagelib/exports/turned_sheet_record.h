// A turned sheet on a dark backing as the crop exports receive it, and the record that
// describes it: feeder front, page 1, cropped and deskewed by the plain engine.
#pragma once

#include <cstdint>
#include <vector>

#include "veltro/nidata.h"
#include "tests/imagelib/cropdeskew/turned_sheet.h"

// The sheet's gray page with every pixel spread to `bytes` equal bytes (1, 3 or 4).
inline std::vector<uint8_t> SpreadPixels(const TurnedSheet& sheet, int bytes)
{
    std::vector<uint8_t> out(sheet.px.size() * size_t(bytes));
    for (size_t i = 0; i < sheet.px.size(); ++i)
        for (int b = 0; b < bytes; ++b) out[i * size_t(bytes) + size_t(b)] = sheet.px[i];
    return out;
}

inline NIDATA SheetRecord(uint8_t scanMode, int bytes)
{
    NIDATA ni{};
    NIInImage& in = ni.InImage;
    in.ScanType = 1;
    in.ScanMode = scanMode;
    in.BitsPerPixel = uint8_t(8 * bytes);
    in.SamplePerPixel = uint8_t(bytes);
    in.Pixel = TurnedSheet::kWidth;
    in.Line = TurnedSheet::kHeight;
    in.BytesPerLine = uint32_t(TurnedSheet::kWidth * bytes);
    in.XRes = in.YRes = kDpi;
    in.CurPages = 1;
    in.BackgroundColor = 255;
    ni.OutImage.AutoCrop = 0x11;  // crop, plain engine
    ni.OutImage.Rotate = 1;
    ni.OutImage.OutMode = scanMode;
    return ni;
}
