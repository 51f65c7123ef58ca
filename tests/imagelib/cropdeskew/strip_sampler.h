// Feeds a page to cdcResizeFromTwoInputs strip by strip and joins the sample rows into
// whole planes. Each strip carries the page lines from the next sample row's source row
// on, so with a whole-number scale factor every strip samples the page's own grid.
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

// Returns planes of height 0 when a call fails.
inline SamplePlanes SampleInStrips(const PageView& page, int32_t stripLines, const int32_t* comp, bool chroma,
                                   int32_t cbStep = 0, int32_t crStep = 0)
{
    const float xs = float(page.xRes) / 100.0f, ys = float(page.yRes) / 100.0f;
    const int32_t rowStep = page.yRes / 100;
    SamplePlanes planes;
    int32_t carriedStart = 0;
    std::vector<uint8_t> org, lum, chr;
    for (int32_t pos = 0; pos < page.height; pos += stripLines) {
        const int32_t lines = std::min(stripLines, page.height - pos);
        const int32_t carried = pos - carriedStart;
        int32_t sw = 0, sh = 0;
        if (cdcGetResizeInfo(page.width, carried + lines, carried, &sw, &sh, nullptr, xs, ys) != 1) continue;
        org.assign(size_t(sw) * sh, 0);
        lum.assign(org.size(), 0);
        chr.assign(org.size(), 0);
        const uint8_t* carriedLines = carried ? page.data + int64_t(carriedStart) * page.step : nullptr;
        const int rc = cdcResizeFromTwoInputs(chroma, carriedLines, page.data + int64_t(pos) * page.step, nullptr,
                                              org.data(), lum.data(), xs, ys, chr.data(), comp, 0, nullptr, nullptr,
                                              nullptr, nullptr, cbStep, crStep, 8, page.channels, page.channelSeq,
                                              page.width, carried, lines, page.step, sw, sh, sw, 100);
        if (rc != 1) return {};
        planes.width = sw;
        planes.height += sh;
        planes.org.insert(planes.org.end(), org.begin(), org.end());
        planes.lum.insert(planes.lum.end(), lum.begin(), lum.end());
        planes.chr.insert(planes.chr.end(), chr.begin(), chr.end());
        carriedStart += sh * rowStep;
    }
    return planes;
}
