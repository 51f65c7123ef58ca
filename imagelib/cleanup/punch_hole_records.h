// Records of punch-hole removal: the work-mask bits, the circle templates and the hole
// lists. Work coordinates are pixels of the 200-dpi work image; boxes are inclusive.
#pragma once

#include <cstdint>

constexpr uint8_t kPhrEdge = 1;       // edge pixel of the gradient mask
constexpr uint8_t kPhrHole = 2;       // inside an accepted hole
constexpr uint8_t kPhrRowMember = 4;  // inside a member of an accepted edge row
constexpr uint8_t kPhrScratchA = 8;
constexpr uint8_t kPhrScratchB = 16;

constexpr int kPhrListCapacity = 128;
constexpr int kPhrMinDiameter = 20;
constexpr int kPhrMaxDiameter = 90;
constexpr int64_t kPhrTemplateEntries = 686059;

struct PHRHole {
    int32_t left, top, right, bottom, score;
};

struct PHRDoubleHole {
    int32_t left1, top1, right1, bottom1;
    int32_t left2, top2, right2, bottom2;
    int32_t score;
};

struct PHRHoleLists {
    PHRHole circles[kPhrListCapacity];
    PHRHole squares[kPhrListCapacity];
    PHRDoubleHole doubles[kPhrListCapacity];
    PHRHole ellipses[kPhrListCapacity];
    int circleCount, squareCount, doubleCount, ellipseCount;
};

// A row piece of a point set: columns dx0..dx1 of row dy, from the set's base pixel.
struct PHRSpan {
    int32_t dy, dx0, dx1;
};

// One point set of a template: offsets (x + y × work width) and points (x, y pairs), and
// the same points as row pieces, so that edge counts take a lookup per piece.
struct PHRPointSet {
    const int32_t* offsets;
    const int32_t* points;
    int32_t count;
    const PHRSpan* spans;
    int32_t spanCount;
};

enum PHRSetKind {
    kPhrRing, kPhrRingTop, kPhrRingBottom, kPhrRingLeft, kPhrRingRight,
    kPhrDisc, kPhrDiscTop, kPhrDiscBottom, kPhrDiscLeft, kPhrDiscRight, kPhrSetKinds
};

struct PHRCircleTemplate {
    PHRPointSet sets[kPhrSetKinds];
};

// Fills the 91 entries (20..90 built, the rest empty) for rows of workWidth pixels.
// The point geometry is built once per process; offsets (kPhrTemplateEntries int32)
// are written per work width. Whole, top and left sets are relative to the box's
// top-left pixel, bottom and right sets to its bottom-right pixel.
void phrBuildTemplates(PHRCircleTemplate* table, int32_t* offsets, int workWidth);

// Appends a record to a hole list of kPhrListCapacity; false (with a warning) when full.
bool phrAppendHole(PHRHole* list, int* count, const PHRHole& hole, const char* kind);
bool phrAppendDouble(PHRDoubleHole* list, int* count, const PHRDoubleHole& hole);
