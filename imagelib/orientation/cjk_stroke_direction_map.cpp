#include "imagelib/orientation/cjk_stroke_direction_map.h"

#include "imagelib/helpers/matrix_alloc.h"
#include "imagelib/services/logger.h"
#include "imagelib/orientation/cjk_stroke_records.h"

namespace {

enum Run { kVert, kHorz, kRise, kFall, kRunCount };

struct RunPlanes {
    const uint8_t* mask;
    uint8_t* plane[kRunCount] = {};
    int32_t width, height, stride;

    bool Ink(int32_t r, int32_t c) const
    {
        return r >= 0 && r < height && c >= 0 && c < width && mask[int64_t(r) * stride + c] == 255;
    }
    uint8_t& At(int run, int32_t r, int32_t c) const { return plane[run][int64_t(r) * stride + c]; }

    // Ink pixels from (r, c) on along (dr, dc) without a gap; 0 when the run reaches
    // the mask's first row (an upward run) or last column (the rightward run).
    int32_t RunFrom(int32_t r, int32_t c, int32_t dr, int32_t dc) const
    {
        int32_t n = 0;
        for (; Ink(r, c); r += dr, c += dc) {
            ++n;
            if ((dr < 0 && r == 0) || (dc > 0 && dr == 0 && c == width - 1)) return 0;
        }
        return n;
    }

    // A run value carried on from the neighbour (r + dr, c + dc), or counted afresh.
    uint8_t Carried(int run, int32_t r, int32_t c, int32_t dr, int32_t dc) const
    {
        const uint8_t before = At(run, r + dr, c + dc);
        return before > 0 ? uint8_t(before + 1) : uint8_t(RunFrom(r, c, dr, dc));
    }
};

constexpr int32_t kMinRun[kRunCount] = {9, 9, 5, 5};
constexpr uint8_t kCode[kRunCount] = {kDirVertical, kDirHorizontal, kDirRising, kDirFalling};

// The one run value above 3 that beats the other three; -1 for none.
int Dominant(const uint8_t (&v)[kRunCount])
{
    for (int i = 0; i < kRunCount; ++i) {
        bool beats = v[i] > 3;
        for (int j = 0; j < kRunCount && beats; ++j) beats = j == i || v[i] > v[j];
        if (beats) return i;
    }
    return -1;
}

}  // namespace

void StrokeAnalysis(const uint8_t* mask, uint8_t* map, int32_t width, int32_t height, int32_t stride)
{
    MDBG(1, "", "", "[%s:%d] %s in \n", AO_STROKE_HERE);
    RunPlanes p{mask, {}, width, height, stride};
    bool ready = width > 2 && height > 2 && stride >= width && int64_t(stride) * height <= 0x7FFFFFFF;
    for (int i = 0; i < kRunCount && ready; ++i)
        ready = AllocByteVector(uint32_t(int64_t(stride) * height), &p.plane[i]) == 1;
    for (int32_t r = 1; ready && r < height - 1; ++r)
        for (int32_t c = 1; c < width - 1; ++c) {
            if (!p.Ink(r, c)) continue;
            uint8_t v[kRunCount];
            v[kVert] = p.At(kVert, r, c) = p.Carried(kVert, r, c, -1, 0);
            // A horizontal run keeps the length counted at its left end.
            const uint8_t left = p.At(kHorz, r, c - 1);
            v[kHorz] = p.At(kHorz, r, c) = left > 0 ? left : uint8_t(p.RunFrom(r, c, 0, 1));
            v[kRise] = p.At(kRise, r, c) = p.Carried(kRise, r, c, -1, 1);
            v[kFall] = p.At(kFall, r, c) = p.Carried(kFall, r, c, -1, -1);
            const int d = Dominant(v);
            if (d >= 0 && v[d] >= kMinRun[d]) map[int64_t(r) * stride + c] = kCode[d];
        }
    for (uint8_t*& plane : p.plane) FreeByteVector(&plane);
    MDBG(1, "", "", "[%s:%d] %s out\n", AO_STROKE_HERE);
}
