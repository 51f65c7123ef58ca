// The contour set: one point array shared by all contours and one record array each for
// outer contours and inner (hole) contours, filled by the tracing passes.
// Results: 0, -4001 out of memory, -1 a full record or point array that may not grow.
#pragma once

#include <cstdint>

struct SCPoint {
    int32_t x, y;
};

constexpr uint8_t kSCOuter = 1;
constexpr uint8_t kSCInner = 5;

struct SCContour {
    uint8_t kind;  // kSCOuter or kSCInner
    SCPoint* points;
    int64_t count;
    int64_t minX, maxX, minY, maxY;
    int64_t centerX, centerY;  // (min + max) >> 1
    int64_t width, height;
    SCContour** outerChildren;
    int64_t outerChildCount;
    SCContour** innerChildren;
    int64_t innerChildCount;
};

struct SCContourSet {
    SCPoint* points;
    int64_t pointCount, pointCapacity;
    int64_t pointRoom;  // points allocated so far; grows towards pointCapacity as traced
    SCContour* outer;
    int64_t outerCount, outerCapacity;
    SCContour* inner;
    int64_t innerCount, innerCapacity;
    SCContour** nested;
    int64_t nestedCount, nestedCapacity;
};

int64_t scInitContourSet(SCContourSet* set, int64_t pointCapacity, int64_t outerCapacity,
                         int64_t innerCapacity);
// Makes room for the point at index `used`: the capacity grows by 0x10000 with
// allowGrowth, else a full array gives -1; the allocation follows the points traced.
// Records keep pointing at their points when the array moves. 0, -1 or -4001.
int64_t scReservePoint(SCContourSet* set, int64_t used, uint8_t allowGrowth);
int64_t scClearContourSet(SCContourSet* set);
int64_t scFreeContourSet(SCContourSet* set);
// Appends a record; kind 1 goes to the outer array, any other to the inner array as 5.
// A full array grows by 1024 records with allowGrowth, else the call returns -1.
int64_t scAddContour(SCPoint* firstPoint, int64_t count, int64_t minX, int64_t maxX, int64_t minY,
                     int64_t maxY, uint8_t kind, uint8_t allowGrowth, SCContourSet* set);
// Removes a record (by pointer when given, else by index) by moving the last record of
// its array into its place. An index below 0 removes nothing.
int64_t scRemoveContour(uint8_t kind, int64_t index, SCContour* record, SCContourSet* set);
// Four-line capacity report cut to bufferSize - 1 characters; returns the text's length,
// or bufferSize when it was cut (0 for a buffer of less than one byte).
int64_t scReportCapacity(const SCContourSet* set, char* text, int64_t bufferSize);

// The log lines of the contour set and its passes name this module.
constexpr const char* kSCModule = "SCSketchContour";
// Block of count items of size bytes from the library allocator; NULL when the size
// does not fit its byte count or memory runs out.
void* scAllocate(int64_t count, int64_t size);
