// Rendered feeder pages as the whole-page crop exports take them (a black backing named
// as the scanner names it, the others measured), the numbers of a truth line, and the
// corners of the rectangle DeskewCropOnlyDetectAngle reports.
#pragma once

#include <array>
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "tests/pages/synth/generated_page.h"
#include "veltro/nidata.h"
#include "veltro/page_output_exports.h"

inline std::vector<double> TruthNumbers(const pelvox::synth::GeneratedPage& page, const std::string& key)
{
    std::vector<double> v;
    for (const auto& [k, values] : page.truth)
        if (k == key) {
            std::istringstream in(values);
            for (double d; in >> d;) v.push_back(d);
        }
    return v;
}

// Cropped and deskewed, no carrier sheet looked for.
inline NIDATA FeederRecord(const pelvox::synth::GeneratedPage& page)
{
    NIDATA ni{};
    NIInImage& in = ni.InImage;
    in.ScanType = 1;
    in.ScanMode = page.colour ? kModeRGB : kModeGray;
    in.BitsPerPixel = page.colour ? 24 : 8;
    in.SamplePerPixel = page.colour ? 3 : 1;
    in.Pixel = uint32_t(page.width);
    in.Line = uint32_t(page.height);
    in.BytesPerLine = uint32_t(page.width * (page.colour ? 3 : 1));
    in.XRes = in.YRes = uint16_t(page.dpi);
    in.CurPages = 1;
    in.BackgroundColor = page.pixels[0] < 24 ? page.pixels[0] : 255;
    ni.OutImage.OutMode = in.ScanMode;
    ni.OutImage.AutoCrop = 0x11;
    ni.OutImage.Rotate = 1;
    return ni;
}

// Top left, top right, bottom right, bottom left (x, y) of the reported rectangle: its
// origin is the top left, its angle turns the other way from the page's.
inline std::array<double, 8> ItemCorners(const CropAngleItem& item)
{
    const double a = -double(item.Angle) / 128 * 0.017453292519943295, c = std::cos(a), s = std::sin(a);
    const double ox = double(item.OriginX), oy = double(item.OriginY), w = double(item.Width), h = double(item.Height);
    return {ox, oy, ox + w * c, oy + w * s, ox + w * c - h * s, oy + w * s + h * c, ox - h * s, oy + h * c};
}
