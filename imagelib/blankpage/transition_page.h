// A page as the transition analysers read it: one byte (gray) or three bytes (colour) a
// pixel. Colour pixels are light or darker than a limit when any byte is, lie in a band
// when every byte does, and compare by the sum of their bytes. Reads outside the page
// answer false.
#pragma once

#include <cstdint>

struct TransitionPage {
    const uint8_t* page;
    int64_t width, high;
    int32_t bytes;  // 1 or 3

    bool Inside(int64_t row, int64_t x) const { return row >= 0 && row < high && x >= 0 && x < width; }
    const uint8_t* At(int64_t row, int64_t x) const { return page + (row * width + x) * bytes; }

    bool Light(int64_t row, int64_t x, int32_t limit) const
    {
        if (!Inside(row, x)) return false;
        const uint8_t* p = At(row, x);
        for (int32_t b = 0; b < bytes; ++b)
            if (p[b] > limit) return true;
        return false;
    }
    bool Darker(int64_t row, int64_t x, int32_t limit) const
    {
        if (!Inside(row, x)) return false;
        const uint8_t* p = At(row, x);
        for (int32_t b = 0; b < bytes; ++b)
            if (p[b] < limit) return true;
        return false;
    }
    bool InBand(int64_t row, int64_t x, int32_t lo, int32_t hi) const
    {
        if (!Inside(row, x)) return false;
        const uint8_t* p = At(row, x);
        for (int32_t b = 0; b < bytes; ++b)
            if (p[b] < lo || p[b] > hi) return false;
        return true;
    }
    int32_t Bright(int64_t row, int64_t x) const
    {
        const uint8_t* p = At(row, x);
        int32_t sum = 0;
        for (int32_t b = 0; b < bytes; ++b) sum += p[b];
        return sum;
    }
    // A light-to-dark step from p to q: p brighter than q by more than `point`.
    bool Transition(int64_t row, int64_t px, int64_t qx, int32_t point) const
    {
        return Inside(row, px) && Inside(row, qx) && Bright(row, px) > Bright(row, qx) + point;
    }
};

// (count x 65536) / area, the density the thresholds are held against; an area of 0
// counts as 1.
inline int64_t TransitionDensity(uint64_t count, uint64_t area)
{
    return int64_t((count * 65536) / (area ? area : 1));
}

// A density threshold: line x 65536 truncated, held inside 32 bits (NaN gives 0).
inline int32_t Fixed16(double line)
{
    const double v = line * 65536;
    return v >= INT32_MAX ? INT32_MAX : v <= INT32_MIN ? INT32_MIN : v == v ? int32_t(v) : 0;
}
