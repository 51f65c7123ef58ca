// Feeds a page to cdcResizeFromTwoInputs strip by strip into whole planes. Each strip
// carries the page lines from the next sample row's source row on, so with a
// whole-number scale factor every strip samples the page's own grid.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

#include "imagelib/cropdeskew/sample_resize.h"

struct SamplePlanes {
    int32_t width = 0, height = 0;
    std::vector<uint8_t> org, lum, chr;
    bool operator==(const SamplePlanes& o) const
    {
        return width == o.width && height == o.height && org == o.org && lum == o.lum && chr == o.chr;
    }
};

struct PageView {
    const uint8_t* data;
    int32_t width, height, step, channels, channelSeq, xRes, yRes;
};

// Fills `planes` (sized for the whole page, reused between calls) strip by strip, each
// strip writing its sample rows where they belong. False when a call fails.
inline bool SampleInStrips(const PageView& page, int32_t stripLines, const int32_t* comp, bool chroma,
                           SamplePlanes& planes, int32_t cbStep = 0, int32_t crStep = 0)
{
    const float xs = float(page.xRes) / 100.0f, ys = float(page.yRes) / 100.0f;
    const int32_t rowStep = page.yRes / 100;
    if (cdcGetResizeInfo(page.width, page.height, 0, &planes.width, &planes.height, nullptr, xs, ys) != 1) return false;
    const size_t size = size_t(planes.width) * planes.height;
    planes.org.assign(size, 0);
    planes.lum.assign(size, 0);
    planes.chr.assign(size, 0);
    int32_t carriedStart = 0, done = 0;
    for (int32_t pos = 0; pos < page.height; pos += stripLines) {
        const int32_t lines = std::min(stripLines, page.height - pos);
        const int32_t carried = pos - carriedStart;
        int32_t sw = 0, sh = 0;
        if (cdcGetResizeInfo(page.width, carried + lines, carried, &sw, &sh, nullptr, xs, ys) != 1) continue;
        if (sw != planes.width || done + sh > planes.height) return false;
        const size_t at = size_t(done) * sw;
        const uint8_t* carriedLines = carried ? page.data + int64_t(carriedStart) * page.step : nullptr;
        if (cdcResizeFromTwoInputs(chroma, carriedLines, page.data + int64_t(pos) * page.step, nullptr,
                                   planes.org.data() + at, planes.lum.data() + at, xs, ys, planes.chr.data() + at,
                                   comp, 0, nullptr, nullptr, nullptr, nullptr, cbStep, crStep, 8, page.channels,
                                   page.channelSeq, page.width, carried, lines, page.step, sw, sh, sw, 100) != 1)
            return false;
        done += sh;
        carriedStart += sh * rowStep;
    }
    return done == planes.height;
}

// The planes as a value; height 0 when a call fails.
inline SamplePlanes SampleInStrips(const PageView& page, int32_t stripLines, const int32_t* comp, bool chroma,
                                   int32_t cbStep = 0, int32_t crStep = 0)
{
    SamplePlanes planes;
    if (!SampleInStrips(page, stripLines, comp, chroma, planes, cbStep, crStep)) return {};
    return planes;
}
