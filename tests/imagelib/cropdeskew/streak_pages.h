// Rendered feeder pages with streaks of 1 to 3 columns injected at known places, and the
// score of the bad-column search on them, strip by strip: a streak counts as found in a
// strip when one of its columns is marked bad, and a marked column is right when it lies
// on a streak or next to one (a streak may pull in a neighbour that differs from the
// columns beyond it).
#pragma once

#include <cstdint>
#include <vector>

#include "imagelib/cropdeskew/bad_pixel_columns.h"
#include "tests/imagelib/cropdeskew/column_flags.h"
#include "tests/pages/synth/family_common.h"

struct InjectedStreak {
    int x0, width;
    double depth;  // levels a white column loses
};

struct StreakPage {
    int width = 0, height = 0, dpi = 0, channels = 1;
    pelvox::synth::Backing backing = pelvox::synth::Backing::kBlack;
    std::vector<uint8_t> pixels;
    std::vector<InjectedStreak> streaks;
};

// A page of the deskew family's kind (small: A6 at 150 dpi) over a black, gray or white
// backing, through the scan model with its own streaks off and 1-3 of ours, each as
// deep as the model draws them, put in where the model puts its own: before the device's
// JPEG.
inline StreakPage RenderStreakPage(uint64_t salt, int index, bool small)
{
    using namespace pelvox::synth;
    const PageRequest req{Family::kDeskew, salt, index, small};
    PageRandom r(salt * 7919 + uint64_t(index));
    const SheetSize size = DrawPaperSize(req, r);
    PageDraws d = DrawPage(req, r, size);
    d.model.streaks = 0;
    const Sheet sheet = MakeTexturedSheet(d, r);
    const Placement p = PlaceWithRoom(d, r.Uniform(-2, 2), static_cast<Backing>(index % 3), r);
    PlacedSheet placed = PlaceOnFeeder(sheet, p);
    ApplySensor(placed.image, d.model, d.dpi, r);
    StreakPage page;
    page.width = placed.image.width;
    page.height = placed.image.height;
    page.dpi = d.dpi;
    page.channels = d.colour ? 3 : 1;
    page.backing = p.backing;
    const int n = 1 + r.Below(3);
    for (int s = 0; s < n; ++s) {
        // Apart from each other and from the ends, so every streak is a group of its own.
        const int x0 = page.width / 8 + (s * page.width * 3) / 10 + r.Below(page.width / 10);
        const int width = 1 + r.Below(3);
        const double depth = r.Uniform(8, 40);
        const float gain = float(1 - depth / 255.0);
        page.streaks.push_back({x0, width, depth});
        for (int y = 0; y < page.height; ++y)
            for (int x = x0; x < x0 + width; ++x)
                for (int c = 0; c < 3; ++c) placed.image.px(x, y)[c] *= gain;
    }
    page.pixels = Deliver(placed.image, d.colour, d.model);
    return page;
}

// Streaks that take fewer levels than the search's difference threshold look like their
// neighbours; the deep ones (20 levels and more) are the ones it is built to find.
constexpr double kDeepStreak = 20;

struct StreakScore {
    int streaks = 0, found = 0, deep = 0, deepFound = 0, marked = 0, markedRight = 0;
    void add(const StreakScore& o)
    {
        streaks += o.streaks, found += o.found, deep += o.deep, deepFound += o.deepFound;
        marked += o.marked, markedRight += o.markedRight;
    }
    double recall() const { return streaks ? double(found) / streaks : 1.0; }
    double deepRecall() const { return deep ? double(deepFound) / deep : 1.0; }
    double precision() const { return marked ? double(markedRight) / marked : 1.0; }
};

// The search on strips of one inch (the last one when it is at least 0.8 inch), with the
// difference threshold of a usual backing (12) and no side padding.
inline StreakScore ScoreStreakSearch(const StreakPage& page)
{
    StreakScore score;
    const int step = page.width * page.channels;
    for (int top = 0; top < page.height; top += page.dpi) {
        const int lines = std::min(page.dpi, page.height - top);
        if (lines * 10 < page.dpi * 8) break;
        ColumnFlags c(page.width, page.dpi);
        int32_t groups = 0;
        cdcGetBadPixels_8u(0, 0, &groups, 0, 1, 0, page.pixels.data() + size_t(top) * step, c.flags, c.map, 8,
                           page.channels, page.channels == 1 ? 0 : 1, page.width, lines, step, page.dpi, page.dpi,
                           12, page.dpi);
        for (const InjectedStreak& s : page.streaks) {
            ++score.streaks;
            bool hit = false;
            for (int x = s.x0; x < s.x0 + s.width; ++x) hit = hit || c.flags[x] == 0;
            score.found += hit;
            if (s.depth >= kDeepStreak) ++score.deep, score.deepFound += hit;
        }
        for (int x = 0; x < page.width; ++x) {
            if (c.flags[x]) continue;
            ++score.marked;
            for (const InjectedStreak& s : page.streaks)
                if (x >= s.x0 - 1 && x <= s.x0 + s.width) {
                    ++score.markedRight;
                    break;
                }
        }
    }
    return score;
}
