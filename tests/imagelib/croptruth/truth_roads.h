// Every crop road a case's sheet runs, each judged against the sheet's truth: the
// whole-page exports, DeskewCropCont whole and in the case's strips, the JPEG crops
// (raster and JFIF input, whole, a page collected from strips, a feed of strips with the
// lines each asks for, JFIF output), the two-side merge, and the page's transpose and
// mirror beside the page.
// Each road runs on a library opened afresh, the front as a duplex job's first sheet's
// front and the rear (the front mirrored) as its rear; the strip roads first run the
// sheet whole as the job's first sheet, then in strips as its second, front and rear strip
// by strip in turn.
#pragma once

#include <string>
#include <vector>

#include "tests/imagelib/croptruth/truth_oracle.h"
#include "tests/imagelib/croptruth/truth_sheet.h"

namespace croptruth {

enum class Road {
    kDeskewCrop,
    kSwitchBackground,
    kCropCont,
    kCropContStrips,
    kJpegCrop,
    kJpegCropJfif,
    kJpegCropCont,
    kJpegCropContJfif,
    kJpegCropStrips,      // JpegCrop, the page handed over in the case's strips
    kJpegCropContStrips,  // JpegCropCont, each strip a page of the feed with the next as its request
    kMerge2Side,
    kTurned,  // DeskewCrop on the page's transpose and on its mirror, as a front
    kJpegCropStripsJfif,      // JpegCrop, the page handed over in JFIF strips
    kJpegCropContStripsJfif,  // JpegCropCont, a feed of JFIF strips with JFIF requests
    kJpegCropJfifOut,         // JpegCrop asked for JFIF output, decoded
    kCount
};
const char* RoadName(Road r);
bool RoadNamed(const std::string& name, Road* r);

struct CasePages {
    CaseSpec spec;
    TruthPage front, rear;
    explicit CasePages(uint64_t seed);
    explicit CasePages(const CaseSpec& spec);
};

struct SideOutcome {
    Verdict verdict;
    std::vector<Piece> pieces;  // what the road handed out, for dumps
};

struct RoadOutcome {
    Road road;
    Engine engine;
    // "front", "rear"; a merge "merged" or "merged_vertical"; the turned road "transposed"
    // and "mirrored".
    std::vector<std::pair<std::string, SideOutcome>> sides;
};

// The page coded as a JFIF stream (as the JPEG crops' JFIF roads code it) and decoded by
// the library: what those roads' engines see. Empty when the codec refused it.
std::vector<uint8_t> ThroughJfif(const TruthPage& page);

// A library of this process made fresh for the next road: closed, its configuration and
// log folder `folder` (empty: no configuration), then opened.
void OpenFreshLibrary(const std::string& folder);

RoadOutcome RunRoad(Road road, Engine engine, const CasePages& pages, const std::string& folder);

}  // namespace croptruth
