/*
 * Finds the skew of a photographed page by trying 21 whole-degree turns of a small black-and-white
 * work image, then applies the winner to the full-size input. CropDeskewForCameraFindArea gets the
 * gray work image, its ratio and its base angle from CameraPrepare, thresholds it, and projects
 * dark and white pixels for each turn. The dark row profile drives the choice of angle, and the
 * white profiles kept in AngleData give FindBounds the crop. Bounds, extent and angle must come
 * from the same turn, as they are combined into the shift of the final rotation.
 */
#include <algorithm>
#include <cstring>
#include <vector>

#include "imagelib/camera/camera_entries.h"
#include "imagelib/camera/camera_frame.h"
#include "imagelib/camera/camera_rotate.h"
#include "imagelib/camera/camera_search_choice.h"
#include "imagelib/services/allocator.h"
#include "imagelib/services/logger.h"

namespace {

constexpr const char* kEntry = "CropDeskewForCameraFindArea";

// White profiles of one turned work image and where they came from.
struct AngleData {
    // Cut to the turn's own H and W by keep, because EdgeScan takes the number of lines from the
    // vector's size.
    std::vector<int32_t> white, whiteCol;
    int32_t maxWhiteRow = 0, maxWhiteCol = 0;
    TurnedExtent ext;
};

}  // namespace

// Moves the mode of the middle window 20 levels toward the other tone and averages the result with
// 128, never going below 128. Mode 200 gives 180 and then 154; mode 120 gives 140 and then 134;
// mode 60 gives 80 and so 128.
int32_t CameraPaperThreshold(const uint8_t* gray, int32_t w, int32_t h, int32_t* mode)
{
    int32_t hist[256] = {};
    int32_t best = 0, count = 0;
    for (int32_t y = 3 * (h >> 3); y < 5 * (h >> 3); ++y)
        for (int32_t x = 3 * (w >> 3); x < 5 * (w >> 3); ++x) {
            const uint8_t g = gray[int64_t(y) * w + x];
            if (++hist[g] > count) best = g, count = hist[g];
        }
    *mode = best;
    const int32_t o = best >= 128 ? best - 20 : best + 20;
    return o <= 128 ? 128 : (o + 128) >> 1;
}

namespace {

// First edge scanning from `from` toward `to`: a line above j whose nine lines beyond it
// are all below j, away from the image's end. Else the last line above j, else
// `none`.
int32_t EdgeScan(const std::vector<int32_t>& v, int32_t from, int32_t to, int32_t j, int32_t none, bool down)
{
    const int32_t n = int32_t(v.size());
    int32_t found = none;
    const int32_t step = down ? -1 : 1;
    for (int32_t i = from; down ? i >= to : i <= to; i += step) {
        if (i < 0 || i >= n || v[i] <= j) continue;
        found = i;
        // Keeps the nine lines read beyond i inside the vector. Nearer the end a line can still be
        // the fallback.
        const bool guarded = down ? i >= 10 : i < n - 11;
        if (!guarded) continue;
        bool clean = true;
        for (int32_t k = 1; k <= 9 && clean; ++k) clean = v[i + step * k] < j;
        if (clean) return i;
    }
    return found;
}

CameraBounds FindBounds(const AngleData& d, bool search)
{
    const int32_t W = d.ext.W, H = d.ext.H;
    if (!search) return {0, H - 1, 0, W - 1};
    // The limits are a tenth of the peak, cut to a whole number: 285 gives 28.
    const int32_t j = int32_t(0.1 * d.maxWhiteRow), k = int32_t(0.1 * d.maxWhiteCol);
    // The fallbacks are crossed: with no line above the limit, upper becomes H - 1 and lower 0,
    // and such a pair goes on to CameraSettleBounds.
    CameraBounds b{EdgeScan(d.white, 3 * (H >> 3), 0, j, H - 1, true), EdgeScan(d.white, 5 * (H >> 3), H - 1, j, 0, false),
             EdgeScan(d.whiteCol, 3 * (W >> 3), 0, k, W - 1, true),
             EdgeScan(d.whiteCol, 5 * (W >> 3), W - 1, k, 0, false)};
    CameraSettleBounds(b, W, H);
    return b;
}

}  // namespace

