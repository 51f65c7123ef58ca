// The working record of one call of the histogram method of blank_page2 and its stages:
// histogram levels and backing whitening, information points, the verdict.
#pragma once

#include <cstdint>

#include <vector>

#include "imagelib/blankpage/page_marks.h"
#include "veltro/nidata.h"

// A point (nNum unused, nX/nY its thumbnail position) or a class (point count, start
// position, bounding box in thumbnail coordinates).
struct InfoData {
    int32_t nNum, nX, nY, nMinX, nMinY, nMaxX, nMaxY;
};

constexpr int32_t kInfoListSize = 7001;

struct BlankPageWork {
    // The page.
    PageLuma page;
    int32_t width = 0, height = 0, resolution = 0;
    double user = 0;
    uint8_t backingColour = 0;  // InImage.BackgroundColor: 0 black, 255 white

    // Parameters.
    int32_t scale = 1, new_width1 = 0, new_height1 = 0, W_dif8 = 0, H_dif8 = 0;
    int32_t MinWidth = 0, Width10mm = 0, Width5mm = 0, nDensityScale = 0;
    int32_t nInfoContrast = 0, nEdgeStep = 0, AreaTH = 0, nMaxNumInfo = 0;

    // The thumbnail: rows of nThumbWidth samples; nThumbHeight may be lowered. Sample (r, c)
    // is page pixel (width - 1 - (nThumbWidth - 1 - c) scale, height - 1 - (rows - 1 - r) scale)
    // with the thumbnail's first height in rows, at every depth.
    uint8_t* pThumb = nullptr;
    int32_t nThumbWidth = 0, nThumbHeight = 0, thumbRows = 0;
    std::vector<uint8_t> painted;  // 1 where the whitening painted the backing out

    // Levels (histogram stage).
    bool IsSaturated = false;
    int32_t FirstPeakLevel = 0, SecondPeakLevel = 0, FirstPeakNum = 0, SecondPeakNum = 0;
    int32_t ValleyLevel = 0, nMaxHistValue = 0, nMaxHistIndex = 0, NumOfPeak = 0;
    int32_t PaperLevel = 0, BackLevel = 0;
    int32_t TonePeaks = 0;  // peaks holding a share of the samples that makes them an area's tone
    bool WhiteningPermitted = false;
    bool BackingWhitened = false;  // the whitening painted the backing out
    // With three or more peaks no paper level is chosen; the levels taking the page's main
    // peak as the paper, tried when they paint a plain sheet's backing out (valid if so).
    struct MainPeakLevels {
        bool valid = false;
        int32_t paper = 0, back = 0, valley = 0;
    } MainPeak;

    InfoData* pInfoList = nullptr;
    InfoData* pClassList = nullptr;
};

// The page pixels a box of thumbnail samples stands for: each sample the `scale` pixels
// centred on it, on the grid anchored at the bottom right (MakeThumbnail).
Blob PageBoxOfSamples(const BlankPageWork& work, int32_t minX, int32_t minY, int32_t maxX, int32_t maxY);

// Stage results besides the verdicts 0 (not blank) and 1 (blank).
constexpr int32_t kStageGoOn = 2;

// Histogram, paper and backing levels, and the backing painted white in the thumbnail.
// Returns kStageGoOn, -4000 (no usable histogram) or -4001.
int32_t HistogramLevels(BlankPageWork& work);

// Paints the backing outside the paper white, when the levels permit it and the paper
// mask, cleaned of dots, has a middle row and column (with anyThird: one row and one column
// of those at a third, half and two thirds) that cross the sheet's outline only. Returns
// kStageGoOn or -4001.
int32_t WhitenBacking(BlankPageWork& work, bool anyThird = false);

// Information points, grouping and the verdict: 1 blank, 0 not blank, -4001.
int32_t InformationVerdict(BlankPageWork& work);
