// The steps of the gray-quality engine: work-image resampling, histogram analysis, tone
// mapping and the text, edge and corner checks. Work images are packed 8-bit rows.
#pragma once

#include <cstdint>

// Prefixes of the engine's trace lines, by depth.
constexpr const char* kGrayTrace1 = "   ";
constexpr const char* kGrayTrace2 = "      ";
constexpr const char* kGrayTrace3 = "        ";

// Peaks and range of the histogram, owned by the engine across its steps.
struct GrayLevels {
    uint8_t top = 0;              // level of the largest count
    uint8_t top_highlight = 255;  // level of the largest count from 174 up
    uint8_t LevelBeg = 255;
    uint8_t LevelEnd = 0;
    uint8_t OriTopHigh = 0;
    uint8_t OriTop = 0;
    uint64_t insert_h = 0;        // uniform rows at the bottom of the work image
};

// Work-image size for a page: times = long side / 1000 reduces by times; under 1000
// pixels the page is enlarged by f (times = -f) to a long side of at least 2000.
// A page with a zero side gives 0 x 0.
struct WorkGeometry {
    int64_t times = 0;
    uint64_t w = 0, h = 0;
};
WorkGeometry GrayWorkGeometry(uint64_t width, uint64_t height);

// Work image of new_w x new_h: enlarged by replication (times < 0, by -times) or
// reduced by smoothed subsampling (times > 0). Always 0.
int ReduceEnlarge(const uint8_t* in, uint8_t* out, uint64_t width, uint64_t height, uint64_t new_w,
                  uint64_t new_h, int64_t times);
// Subsampling by the steps with a light smoothing (centre one half, each neighbour one
// sixteenth); border pixels are taken as they are. *outH and *outW receive the size;
// when they enter non-zero they bound the rows and columns written (out's capacity).
// type 8 (gray) or 24 (three bytes a pixel, each byte smoothed with its neighbours'
// same byte); other types write nothing.
void ShrinkingOri(const uint8_t* in, uint8_t* out, uint16_t type, int64_t width, int64_t height,
                  int64_t* outH, int64_t* outW, uint64_t ystep, uint64_t xstep, int32_t reserve);

// An image held as row pointers. The first member is neither read nor written here.
struct PGImage {
    uint64_t reserved;
    uint8_t** Data2;  // one pointer a row
    uint16_t bits;    // 8 gray, 24 three bytes a pixel
    uint64_t width;   // pixels
    uint64_t height;  // rows
};

// Row-pointer resamplers that nothing in the library calls. Shrinking takes every
// ystep-th row and xstep-th column (sizes rounded up), each sample the 3 x 3 mean
// around it (border samples as they are); Zooming repeats each pixel xfactor times and
// each row yfactor times. The output rows are one AllocByteMatrix block that the caller
// releases with FreeByteMatrix; other bits, zero steps or factors, an empty input or a
// size beyond 32 bits leave outData without rows.
void Shrinking(const PGImage* inData, PGImage* outData, uint32_t ystep, uint32_t xstep, int32_t reserve);
void Zooming(const PGImage* inData, PGImage* outData, uint32_t yfactor, uint32_t xfactor, int32_t reserve);

// Histogram of levels 1..254 and the level state; option 0 first analysis (also marks
// and whitens the uniform bottom rows), 1 re-analysis.
void Initial(uint8_t* table, uint64_t* nr, uint8_t* work, uint64_t w, uint64_t h, GrayLevels& levels,
             int32_t option);
void FindMax(const uint64_t* nr, uint8_t* top, uint8_t* top_highlight);
void ScaleSum(const uint64_t* nr, uint64_t* tmp, uint64_t* tmp2);
int MarkOnIt(const uint64_t* nr, int32_t* MarkLow, int32_t* MarkTop, int32_t* WhiteMark, uint8_t top_highlight,
             uint8_t top);

void highlight_up(uint8_t* table, uint64_t* nr, int32_t point, uint8_t option);
void auto_level(uint64_t size, uint8_t* table, uint64_t* nr, uint8_t OriTop, uint8_t OriTopHigh, uint8_t top,
                uint8_t top_highlight, int32_t option, int32_t displacement);
void FinalColor(uint8_t* out, const uint8_t* in, const uint8_t* work, const uint8_t* table, int64_t size,
                int64_t new_size, uint8_t option);

// -1 out of memory, 0 no text, 1 text.
int CheckWord(const uint8_t* work, uint64_t w, uint64_t h, uint64_t insert_h, uint8_t top_highlight,
              int32_t option);
void CheckEdge(const uint8_t* work, uint64_t h, uint64_t w, uint64_t* ShiftPixelTop, uint64_t* ShiftPixelDown,
               uint64_t* ShiftPixelLeft, uint64_t* ShiftPixelRight, uint8_t* MainColor, uint8_t* MarkedColor);
void SetCrop(int32_t set);
// corners: height then width for corners A (top left), B, C, D. Result: bits of the
// corners found (A 1, B 2, C 4, D 8).
int CutCorner(const uint8_t* work, uint64_t* corners, uint64_t h, uint64_t w);
int CutCornerBlack(const uint8_t* work, uint64_t* corners, uint64_t h, uint64_t w);

// Head of the engine's trace lines "[file:line]" (without the routine's name).
#define GRAY_HERE VeltroSourceName(__FILE__), __LINE__