int32_t CropDeskewForCameraFindArea(const uint8_t* ucpSrcImg, int32_t iW, int32_t iH, uint16_t usR,
                                    uint8_t** ucppDesImg, int32_t* dwpDesW, int32_t* dwpDesH, NIDATA* pNi)
{
    CameraWork work;
    int32_t rc = CameraPrepare(ucpSrcImg, iW, iH, usR, pNi, 300, false, kEntry, work);
    if (rc != 0) return rc;
    const int32_t w = work.w, h = work.h;
    const uint64_t area = uint64_t(w) * h;

    int32_t mode = 0;
    const int32_t th = CameraPaperThreshold(work.gray, w, h, &mode);
    MDBG(kLogPlain, "", "", "[%s:%d] TH=%d \n", kCameraSource, __LINE__, th);
    uint8_t* bw = static_cast<uint8_t*>(AllocateMemory(nullptr, area, kAllocZeroFill));
    if (!bw) {
        FreeMemory(work.gray);
        return CameraLowMemory(kEntry, __LINE__);
    }
    // The side of the threshold that holds the centre's mode is the paper.
    for (uint64_t i = 0; i < area; ++i) {
        const bool above = work.gray[i] > th;
        // The split at 129 fits CameraPaperThreshold: mode 128 yields threshold 128, which it does
        // not exceed, so the paper is then the side at or below the threshold.
        bw[i] = (mode >= 129 ? above : !above) ? 255 : 0;
    }
    MDBG_IMG(0, bw, w, h, w, 2, usR, usR, "CropDeskewCamera_50dpi_BW.tif");
    FreeMemory(work.gray);
    CameraStepTime(work, "Preprocess");

    // One buffer for every angle, sized for the largest turned extent among them.
    TurnedExtent ext[21];
    uint64_t room = 0;
    int32_t maxLines = 0;
    for (int m = -10; m <= 10; ++m) {
        TurnedExtent& e = ext[m + 10];
        e = CameraTurnedExtent(w, h, CameraRadians(m + work.degree), false);
        room = std::max(room, uint64_t(e.W) * e.H);
        maxLines = std::max({maxLines, e.W, e.H});
    }
    // The extra byte keeps the request above zero even when room is 0.
    uint8_t* turned = static_cast<uint8_t*>(AllocateMemory(nullptr, room + 1, kAllocZeroFill));
    if (!turned) {
        FreeMemory(bw);
        return CameraLowMemory(kEntry, __LINE__);
    }
    std::vector<int32_t> dark(size_t(maxLines) + 1), white(dark.size()), whiteCol(dark.size());

    AngleData best, zero;
    int32_t tempMax = 0, tempM = 0;
    CameraAngleShares bestShares{0, 0, 0};
    for (int m = -10; m <= 10; ++m) {
        const TurnedExtent& e = ext[m + 10];
        const int32_t W = e.W, H = e.H;
        MDBG(kLogPlain, "", "", "[%s:%d] i50dpi_deskew_W=%d\n i50dpi_deskew_H=%d\n", kCameraSource, __LINE__, W, H);
        CDFCDeskewOnly(bw, uint64_t(w), uint64_t(h), 0, 0, W, CameraRadians(m + work.degree), H, turned, 1, e.minX,
                       e.minY, pNi);
        // whiteCol adds up over the rows and must restart at 0 for each angle, while dark and
        // white are overwritten row by row.
        std::fill(whiteCol.begin(), whiteCol.end(), 0);
        for (int32_t j = 0; j < H; ++j) {
            const uint8_t* row = turned + int64_t(j) * W;
            int32_t d = 0, wh = 0;
            for (int32_t i = 0; i < W; ++i) {
                d += row[i] <= 128;
                if (row[i] == 255) ++wh, ++whiteCol[i];
            }
            dark[j] = d, white[j] = wh;
        }
        const int32_t B = CameraPeak(dark.data(), H >> 2, 3 * (H >> 2));
        const int32_t maxRow = CameraPeak(white.data(), H >> 2, 3 * (H >> 2));
        const int32_t maxCol = CameraPeak(whiteCol.data(), W >> 2, 3 * (W >> 2));
        int32_t rows[5] = {};
        for (int32_t j = 0; j < H; ++j) {
            const int32_t d = dark[j];
            // Sorts rows by their share of B. With B = 200, rows with 150 or more dark pixels go
            // to class 0, from 100 to class 1, from 50 to class 2, from 1 to class 3, and empty
            // ones to class 4. With B = 0 every row lands in class 0.
            ++rows[d >= 3 * (B >> 2) ? 0 : d >= B >> 1 ? 1 : d >= B >> 2 ? 2 : d > 0 ? 3 : 4];
        }
        int32_t pct[5];
        for (int k = 0; k < 5; ++k) pct[k] = H > 0 ? rows[k] * 100 / H : 0;  // no rows, no share
        MDBG(kLogPlain, "", "",
             "[%s:%d] m=%d :\n percentage[0]=%d\n percentage[1]=%d\n percentage[2]=%d\n percentage[3]=%d\n "
             "percentage[4]=%d\n ProjectToVer_Hist_max_Black=%d\n",
             kCameraSource, __LINE__, m, pct[0], pct[1], pct[2], pct[3], pct[4], B);
        auto keep = [&](AngleData& d) {
            d.white.assign(white.begin(), white.begin() + H);
            d.whiteCol.assign(whiteCol.begin(), whiteCol.begin() + W);
            d.maxWhiteRow = maxRow, d.maxWhiteCol = maxCol, d.ext = e;
        };
        // The unturned pass is kept apart as the fallback for a search in which tempMax stays 0.
        if (m == 0) keep(zero);
        const CameraAngleShares shares{pct[1], pct[2], pct[3]};
        if (CameraAngleWins(shares, tempMax, bestShares)) {
            tempMax = pct[2] + pct[3], tempM = m, bestShares = shares;
            keep(best);
        }
        // The next turn has to start from zeros, or pixels it leaves unwritten would still show
        // this angle.
        std::memset(turned, 0, room);
    }
    FreeMemory(bw);
    FreeMemory(turned);
    MDBG(kLogPlain, "", "", "[%s:%d] tempMax=%d :\n temp_m=%d\n", kCameraSource, __LINE__, tempMax, tempM);
    CameraStepTime(work, "Project");

    // The same test picks the profiles and the angle below; changing one alone would pair bounds
    // with the wrong turn.
    const AngleData& chosen = tempMax > 0 ? best : zero;
    const double radians = CameraRadians(tempMax > 0 ? tempM + work.degree : work.degree);
    const CameraBounds b = FindBounds(chosen, pNi->OutImage.AutoCrop != 0 || pNi->OutImage.Rotate == 0);
    *dwpDesW = work.ratio * (b.right - b.left);
    *dwpDesH = work.ratio * (b.lower - b.upper);
    // Adding the extent's minimum converts a bound from the turned image's own origin to the
    // rotation's coordinates. At ratio 10 with left 12, right 290 and minX -8, the width is 2780
    // and shiftX is 40.
    const int32_t shiftX = work.ratio * (b.left + chosen.ext.minX), shiftY = work.ratio * (b.upper + chosen.ext.minY);
    MDBG(kLogPlain, "", "",
         "[%s:%d] UpperBound=%d\n LowerBound=%d\n LeftBound=%d\n RightBound=%d\n *dwpDesW=%d\n *dwpDesH=%d\n "
         "shift_x=%d\n shift_y=%d\n",
         kCameraSource, __LINE__, b.upper, b.lower, b.left, b.right, *dwpDesW, *dwpDesH, shiftX, shiftY);

    const int32_t p = CameraOutputLayout(pNi);
    const uint64_t bytes = uint64_t(*dwpDesW) * uint64_t(*dwpDesH) * p;
    uint8_t* out = CameraReplaceOutput(ucppDesImg, bytes);
    if (!out) return CameraLowMemory(kEntry, __LINE__);
    // Output pixels the rotation leaves unwritten stay white.
    std::memset(out, 255, bytes);
    // The angle found on the reduced image holds unchanged at full size; just the shifts and sizes
    // needed scaling by work.ratio.
    CDFCDeskewOnly(ucpSrcImg, uint64_t(iW), uint64_t(iH), 0, 0, *dwpDesW, radians, *dwpDesH, out, p, shiftX, shiftY,
                   pNi);
    pNi->OutImage.ImageWidth = uint32_t(*dwpDesW);
    pNi->OutImage.ImageHeight = uint32_t(*dwpDesH);
    MDBG_IMG(0, out, *dwpDesW, *dwpDesH, p * *dwpDesW, p == 3 ? 4 : 2, usR, usR, "CropDeskewForCamera_ucppDesImg.tif");
    CameraStepTime(work, "Rotate");
    MDBG(kLogPlain, "", "", "[%s:%d] %s out(Success): \n", kCameraSource, __LINE__, kCameraSource);
    return 0;
}
