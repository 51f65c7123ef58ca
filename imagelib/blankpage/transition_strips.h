// The strip scans of the transition analysers: a strip of h_ref rows is scanned row by row
// from a start column (the first light pixel on the scan's side of the middle) towards the
// middle, counting transitions in blocks at the dark positions.
#pragma once

#include <cstdint>

#include "imagelib/blankpage/transition_page.h"

struct StripScan {
    int64_t top;  // the strip's first page row, h_ref rows
    int64_t h_ref, w_ref;
    uint64_t area;
    int32_t lightLimit, darkLimit, point, jump;
    int64_t intline2;
    int64_t jstr, jend;  // the document area's columns
    bool grayRules;      // start columns and right-scan positions of the gray analyser
};

enum class StripSide { BaseLeft, BaseRight, TopLeft, TopRight };

// true when a row's density reaches intline2. *start carries the start column between
// rows and scans (-1: none yet).
bool ScanStrip(const TransitionPage& pg, const StripScan& s, StripSide side, int64_t* start);
