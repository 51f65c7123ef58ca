// Reduction of a page to a lower resolution, first in height (two source lines and one
// weight table entry per source line), then in width in place.
//
// The line weight table holds, per source line, the accumulator after that line: an
// entry of a million or more emits an output line, mixing the current and the previous
// source line by the overshoot. Entry 0 emits the first source line unchanged; the line
// weight is the ratio of the resolutions (rounded up), so the lines keep their scale
// down the page and at least RealLine lines come due, of which RealLine are written. The
// reduction must be below the source resolution: every entry then stays under two
// million, so no source line emits more than one output line and the output never
// outgrows the source rows.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "backend/acquisition/resolution_change.h"

void* (*g_pfnScaleAlloc)(size_t) = std::malloc;

namespace {

constexpr int64_t kMillion = 1000000;
constexpr int64_t kHalf = kMillion / 2;  // mixes round to the nearest level

// Scaler state of the page in hand.
uint8_t* g_pCurLineBuf = nullptr;
uint8_t* g_pPreLineBuf = nullptr;
int64_t* g_pMultiPtr = nullptr;   // line weight table, Length + 10 entries
int64_t* g_pCurPtr = nullptr;     // cursor into it
int64_t g_nTableEntries = 0;
int64_t yoffset = 0;              // output lines produced so far for the page
int64_t RealLine = 0;             // output lines expected
int64_t g_nSourceLines = 0;       // source lines taken so far for the page

int SamplesOf(const IP_IMAGEINFO& info)
{
    return info.mode == 2 ? 3 : 1;
}

// Output pixel 0 is source pixel 0; each further one mixes the source pair (p - 1, p)
// once the accumulator passes a million. Writes stay at or behind the pair being read,
// which makes DesPtr == SrcPtr safe.
void ReduceGrayColorRow(uint8_t* dst, const uint8_t* src, int64_t width, int64_t realPixel,
                        int samples)
{
    const auto wei = static_cast<int64_t>(static_cast<float>(realPixel) * 1000000.0f /
                                          static_cast<float>(width));
    for (int ch = 0; ch < samples; ++ch)
        dst[ch] = src[ch];
    int64_t c = wei;
    int64_t p = 1;
    for (int64_t written = 1; written < realPixel;) {
        if (c >= kMillion) {
            const uint8_t* earlier = src + (p - 1) * samples;
            const uint8_t* later = src + p * samples;
            for (int ch = 0; ch < samples; ++ch)
                dst[written * samples + ch] = static_cast<uint8_t>(
                    (earlier[ch] * (c - kMillion) + later[ch] * (2 * kMillion - c) + kHalf) / kMillion);
            c -= kMillion;
            ++written;
        } else if (p < width - 1) {
            c += wei;
            ++p;
        } else {
            // The single-precision weight fell short of the row's end: the remaining
            // pixels repeat the last source pixel rather than read past the row.
            for (; written < realPixel; ++written)
                for (int ch = 0; ch < samples; ++ch)
                    dst[written * samples + ch] = src[(width - 1) * samples + ch];
        }
    }
}

// Nearest neighbour; each output byte is completed before it is stored, so the row may
// be reduced in place.
void ReduceLineartRow(uint8_t* dst, const uint8_t* src, int64_t width, int64_t realPixel)
{
    const double step = static_cast<double>(width) / static_cast<double>(realPixel);
    uint8_t byte = 0;
    for (int64_t j = 0; j < realPixel; ++j) {
        const int64_t c = std::min<int64_t>(static_cast<int64_t>(step * static_cast<double>(j)),
                                            width - 1);
        byte = static_cast<uint8_t>(byte | (GetPixelValue(src, c) << (7 - (j & 7))));
        if ((j & 7) == 7 || j == realPixel - 1) {
            dst[j >> 3] = byte;
            byte = 0;
        }
    }
}

}  // namespace

void CloseScale()
{
    std::free(g_pCurLineBuf);
    std::free(g_pPreLineBuf);
    std::free(g_pMultiPtr);
    g_pCurLineBuf = g_pPreLineBuf = nullptr;
    g_pMultiPtr = g_pCurPtr = nullptr;
    g_nTableEntries = 0;
}

