// The planes through the background that hold the drop colours' lines, and the distance
// of each pixel from the nearest of them.
#pragma once

#include <cstdint>

constexpr int kDropSlots = 6;

struct DropPlane {
    int n[3];  // unit normal in 1/1024
    int c;     // the normal times the background
};

struct DropPlanes {
    DropPlane plane[kDropSlots];
    int count;
    int clamp;  // the largest distance, below 500

    int Distance(const uint8_t* px) const;
};

// distance[i] of the `pixels` pixels of `step` bytes from `first` (the colour's first
// byte), each also counted in hist (clamp + 1 bins). Either output may be NULL.
void DropDistances(const DropPlanes& planes, const uint8_t* first, int step, uint64_t pixels, uint16_t* distance,
                   uint32_t* hist);
