// One attempt on one window: binarise, trace, keep the glyph-like contours, find the
// text line, and let the contour-position matcher and the shape classifier vote.
#pragma once
#include <cstdint>

#include "imagelib/orientation/contour_trace.h"
#include "imagelib/orientation/region_binarize.h"
#include "imagelib/orientation/shape_votes.h"
#include "imagelib/orientation/template_db.h"

struct AORegionContext {
    AOPage page;
    int32_t resolution;
    int32_t scale;
    AORect search, exclusion;
    int32_t minGlyph, maxGlyph;
    int32_t threshold;
    AOContourLists* lists;
    uint8_t* visited;
    uint8_t* bitmap;
    int32_t lineDirection;
    AOGlyph* glyphs;
    int32_t* projection;
    int32_t* profile;
    int32_t profileLength;
    const CPRTemplate* db;
    int32_t* work[4];  // outline x, outline y (19,602 int32), turned x, turned y (1,000 int32)
    AOShapeCandidate* shapes;
    int32_t* histogram;
    double* degree;
    int32_t* decided;  // 0 none, 1 contour positions, 2 shapes
    AORegion* windows;
    int32_t current;
    int32_t bandLow, bandHigh;
    uint8_t polarity;
};

constexpr long kAONotDecided = -4005;

// 0 when the window decided the orientation (degree and decided written), else -4005.
long AORecognizeRegion(AORegionContext& ctx);
