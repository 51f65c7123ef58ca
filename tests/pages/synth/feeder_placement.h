// Where the sheet lies on the feeder: turned by the skew about its centre, over a backing
// that shows around it (above, below and beside it), as the sensor sees it.
#pragma once

#include <array>
#include <vector>

#include "tests/pages/synth/planes.h"
#include "tests/pages/synth/sheet_content.h"

namespace pelvox::synth {

enum class Backing { kBlack, kGray, kWhiteShadow, kLinePairs };

struct Point {
    double x = 0, y = 0;
};
// Top left, top right, bottom right, bottom left of the sheet as printed.
using Quad = std::array<Point, 4>;

struct Hole {
    Point centre;     // on the sheet, in pixels
    double radius = 0;
};

struct Placement {
    int canvasWidth = 0, canvasHeight = 0, dpi = 150;
    Point centre;                 // where the sheet's centre lands on the canvas
    double angleDegrees = 0;      // positive turns the sheet clockwise as the image shows it
    Backing backing = Backing::kBlack;
    double cornerRadius = 0;      // pixels; ID-1 cards have rounded corners
    int dogEar = -1;              // corner index (as in Quad) folded over, or -1
    double dogEarSize = 0;        // pixels along each edge
    std::vector<Hole> holes;      // punched through the sheet: the backing shows
    const ColourImage* under = nullptr;   // what lies under the sheet (other documents), else the backing
};

struct PlacedSheet {
    ColourImage image;
    Plane ink;       // the sheet's ink where it lands
    Plane sheet;     // coverage of the sheet itself
    Quad corners;
};

// Where sheet point (x, y) lands: the truth of every geometry family comes from here.
Point SheetToCanvas(const Placement& p, int sheetWidth, int sheetHeight, Point s);
Quad SheetCorners(const Placement& p, int sheetWidth, int sheetHeight);

PlacedSheet PlaceOnFeeder(const Sheet& sheet, const Placement& p);

// The backing's colour at a canvas pixel, before any shadow.
float BackingLevel(Backing b, int x, int y, int dpi);

}  // namespace pelvox::synth
