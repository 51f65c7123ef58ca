// Pages handed in strips. Every export that takes a page strip by strip is declared once
// (StripExports): the page it takes and how a caller hands it over and collects what
// comes back. Each strip lies in a buffer of exactly its rows that ends right before an
// inaccessible page (GuardedBlock), so a read or a write past it faults at once. The
// strip table and the allocation-failure table go over the same list.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <ostream>
#include <vector>

#include "veltro/nidata.h"

namespace strips {

// A page as a caller holds it: the record of the whole page (tight rows, BytesPerLine 0)
// and its pixels.
struct Picture {
    NIDATA ni{};
    std::vector<uint8_t> px;
    uint64_t Row() const { return MinBytesPerLine(ni.InImage.Pixel, ni.InImage.BitsPerPixel); }
};

// Strip heights, repeated until the page is handed over; 0 stands for the whole page.
struct Plan {
    const char* name;
    std::vector<uint32_t> heights;
};
// The whole page in one strip (made on first use: other tables copy it as they start).
const Plan& WholePage();
void PrintTo(const Plan& p, std::ostream* os);

// A strip of another shape than the page's, by the record a caller would give it.
struct Shape {
    const char* name;
    int32_t widen;  // pixels added to the page's width
    bool otherDepth;
};
extern const Shape kPageShape;
void PrintTo(const Shape& s, std::ostream* os);

struct Output {
    uint32_t width = 0, lines = 0;
    std::vector<uint8_t> bytes;
    bool operator==(const Output& o) const { return width == o.width && lines == o.lines && bytes == o.bytes; }
};

// What a page handed in strips gave: every page (the parts of one handed out strip by
// strip joined), what the closing call itself handed out, or the first failure and the
// strip whose call answered it.
struct Handed {
    std::vector<Output> pages;
    Output closing;
    int64_t msg = 0, status = 0;  // the first failure's; the closing call's status after none
    size_t failedStrip = 0;
    bool partial = false;  // the strip after the page held fewer lines than the export asked
    bool degraded = false;  // the closing call answered a crop by the content's range
    bool desMoved = false;  // a failed closing call left *pDes other than given
    // A closing call over the strip's own buffer: the buffer before the call, and after.
    std::vector<uint8_t> stripBefore, stripAfter;
};

// Where the closing call's *pDes points: a new block, the buffer of the strip it brings,
// or the buffer of the lines below the page it reads.
enum class Closing { NewBlock, OverTheStrip, OverTheLinesBelow };

// A call of a hand-over that brings a strip: its strip (from 0), whether it is the call
// with *pDes that closes the input, and whether it is a read given the page's next rows
// (the page goes on).
struct StripCall {
    size_t strip;
    bool closing;
    bool goesOn = false;
};

struct HandOver {
    const Picture& page;
    const Plan& plan;
    Closing closing;
    const Shape& second;  // the shape of the second strip
    // Told right before (true) and right after (false) each call that brings a strip.
    std::function<void(StripCall, bool before)> around = nullptr;
};

struct StripExport {
    const char* name;
    Picture (*page)();
    Handed (*hand)(const HandOver&);
    size_t pages;  // the pages the whole page gives
    // Each strip comes with a record of its own, so one of another shape can be handed.
    bool strayShapes;
    // The output may be written over the strip the call brings, where its rows hold it.
    bool takesPageInPlace;
    // The closing call also reads lines below the page, from a buffer of their own.
    bool readsLinesBelow;
    // The page goes over in as many strips as the plan cuts (not one side a call).
    bool anyStrips;
    // The strips name their job by the record's id, so one of another shape does not
    // continue it (SS_ILLEGALDATA / ERR_STREAMENDED), rather than being a bad argument.
    bool namesItsJob = false;
    // A strip's read may be given the page's next rows, which the page goes on into.
    bool readsGoOn = false;
};

void PrintTo(const StripExport& e, std::ostream* os);
std::ostream& operator<<(std::ostream& os, const Output& o);

// Every export that takes a page in strips.
const std::vector<StripExport>& StripExports();
// The exports that have the property.
std::vector<StripExport> StripExportsWhere(bool StripExport::*property);
// The page of the export, made once.
const Picture& PageOf(const StripExport& e);
// What the whole page in one strip gives, once per export.
const Handed& WholePageAnswer(const StripExport& e);

}  // namespace strips
