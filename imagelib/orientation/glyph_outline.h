// A glyph contour turned onto its text line, scaled to the 100 x 100 outline grid, filled
// to one-step points, and its side depths and side codes.
#pragma once
#include <cstdint>

enum : int32_t {
    CPR_PROFILE_OTHER = 0,
    CPR_PROFILE_CONCAVE = 1,
    CPR_PROFILE_SHALLOW = 16,
    CPR_PROFILE_FLAT = 48,
    CPR_PROFILE_CONVEX = 256,
};

constexpr int kCPRMaxContourPoints = 1000;
constexpr int kCPRMaxOutlinePoints = 19602;

// Fixed-point turning factors of a line direction in degrees (times 1024, truncated).
struct CPRTurn {
    int32_t c, s;
};
CPRTurn CPRTurnOf(int degrees);

// Caller-owned work space: turned points (1,000 each) and the filled outline (19,602 each).
struct CPRWork {
    int32_t* turnedX;
    int32_t* turnedY;
    int32_t* outlineX;
    int32_t* outlineY;
};

struct CPRGlyphShape {
    int32_t* aiOutlineX;
    int32_t* aiOutlineY;
    int32_t iOutlineCount;
    int32_t iExtentX, iExtentY;
    int32_t aiTop[11], aiRight[11], aiBottom[11], aiLeft[11];
    int32_t iTopCode, iRightCode, iBottomCode, iLeftCode;
};

// False for a rejected glyph: more than 1,000 points, a box out of proportion, or a filled
// outline that would not fit the work space.
bool CPRShapeFromContour(const int32_t* points, int n, CPRTurn turn, const CPRWork& work,
                         CPRGlyphShape& out);

// The side code of one profile of 11 depths.
int32_t CPRSideCode(const int32_t* p);
