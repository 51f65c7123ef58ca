// Small images of the toolkit tests: random planes, new each run
// (tests/sampling/run_seed.h), and ZRImage views of them.
#pragma once

#include <cstdint>
#include <random>
#include <vector>

#include "imagelib/toolkit/records.h"
#include "tests/sampling/run_seed.h"

// w x h bytes, each `on` with the given chance in percent, else `off`.
inline std::vector<uint8_t> RandomPlane(int32_t w, int32_t h, int percent, uint32_t salt, uint8_t on = 1,
                                        uint8_t off = 0)
{
    std::mt19937 rng(run_seed::For(salt));
    std::uniform_int_distribution<int> d(0, 99);
    std::vector<uint8_t> p(size_t(w) * size_t(h));
    for (uint8_t& v : p) v = d(rng) < percent ? on : off;
    return p;
}

inline ZRImage GrayView(std::vector<uint8_t>& pixels, int32_t w, int32_t h, int32_t bytesPerLine = 0)
{
    ZRImage image{};
    image.ucpData = pixels.data();
    image.iWidth = w;
    image.iHeight = h;
    image.iBytesPerLine = bytesPerLine ? bytesPerLine : w;
    image.ucBitsPerPixel = 8;
    image.usXResolution = image.usYResolution = 300;
    return image;
}

// An int32 ZRBuf grown by the toolkit (kind 2); release with FreeMemory(cpBuf).
inline ZRBuf PlainBuf()
{
    ZRBuf b{};
    b.iStorageKind = ZR_STORAGE_PLAIN;
    return b;
}