int OpenScale(uint16_t DeleteRes, const IP_IMAGEINFO* pInfo)
{
    const int64_t ScanLine = pInfo->Length;
    RealLine = DeleteRes * ScanLine / pInfo->YRes;
    CloseScale();
    const auto lineBytes = static_cast<size_t>(std::max<int64_t>(pInfo->BytesPerLine, 1));
    const int64_t entries = std::max<int64_t>(pInfo->Length, 0) + 10;
    g_pCurLineBuf = static_cast<uint8_t*>(g_pfnScaleAlloc(lineBytes));
    g_pPreLineBuf = static_cast<uint8_t*>(g_pfnScaleAlloc(lineBytes));
    g_pMultiPtr = static_cast<int64_t*>(g_pfnScaleAlloc(static_cast<size_t>(entries) * sizeof(int64_t)));
    if (!g_pCurLineBuf || !g_pPreLineBuf || !g_pMultiPtr) {
        CloseScale();
        return -1;
    }
    std::memset(g_pPreLineBuf, 0, lineBytes);
    g_nTableEntries = entries;
    g_pCurPtr = g_pMultiPtr;

    // Mapping the first line onto the first and the last onto the last would squeeze the
    // page by up to two output lines: RealLine is rounded down.
    const int64_t Wei = (int64_t{DeleteRes} * kMillion + pInfo->YRes - 1) / pInfo->YRes;
    g_pMultiPtr[0] = kMillion;
    for (int64_t j = 1; j < entries; ++j) {
        const int64_t sum = g_pMultiPtr[j - 1] + Wei;
        g_pMultiPtr[j] = sum > kMillion ? Wei + g_pMultiPtr[j - 1] % kMillion : sum;
    }
    return 0;
}

int64_t DeleteYLines(uint8_t* DesPtr, const uint8_t* SrcPtr, int64_t Length,
                     const IP_IMAGEINFO* pInfo)
{
    if (Length <= 0 || !g_pMultiPtr)
        return 0;
    const int64_t bpl = pInfo->BytesPerLine;
    const bool lineart = pInfo->mode == 0;
    const int64_t* tableEnd = g_pMultiPtr + g_nTableEntries;
    std::memcpy(g_pCurLineBuf, SrcPtr, static_cast<size_t>(bpl));
    int64_t consumed = 0;
    int64_t n = 0;
    // Lines past RealLine would lie below the page that the output describes.
    while (consumed < Length && g_pCurPtr < tableEnd && yoffset + n < RealLine) {
        int64_t& e = *g_pCurPtr;
        if (e < kMillion) {
            std::swap(g_pCurLineBuf, g_pPreLineBuf);
            if (++consumed < Length)
                std::memcpy(g_pCurLineBuf, SrcPtr + consumed * bpl, static_cast<size_t>(bpl));
            ++g_pCurPtr;
            continue;
        }
        e -= kMillion;
        const int64_t d = e;
        uint8_t* out = DesPtr + n * bpl;
        if (lineart) {
            std::memcpy(out, g_pCurLineBuf, static_cast<size_t>(bpl));
        } else {
            for (int64_t k = 0; k < bpl; ++k)
                out[k] = static_cast<uint8_t>(
                    (g_pCurLineBuf[k] * (kMillion - d) + g_pPreLineBuf[k] * d + kHalf) / kMillion);
        }
        ++n;
    }
    if (n == 0)
        std::memcpy(DesPtr, g_pPreLineBuf, static_cast<size_t>(bpl));
    return n;
}

void DeleteXPoints(uint8_t* DesPtr, const uint8_t* SrcPtr, uint16_t DeleteRes,
                   const IP_IMAGEINFO* pInfo, int64_t Lines)
{
    const int64_t width = pInfo->Width;
    const int64_t realPixel = DeleteRes * width / pInfo->XRes;
    if (realPixel <= 0 || realPixel >= width)
        return;
    const int samples = SamplesOf(*pInfo);
    const bool lineart = pInfo->mode == 0;
    const int64_t outRow = lineart ? (realPixel + 7) / 8 : realPixel * samples;
    for (int64_t row = 0; row < Lines; ++row) {
        uint8_t* dst = DesPtr + row * outRow;
        const uint8_t* src = SrcPtr + row * pInfo->BytesPerLine;
        if (lineart)
            ReduceLineartRow(dst, src, width, realPixel);
        else
            ReduceGrayColorRow(dst, src, width, realPixel, samples);
    }
}

int64_t DeleteXYPixel(uint8_t* DesPtr, const uint8_t* SrcPtr, uint16_t DeleteRes, int64_t Length,
                      const IP_IMAGEINFO* pInfo)
{
    // Only a true reduction keeps the output inside the source rows.
    if (DeleteRes == 0 || DeleteRes >= pInfo->YRes || DeleteRes >= pInfo->XRes)
        return -1;
    // A page is open from its first strip until its end closes the scaler.
    if (!g_pMultiPtr && OpenScale(DeleteRes, pInfo) != 0)
        return -1;
    const int64_t n = DeleteYLines(DesPtr, SrcPtr, Length, pInfo);
    DeleteXPoints(DesPtr, DesPtr, DeleteRes, pInfo, n);
    yoffset += n;
    g_nSourceLines += Length;
    // A page reduced below 2 lines gives more lines than RealLine; a page whose source
    // lines are all taken ends too, so the next page starts afresh.
    if (yoffset >= RealLine || g_nSourceLines >= pInfo->Length) {
        yoffset = 0;
        g_nSourceLines = 0;
        CloseScale();
    }
    return n;
}
