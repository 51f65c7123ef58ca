// Pages with known marks for the blank-page detection: a seed gives a page size, a
// resolution, paper and a few marks (a line of small or large glyphs, a page number, a
// rule, a frame, a punch hole's shadow, a sheet edge's shadow, the backing's rim, specks
// far apart or clumped)
// at any distance from any edge, drawn in millimetres and rendered hard-edged so that its
// 1-bit form holds every mark. The verdict comes from the geometry alone, never from the
// image: content when a mark reaches past the margin and is large enough there, blank
// when every mark lies within the margin or is a speck, either in the bands between.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace blank_truth {

// What the export's header promises (veltro/page_analysis_exports.h).
constexpr double kMarginMm = 4.0;        // marks wholly within this of an edge do not count
constexpr double kSmallestMarkMm = 1.5;  // nor marks smaller than this across
// The bands where either verdict is allowed: the margin +-1 mm, and sizes from 0.5 to 2 mm.
// Dark regions that meet an edge of the image along 2.5 mm are the backing beside the sheet
// to the histogram method, and a round filled blob 3.5 to 9 mm across within 40 mm of an
// edge a punched hole to both: a piece that runs along an edge within 0.5 mm of it for
// 1.5 mm or more, the rim, dots joined into such a blob, and what lies within 1.5 mm of
// those may be taken for them.
constexpr double kMarginBandMm = 1.0;
constexpr double kSpeckMm = 0.5, kMarkMm = 2.0;

struct Rgb {
    uint8_t r, g, b;
};

// One piece of a mark, in millimetres from the page's top left corner.
struct Shape {
    enum Kind { kRect, kDisc, kRing, kSegment } kind;
    double x0, y0, x1, y1;  // rect: corners; disc, ring: centre (x0, y0); segment: ends
    double size;            // disc, ring: radius; segment: width
    double thick;           // ring: width of its rim
    double from, to;        // ring: the arc drawn, radians clockwise from the right
};

// Shapes that make one thing a reader sees (a glyph, a rule, a frame, a speck).
struct Piece {
    std::vector<Shape> shapes;
};

struct Mark {
    std::string kind;  // what it is and where, for the failure's description
    std::vector<Piece> pieces;
    Rgb ink;
    bool backing = false;  // the backing's rim beside the sheet
    bool clump = false;    // specks less than a millimetre apart: one mark, as wide as they are together
};

enum class Truth { kBlank, kContent, kEither };
const char* TruthName(Truth t);

struct TruthPage {
    int dpi = 0;
    int width = 0, height = 0;  // pixels
    double widthMm = 0, heightMm = 0;
    Rgb paper{};
    int noise = 0;  // +- levels
    std::vector<Mark> marks;
    Truth truth = Truth::kBlank;
    std::vector<uint8_t> rgb;  // width x height x 3, tight
    std::string Describe() const;
};

// The page of a seed, rendered, with its verdict.
TruthPage MakeTruthPage(uint64_t seed);

// The verdict of the marks on a page of that size, from their geometry.
Truth Judge(const std::vector<Mark>& marks, double widthMm, double heightMm);

// Luminance as the library takes it from R, G, B.
inline uint8_t Luma(const uint8_t* p) { return uint8_t((19595u * p[0] + 38470u * p[1] + 7471u * p[2]) >> 16); }

}  // namespace blank_truth
