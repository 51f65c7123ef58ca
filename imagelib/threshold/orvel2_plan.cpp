/*
 * Works out the sizes and offsets of the working block from the page size and resolution.
 * ResolutionClassOf picks window, margin and reduction, GeometryOf turns them into map sizes, and
 * PlanBlock lays the maps one after another with the flat planes last. PlanBlock's minimum strip
 * room repeats the row count that StripLines tests, so the two must change together.
 */
#include "imagelib/threshold/orvel2_plan.h"

#include <algorithm>

namespace orvel2 {

ResolutionClass ResolutionClassOf(uint32_t xRes)
{
    if (xRes < 200)
        return {8, 4, 1};
    if (xRes < 250)
        return {12, 6, 2};
    if (xRes < 350)
        return {16, 8, 3};
    if (xRes < 450)
        return {18, 9, 3};
    if (xRes < 750)
        return {20, 10, 4};
    return {20, 10, 6};
}

Geometry GeometryOf(uint64_t pixel, uint64_t line, const ResolutionClass& rc)
{
    Geometry g;
    g.pixel = pixel;
    g.line = line;
    g.m = rc.m;
    g.r = rc.r;
    g.cell = rc.cell;
    g.W = pixel + 2 * g.m;
    g.H = line + 2 * g.m;
    g.TW = pixel / g.r + 2 * g.m;
    g.TH = line / g.r + 2 * g.m;
    g.flatW = (g.TW - 2 * g.m) / 2;
    g.flatH = (g.TH - 2 * g.m) / 2 + 1;
    g.F = g.flatW * g.flatH;
    g.T = (g.TW + 1) * (g.TH + 1);
    return g;
}

uint64_t WorkingMemoryLimit()
{
    return 0x3200000;
}

uint64_t StripLines(const Geometry& g, uint64_t bytes)
{
    const uint64_t rows = bytes / g.W / 4;
    if (rows < 2 * g.m + 1 + g.r)
        return 0;
    // 2m + 1 rows are set aside before rounding down to a multiple of r: 40 rows with m 8 and r 3
    // give 23 / 3 * 3 = 21 lines.
    return (rows - 2 * g.m - 1) / g.r * g.r;
}

uint64_t LabellingBytes(const Geometry& g, uint64_t nh)
{
    return 8 * (g.flatW + 2) + 8 * g.F + 44 * (g.F >> 3) + 256 * nh;
}

BlockPlan PlanBlock(const Geometry& g)
{
    BlockPlan p;
    const uint64_t WH = g.W * g.H;
    p.region = WH;
    p.thumbnail = p.region + g.T;
    p.edge33 = p.thumbnail + g.T;
    p.grayOut = p.edge33 + 2 * g.T;
    // At r 1 the thumbnail is as large as the enlarged page, so 2 * T exceeds WH and sets this
    // room.
    p.longArea = p.grayOut + std::max(WH, 2 * g.T);
    const uint64_t flatBytes = 2 * g.F + g.flatW;

    const uint64_t base = g.pixel * g.line + WH + 4 * g.T;
    uint64_t size = base + 4 * WH;
    if (size > WorkingMemoryLimit()) {
        p.strips = true;
        size = base + std::max(4 * g.W * (2 * g.m + 21), 2 * g.F);
    }
    p.labelHistograms = g.F >> 7;
    // A flat map under 128 cells gets no histograms, since F >> 7 is then 0.
    if (p.labelHistograms == 0 || size < LabellingBytes(g, p.labelHistograms) + base) {
        p.labelHistograms = 0;
        size += 84 * g.W;
    }
    // The long area must hold the labelling structures and at least one strip of r
    // lines ahead of the flat planes; grow the block where the formula falls short.
    uint64_t longNeed = 4 * g.W * (2 * g.m + 1 + g.r);
    if (p.labelHistograms)
        longNeed = std::max(longNeed, LabellingBytes(g, p.labelHistograms));
    size = std::max(size, p.longArea + longNeed + flatBytes);
    p.size = size;
    p.flat = size - flatBytes;
    return p;
}

}  // namespace orvel2
