// Information points of the thumbnail (samples that differ clearly from their right or
// lower neighbour), the clean-peak discount and the stretched level image of dark pages.
#pragma once

#include <cstdint>
#include <vector>

#include "imagelib/blankpage/blank_page_work.h"

// Interior samples lie 25 samples or more inside every edge.
inline bool IsInterior(int32_t r, int32_t c, int32_t w, int32_t h)
{
    return r > 24 && r < h - 25 && c > 24 && c < w - 25;
}

struct InfoPoints {
    std::vector<uint8_t> map;    // 255 no information, 0 a stored point, class labels later
    int32_t numInfo = 0;         // points found (only nMaxNumInfo + 1 are stored)
    std::vector<uint8_t> level;  // the level image, empty when none was made
    int32_t levelCount = 0;
};

// Marks and lists the points, then discounts them when the histogram of the interior is
// one clean peak.
void CollectInfoPoints(const BlankPageWork& work, InfoPoints& points);

// For a dark thumbnail (histogram maximum at 59 or below): the level image and its
// points, written into the list from its start.
void CollectLevelPoints(const BlankPageWork& work, InfoPoints& points);

// Groups stored points 0..count-1 into classes (pClassList from record 1) by city-block
// distance from each class's start; with dot removal, points with (nearly) no
// information around them in the map are dropped first. Returns the number of classes
// and the index of the largest.
struct Grouping {
    int32_t classes = 0, largest = 0, largestCount = 0;
};
Grouping GroupInfoPoints(const BlankPageWork& work, InfoPoints& points, int32_t count, bool removeDots);
