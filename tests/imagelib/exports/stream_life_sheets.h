// The feeder sides the crop exports' stream-life rows run on: skewed sheets on the black
// backing, each laid on one canvas size so that any two make a duplex sheet, and the
// record of a side as a feeder job gives it.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "tests/imagelib/exports/crop_page_record.h"
#include "tests/imagelib/exports/stream_life_table.h"
#include "tests/pages/synth/page_families.h"
#include "veltro/nidata.h"

struct StreamSide {
    uint32_t width = 0, height = 0;
    uint16_t dpi = 0;
    int bytes = 1;  // of a pixel: gray
    std::vector<uint8_t> pixels;
};

// The canvas every feeder side is laid on, the size of the largest of the pages below
// (a larger one would be cut to it): rows are planned (strips of a side) before any page
// is rendered.
constexpr uint32_t kSideWidth = 883, kSideLines = 1090;

// Rendered once, on first use: the deskew family's pages on the black backing (every
// fourth), small, at three skews, in gray, each on the canvas.
inline const std::vector<StreamSide>& StreamSides()
{
    static const std::vector<StreamSide> sides = [] {
        std::vector<StreamSide> out;
        for (int index : {4, 8, 12}) {
            const pelvox::synth::GeneratedPage p = pelvox::synth::MakePage({pelvox::synth::Family::kDeskew, 7, index, true});
            StreamSide s{kSideWidth, kSideLines, uint16_t(p.dpi), 1, {}};
            const size_t given = p.colour ? 3 : 1;
            // A colour page's green; the backing goes on where the page ends.
            s.pixels.resize(size_t(kSideWidth) * kSideLines);
            for (size_t y = 0; y < kSideLines; ++y)
                for (size_t x = 0; x < kSideWidth; ++x) {
                    const bool inside = y < size_t(p.height) && x < size_t(p.width);
                    s.pixels[y * kSideWidth + x] = p.pixels[(inside ? y * size_t(p.width) + x : 0) * given + given / 2];
                }
            out.push_back(std::move(s));
        }
        return out;
    }();
    return sides;
}

// A document in the carrier sheet, its pattern one the layer recognises, in gray: the
// sides of a duplex job the carrier-sheet layer merges, the front waiting in its slot
// for the rear.
inline const std::vector<StreamSide>& CarrierSheetSides()
{
    static const std::vector<StreamSide> sides = [] {
        const pelvox::synth::GeneratedPage p = pelvox::synth::MakePage({pelvox::synth::Family::kCarrierSheet, 7, 2, true});
        return std::vector<StreamSide>{{uint32_t(p.width), uint32_t(p.height), uint16_t(p.dpi), 1, p.pixels}};
    }();
    return sides;
}

// Page `curPages` (from 1) of a feeder job: ScanType 1 or 2, cropped and deskewed as
// autoCrop asks, the backing known to be dark.
inline NIDATA StreamSideRecord(const StreamSide& side, uint8_t scanType, uint8_t autoCrop, uint16_t curPages)
{
    NIDATA ni = CropPageRecord({scanType, side.bytes, side.width, side.height, side.dpi, 0}, autoCrop);
    ni.InImage.CurPages = curPages;
    return ni;
}

// A job whose every call names its sheet or side whole: a library started again takes
// the next call as a fresh library given the job from there.
inline StreamJob SheetJob(const std::string& name, int calls, std::function<std::unique_ptr<StreamRun>()> start)
{
    StreamJob job;
    job.name = name;
    job.calls = calls;
    job.start = std::move(start);
    job.begins = [](int) { return true; };
    job.afterReset = AfterReset::kAsFreshFromNext;
    job.failedIndexesPerCall = 8;  // the engines take seconds a page under the sanitizer
    return job;
}
