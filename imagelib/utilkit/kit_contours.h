// The kit's own contour extractor: outer and inner 8-connected boundaries of a byte
// image kept as two linked lists of records from a block pool. Results 0 or -4001.
#pragma once

#include <cstdint>

struct ikPoolBlock {
    uint8_t* data;
    int32_t used, size, allocations;
    ikPoolBlock* next;
};

struct ikPool {
    ikPoolBlock* first;
    ikPoolBlock* last;
    int32_t blockSize;
};

struct ikContour {
    int32_t* points;  // x, y pairs in the context's point buffer
    int32_t count;
    uint8_t kind;  // 1 outer, 5 inner
    int32_t minX, minY, maxX, maxY, centerX, centerY, width, height;
    ikContour* prev;
    ikContour* next;
};

struct ikContourContext {
    int32_t* points;
    int32_t total, capacity;
    ikContour* outerFirst;
    ikContour* outerLast;
    int32_t outerCount;
    ikContour* innerFirst;
    ikContour* innerLast;
    int32_t innerCount;
    uint8_t* padded;  // flag image: bit 0 foreground, bit 1 examined; one-pixel margin
    int32_t paddedWidth, paddedHeight;
    ikPool pool;
};

int ikInitContourContext(ikContourContext* context, int pointCapacity, int width, int height);
int ikFreeContourContext(ikContourContext* context);
// value non-zero: pixels with (pixel & value) are foreground; value 0: zero pixels are.
int ikExtractContours(const uint8_t* image, int width, int height, uint8_t value, ikContourContext* context);
// Walks one boundary in the flag image; writes at most room points. The point count, or
// -1 when the room ran out.
int ikTraceContour(int x, int y, int startDirection, uint8_t* flags, int paddedWidth,
                   const int32_t* offsets, int32_t* out, int64_t room);
int ikAddContour(int32_t* points, int count, uint8_t kind, ikContourContext* context);
void ikContourBoxes(ikContourContext* context);
void ikDrawContours(uint8_t* rgb, int width, int height, uint8_t o0, uint8_t o1, uint8_t o2, uint8_t i0,
                    uint8_t i1, uint8_t i2, const ikContourContext* context);
int ikChainCode(int dx, int dy);
void ikNeighbourOffsets(int stride, int32_t* offsets);

void* ikPoolAlloc(ikPool* pool, int size);
int ikPoolAddBlock(ikPool* pool, int size);
void ikPoolFree(ikPool* pool);
void ikPoolInit(ikPool* pool, int blockSize);
void ikPoolReset(ikPool* pool);
void ikPoolRelease(ikPool* pool, const void* address);
void ikRemoveContour(ikContour* record, ikContourContext* context);
