// Judges what a crop road handed out for a page against what the page's generator knows
// of its sheet. The allowances, in one place:
//  - trim: content this close to a sheet edge the image shows may be cut. The plain engine
//    trims nothing at a feeder page's edge; the carrier-sheet engine 0.02 inch off the
//    top and bottom (its whole-document trim; none off the sides, which it keeps to the
//    sheet's edge outside a carrier sheet), allowed at every edge here. Both leave an
//    edge the source does not show apart from the backing on the 100-dpi sample grid, so
//    one sample pixel (dpi / 100 px, rounded up) more either way, and a pixel of
//    rounding into source pixels. Merge2Side crops both sides with the carrier-sheet
//    engine on either setting: its trims hold there.
//  - turned: a page's mirror is cropped to the crop's mirror, pixel for pixel; so is its
//    transpose, but for the carrier-sheet engine, whose trims then fall on the other axis:
//    each side of the transpose's crop may be off by the trim and a pixel (the pixels
//    they share equal).
//  - backing: at most 0.03 inch plus one sample pixel of backing kept beyond a sheet edge
//    the image shows (8 px at 200 dpi).
//  - angle: the angle found within 0.15 degree of the sheet's (the engines measure in
//    steps of 0.1 degree) where the image shows some of the sheet's edges; the error is
//    reported either way.
//  - a turned sheet's content is counted per level: each level's pixels 2 px or more inside
//    their item (and beyond the trim, 2 px off the image's border) must all come back with
//    that level; resampling blurs about a pixel round each item, so the 2-px core is what an
//    exact deskew keeps, less 2 % and 4 pixels; near an edge the image shows, also less
//    the wedge a crop turned by the angle's error (at most the tolerance) cuts off at the
//    far end of the sheet's longest side.
// An upright sheet's crop must be a piece of the page as it is: every content pixel is
// found at its place, equal (one the engine turned, reporting an angle, is resampled and
// judged as a turned sheet's).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tests/imagelib/croptruth/truth_sheet.h"

namespace croptruth {

enum class Engine : uint8_t { kPlain = 0x11, kCarrier = 0x01 };
const char* EngineName(Engine e);

struct Allowances {
    int trim = 0;      // content this close to a shown edge may be lost (px)
    int backing = 0;   // backing kept beyond a shown edge (px)
    int rounding = 0;  // the sample grid's step and a pixel
    double angle = 0.15;
};
Allowances AllowancesFor(Engine engine, int dpi);

// An image a road handed out, with the page rows of the strip it came from (the whole
// page for the whole-page roads).
struct Piece {
    int64_t msg = -1, status = 0;
    int width = 0, height = 0, channels = 1;
    std::vector<uint8_t> bytes;  // tight rows
    int firstRow = 0, endRow = 0;
    bool hasAngle = false;
    double angle = 0;
    bool HasImage() const { return msg == 0 && width > 0 && height > 0 && !bytes.empty(); }
};

enum class Kind {
    kFailedCall,        // a negative answer, or no image where the sheet is
    kContentLost,       // content pixels of the sheet missing from the crop
    kSheetCut,          // the crop ends inside the sheet beyond the trim
    kBackingKept,       // more backing than the allowance beyond a shown edge
    kAngle,             // the angle found is off the sheet's beyond the tolerance
    kStripsDiffer,      // the pieces, stacked, are not the whole-page crop
    kBackingStripPage,  // a strip of backing alone handed out as a page
    kTurnDiffers,       // a page's transpose or mirror is not cropped to the crop's transpose or mirror
    kCodedDiffers,      // a JFIF output, decoded, is not the raster output within the codec's error
    kCount
};
const char* KindName(Kind k);

struct Finding {
    Kind kind;
    int side = -1;      // page side, -1 none, 4 at a strip's cut
    int64_t amount = 0;  // px (content pixels lost, rows or columns, or hundredths of a degree)
    std::string detail;
};

struct Verdict {
    std::vector<Finding> findings;
    bool angleKnown = false;
    double angleError = 0;  // found minus true, degrees
    bool Passed() const { return findings.empty(); }
};

// The page as the road's engine saw it: the truth page's pixels, or a decoded JFIF of it.
struct SeenPage {
    const TruthPage* truth = nullptr;
    const std::vector<uint8_t>* pixels = nullptr;
    bool exact = true;  // the pixels are the truth's (not through a codec)
};

// Pieces one above the other (a whole-page road hands out one).
Verdict JudgePieces(const SeenPage& seen, const std::vector<Piece>& pieces, Engine engine);
// A merged image of a sheet's two sides (front, then its mirror as the rear), by the
// counts of its content levels: the merge resamples even an upright sheet.
// Its size is the sheet's, twice along the merge (side by side, or one above the other).
Verdict JudgeMerged(const TruthPage& front, const TruthPage& rear, const Piece& merged, bool vertical, Engine engine);
// The pieces of strips that hold some of the sheet, stacked, against the whole page's
// crop, byte for byte, and the angle told with them against the whole page's; nothing
// when equal.
void CompareStacked(const TruthPage& page, const std::vector<Piece>& pieces, const Piece& whole, Verdict* v);
// A crop of a page's transpose (or mirror) against the transpose (or mirror) of the
// page's crop, pixel for pixel; for the carrier-sheet engine's transpose, over their
// overlap with each side off by up to its trim (it trims top and bottom, not the sides).
enum class Turn { kTransposed, kMirrored };
void CompareTurned(Turn turn, const Piece& ofTurned, const Piece& whole, Engine engine, int dpi, Verdict* v);
// A JFIF output, decoded, against the raster output of the same page coded the same way
// and decoded: the same size, and a mean difference of a level at the most (the codec's
// rounding; the crop itself coded again comes back nearly to the byte).
void CompareCoded(const Piece& decoded, const Piece& rasterCoded, Verdict* v);

std::string Describe(const Finding& f);

}  // namespace croptruth
