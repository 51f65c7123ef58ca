// Rendered feeder pages as the whole-page crop exports take them (a black backing named
// as the scanner names it, the others measured), the numbers of a truth line, the
// corners of the rectangle DeskewCropOnlyDetectAngle reports, and how much of each edge
// line of a cropped page is paper.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "imagelib/services/allocator.h"
#include "tests/pages/synth/generated_page.h"
#include "veltro/deskew_crop_exports.h"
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

// The size DeskewCropCont announces and GetDeskewCropContImage hands out for the page
// as one strip with no lines below it, or -1 x -1 when either call fails or they differ.
inline void ContinuousCropSize(const pelvox::synth::GeneratedPage& page, int* w, int* h)
{
    NIDATA ni = FeederRecord(page);
    int64_t status = 0, lines = 0;
    *w = *h = -1;
    if (DeskewCropCont(page.pixels.data(), nullptr, &ni, nullptr, &status, &lines) != 0) return;
    const uint32_t announcedWidth = ni.OutImage.ImageWidth, announcedHeight = ni.OutImage.ImageHeight;
    void* out = nullptr;
    const int64_t msg = GetDeskewCropContImage(page.pixels.data(), &out, &ni, nullptr, &status, 0);
    FreeMemory(out);
    if (msg != 0 || !out || ni.OutImage.ImageWidth != announcedWidth || ni.OutImage.ImageHeight != announcedHeight)
        return;
    *w = int(announcedWidth), *h = int(announcedHeight);
}

// Top left, top right, bottom right, bottom left (x, y) of the reported rectangle: its
// origin is the top left, its angle turns the other way from the page's.
inline std::array<double, 8> ItemCorners(const CropAngleItem& item)
{
    const double a = -double(item.Angle) / 128 * 0.017453292519943295, c = std::cos(a), s = std::sin(a);
    const double ox = double(item.OriginX), oy = double(item.OriginY), w = double(item.Width), h = double(item.Height);
    return {ox, oy, ox + w * c, oy + w * s, ox + w * c - h * s, oy + w * s + h * c, ox - h * s, oy + h * c};
}

// What lies just outside the sheet on a page's backing (its `backing` truth; on the white
// one, the darkest of the shadow the sheet casts).
inline double BackingLevel(int backing)
{
    static const double levels[] = {22, 128, 107, 115};
    return levels[backing & 3];
}

// How much of the outermost line along each edge of a cropped page (left, top, right,
// bottom; its middle 60 %, past rounded and folded corners) is paper rather than backing:
// its luminance between the backing's level (0) and that of the line 3 px inside (1).
// Tight rows of 1 or 3 bytes a pixel.
inline std::array<double, 4> EdgeCover(const uint8_t* image, int w, int h, int channels, double backing)
{
    std::array<double, 4> cover{1, 1, 1, 1};
    if (!image || w < 16 || h < 16) return cover;
    auto luma = [&](int x, int y) {
        const uint8_t* p = image + (int64_t(y) * w + x) * channels;
        return channels == 1 ? double(p[0]) : (77.0 * p[0] + 150.0 * p[1] + 29.0 * p[2]) / 256;
    };
    for (int e = 0; e < 4; ++e) {
        const bool column = e == 0 || e == 2;
        const int length = column ? h : w, at = e < 2 ? 0 : (column ? w : h) - 1, in = e < 2 ? 3 : -3;
        double outer = 0, inner = 0;
        for (int i = length / 5; i < length - length / 5; ++i) {
            outer += column ? luma(at, i) : luma(i, at);
            inner += column ? luma(at + in, i) : luma(i, at + in);
        }
        cover[size_t(e)] = inner > outer ? (outer - backing) / std::max(1.0, inner - backing) : 1.0;
    }
    return cover;
}
