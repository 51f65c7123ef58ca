/*
 * Searches the skew in steps below a degree, on the page box alone, and trims what background
 * remains. CropDeskewForCameraFindArea2 thresholds the box, turns it by each step of
 * CameraSkewSteps and lets BandScore rate the dark rows, a low score meaning steep edges of the
 * dark band. The chosen angle is applied to the box again for PageBounds, then to the full-size
 * input. BoxCorner supplies the offset between these two, since the box has its own origin.
 * CDFCFillEdge makes the last cut from a temporary crop into the caller's image, so the final size
 * is known only after it.
 */
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "imagelib/camera/camera_entries.h"
#include "imagelib/camera/camera_fill_edge.h"
#include "imagelib/camera/camera_frame.h"
#include "imagelib/camera/camera_geometry.h"
#include "imagelib/camera/camera_page_box.h"
#include "imagelib/camera/camera_rotate.h"
#include "imagelib/camera/camera_search_choice.h"
#include "imagelib/services/allocator.h"
#include "imagelib/services/logger.h"

namespace {

constexpr const char* kEntry = "CropDeskewForCameraFindArea2";

}  // namespace

// Returns 49 offsets in degrees, the smallest turns first: 0, 0.2, -0.2, 0.4, -0.4 and so on to
// 4.8 and -4.8. The sum is built by repeated addition, so values carry tiny rounding errors and
// should not be compared for equality with literals.
std::vector<double> CameraSkewSteps()
{
    std::vector<double> steps{0.0};
    double v = 0.0;
    for (int i = 1; i < 25; ++i) {
        v += 0.2;
        for (double d : {v, -v}) steps.push_back(std::fabs(d) < 1e-10 ? 0.0 : d);
    }
    return steps;
}

namespace {

// Scores the darkest band of rows in one turned search image: small when the text rows
// stand sharp. `bandWidth` and `darkRow` carry over from pass to pass.
struct BandScore {
    // These widths can only grow from pass to pass, so the order of the passes matters and a new
    // image needs a fresh BandScore.
    int32_t bandWidth[6] = {};
    int32_t darkRow = 0;

    int32_t Limit(const std::vector<int32_t>& dark, int32_t H, bool* zero)
    {
        const int32_t lo = 3 * (H >> 3), hi = 5 * (H >> 3);
        int32_t b = 0;
        for (int32_t j = lo + 1; j < hi; ++j)
            if (dark[j] > b) b = dark[j], darkRow = j;
        // Five limits step down from the peak by an eighth each: b = 160 gives q = 20 and the
        // limits 140, 120, 100, 80 and 60. A row must lie above a limit to extend that limit's
        // run.
        const int32_t q = b >> 3;
        int32_t run[5] = {};
        for (int32_t k = lo; k < H - lo; ++k)
            for (int l = 0; l < 5; ++l) {
                if (dark[k] > b - (l + 1) * q) {
                    ++run[l];
                    continue;
                }
                // A run is recorded when a lower row ends it, and then only up to row hi; one
                // still open when the loop ends is not counted.
                if (run[l] > bandWidth[l] && k <= hi) bandWidth[l] = run[l];
                run[l] = 0;
            }
        for (int j = 1; j <= 4; ++j)
            if (bandWidth[j] > 10 && bandWidth[j] < 9 * (H >> 3) && std::abs(bandWidth[j] - bandWidth[j - 1]) <= 9) {
                bandWidth[5] = bandWidth[j];
                break;
            }
        *zero = b > 0 && bandWidth[0] <= 9 && bandWidth[0] == bandWidth[1] && bandWidth[1] == bandWidth[2] &&
                bandWidth[2] == bandWidth[3];
        // The band is then at most 9 rows wide and equally wide from seven eighths down to half of
        // the peak, which takes the best score, 0, without looking at its flanks.
        if (*zero) return 0;
        // The dark row of an earlier, taller pass may lie beyond this one.
        const int32_t r = std::min(darkRow, H - 1);
        if (r < 0) return 0;
        // Half the dark count of the band's row marks where the band ends on both sides.
        const int32_t half = dark[r] >> 1;
        int32_t c5 = 0, c6 = 0, c7 = 0;
        // Counts a row at three heights and stops the walk at the first row below half. With a
        // half of 100, a row of 150 raises c5 and c6, and a row of 180 raises c7 too.
        auto visit = [&](int32_t j) {
            if (dark[j] < half) return false;
            ++c5, c6 += dark[j] >= half + 40, c7 += dark[j] >= half + 80;
            return true;
        };
        for (int32_t j = r; j >= 1 && visit(j); --j) {
        }
        for (int32_t j = r + 1; j < H && visit(j); ++j) {
        }
        // Since c5 >= c6 >= c7, the sum equals twice c5 - c7, the number of rows on the slopes
        // between half and half + 80. Counts of 20, 16 and 12 give 4 + 4 + 8 = 16; steeper flanks
        // give less.
        return std::abs(c6 - c7) + std::abs(c5 - c6) + std::abs(c5 - c7);
    }
};

// First clean edge from `from` toward the image end at 6 % of the peak: a line above j
// whose nine lines beyond it are all below j; `none` when there is none.
int32_t CleanEdge(const std::vector<int32_t>& v, int32_t n, int32_t from, int32_t j, bool down, int32_t none)
{
    if (down) {
        // Stopping at 10 keeps i - 9 inside the profile; the other direction stops short of n - 11
        // for the same reason.
        for (int32_t i = from; i >= 10; --i) {
            bool clean = v[i] > j;
            for (int k = 1; k <= 9 && clean; ++k) clean = v[i - k] < j;
            if (clean) return i;
        }
    } else {
        for (int32_t i = from; i < n - 11; ++i) {
            bool clean = v[i] > j;
            for (int k = 1; k <= 9 && clean; ++k) clean = v[i + k] < j;
            if (clean) return i;
        }
    }
    return none;
}

CameraBounds PageBounds(const uint8_t* turned, int32_t W, int32_t H, bool search)
{
    if (!search) return {0, H - 1, 0, W - 1};
    std::vector<int32_t> white(size_t(H) + 1, 0), whiteCol(size_t(W) + 1, 0);
    for (int32_t y = 0; y < H; ++y)
        for (int32_t x = 0; x < W; ++x)
            if (turned[int64_t(y) * W + x] == 255) ++white[y], ++whiteCol[x];
    // A peak of 480 gives 28.8 and so the limit 28.
    const int32_t j = int32_t(0.06 * CameraPeak(white.data(), H >> 2, 3 * (H >> 2)));
    const int32_t jc = int32_t(0.06 * CameraPeak(whiteCol.data(), W >> 2, 3 * (W >> 2)));
    // A side without a clean edge falls back to its own image border, so nothing is cut there.
    CameraBounds f{CleanEdge(white, H, 3 * (H >> 3), j, true, 0), CleanEdge(white, H, 5 * (H >> 3), j, false, H - 1),
            CleanEdge(whiteCol, W, 3 * (W >> 3), jc, true, 0), CleanEdge(whiteCol, W, 5 * (W >> 3), jc, false, W - 1)};
    CameraSettleBounds(f, W, H);
    return f;
}

// Smallest turned coordinate of the box corners.
void BoxCorner(const PageBox& b, double cs, double sn, int32_t* boxX, int32_t* boxY)
{
    // Turns the four corners by x cos + y sin and y cos - x sin, in coordinates of the whole work
    // image. At angle 0 a box with left 40 and top 25 yields boxX 40 and boxY 25.
    int32_t xs[4] = {int32_t(b.left * cs + b.top * sn), int32_t(b.top * sn + b.right * cs),
                     int32_t(b.left * cs + b.bottom * sn), int32_t(b.bottom * sn + b.right * cs)};
    int32_t ys[4] = {int32_t(-b.left * sn + b.top * cs), int32_t(b.top * cs - b.right * sn),
                     int32_t(-b.left * sn + b.bottom * cs), int32_t(b.bottom * cs - b.right * sn)};
    CDFCMinToFront(xs);
    CDFCMinToFront(ys);
    *boxX = xs[0], *boxY = ys[0];
}

struct Buffers {
    // Owned here and released by the destructor, so each return after buf exists frees them. A
    // copy of the struct would free them twice, and a pointer freed early must be set to null.
    uint8_t *full = nullptr, *search = nullptr, *bound = nullptr, *turned = nullptr, *crop = nullptr;
    ~Buffers()
    {
        for (uint8_t* p : {full, search, bound, turned, crop}) FreeMemory(p);
    }
};

uint8_t* Take(uint64_t bytes)
{
    // A request for 0 bytes becomes 1, so an empty size is not passed to the allocator.
    return static_cast<uint8_t*>(AllocateMemory(nullptr, bytes ? bytes : 1, kAllocZeroFill));
}

}  // namespace

int32_t CropDeskewForCameraFindArea2(const uint8_t* ucpSrcImg, int32_t iW, int32_t iH, uint16_t usR,
                                     uint8_t** ucppDesImg, int32_t* dwpDesW, int32_t* dwpDesH, NIDATA* pNi)
{
    CameraWork work;
    const int32_t rc = CameraPrepare(ucpSrcImg, iW, iH, usR, pNi, 600, true, kEntry, work);
    if (rc != 0) return rc;
    const int32_t w = work.w, h = work.h;
    Buffers buf;
    buf.full = Take(uint64_t(w) * h);
    if (!buf.full) {
        // work.gray is not part of Buffers and has to be freed by hand on each path until the
        // search images are filled.
        FreeMemory(work.gray);
        return CameraLowMemory(kEntry, __LINE__);
    }
    const PageBox box = CameraPageBox(work.gray, w, h, buf.full);
    MDBG_IMG(0, buf.full, w, h, w, 2, usR, usR, "CropDeskewCamera_ucp50dpiBWFULLImg.tif");
    const int32_t th = CameraBoxThreshold(work.gray, w, h, box);
    // Both box ends are inclusive: left 40 and right 439 make k = 400.
    const int32_t k = box.right - box.left + 1, n = box.bottom - box.top + 1;
    buf.search = Take(uint64_t(k) * n);
    buf.bound = buf.search ? Take(uint64_t(k) * n) : nullptr;
    if (!buf.bound) {
        FreeMemory(work.gray);
        return CameraLowMemory(kEntry, __LINE__);
    }
    for (int32_t y = 0; y < n; ++y)
        for (int32_t x = 0; x < k; ++x) {
            const uint8_t v = work.gray[int64_t(box.top + y) * w + box.left + x] > th ? 255 : 0;
            buf.search[int64_t(y) * k + x] = buf.bound[int64_t(y) * k + x] = v;
        }
    MDBG_IMG(0, buf.search, k, n, k, 2, usR, usR, "CropDeskewForCamera_ucp50dpiBWImg.tif");
    FreeMemory(work.gray);
    CameraStepTime(work, "Preprocess");

    // Room for the largest turn of all passes.
    const std::vector<double> steps = CameraSkewSteps();
    std::vector<TurnedExtent> ext;
    uint64_t room = 0;
    int32_t maxRows = 0;
    for (double d : steps) {
        ext.push_back(CameraTurnedExtent(k, n, CameraRadians(d + work.degree), true));
        room = std::max(room, uint64_t(ext.back().W) * ext.back().H);
        maxRows = std::max(maxRows, ext.back().H);
    }
    buf.turned = Take(room);
    if (!buf.turned) return CameraLowMemory(kEntry, __LINE__);
    std::vector<int32_t> dark(size_t(maxRows) + 1, 0);
    BandScore score;
    int32_t bestLimit = 1000000;
    double bestD = 0.0;
    for (size_t s = 0; s < steps.size(); ++s) {
        const double d = steps[s];
        const TurnedExtent& e = ext[s];
        // Clearing the whole room, not just this turn's extent, removes the previous pass; pixels
        // the turn leaves unwritten then read as 0 and count as dark.
        std::memset(buf.turned, 0, room);
        CDFCDeskewOnly(buf.search, uint64_t(k), uint64_t(n), 0, 0, e.W, CameraRadians(d + work.degree), e.H,
                       buf.turned, 1, e.minX, e.minY, pNi);
        for (int32_t j = 0; j < e.H; ++j) {
            const uint8_t* row = buf.turned + int64_t(j) * e.W;
            dark[j] = int32_t(std::count_if(row, row + e.W, [](uint8_t p) { return p <= 128; }));
        }
        bool zero = false;
        const int32_t limit = score.Limit(dark, e.H, &zero);
        // Drops the best score to 0 before the comparison, so CameraBandPassWins sees this pass as
        // level with the best and has bestD to decide by.
        if (zero) bestLimit = 0;
        MDBG(kLogPlain, "", "", "[%s:%d]\n d=%f : \n limit=%d \n", kCameraSource, __LINE__, d, limit);
        if (CameraBandPassWins(limit, d, bestLimit, bestD)) bestLimit = limit, bestD = d;
    }
    FreeMemory(buf.search);
    buf.search = nullptr;
    MDBG(kLogPlain, "", "", "[%s:%d] \n tempMax=%d :\n temp_d=%f\n", kCameraSource, __LINE__, bestLimit, bestD);
    CameraStepTime(work, "Project");

    const double radians = CameraRadians(bestD + work.degree);
    int32_t boxX = 0, boxY = 0;
    BoxCorner(box, std::cos(radians), std::sin(radians), &boxX, &boxY);
    // bestD is one of the steps, so this extent was already counted in room and the turned buffer
    // is large enough.
    const TurnedExtent e = CameraTurnedExtent(k, n, radians, true);
    std::memset(buf.turned, 0, room);
    CDFCDeskewOnly(buf.bound, uint64_t(k), uint64_t(n), 0, 0, e.W, radians, e.H, buf.turned, 1, e.minX, e.minY, pNi);
    const CameraBounds f = PageBounds(buf.turned, e.W, e.H, pNi->OutImage.AutoCrop != 0 || pNi->OutImage.Rotate == 0);
    // The bounds are inclusive here: at ratio 2, left 10 and right 309 give a width of 600.
    int32_t desW = work.ratio * (f.right - f.left + 1), desH = work.ratio * (f.lower - f.upper + 1);
    // The bounds are relative to the turned box, while the final rotation reads the whole input,
    // so the box's turned corner is added before scaling.
    const int32_t shiftX = work.ratio * (f.left + boxX), shiftY = work.ratio * (f.upper + boxY);
    // Takes both sizes by pointer, so the byte count must be computed after it.
    CameraSnapToInput(bestD, iW, iH, &desW, &desH);
    MDBG(kLogPlain, "", "",
         "[%s:%d] UpperBound=%d\n LowerBound=%d\n LeftBound=%d\n RightBound=%d\n *dwpDesW=%d\n *dwpDesH=%d\n "
         "shift_x=%d\n shift_y=%d\n",
         kCameraSource, __LINE__, f.upper, f.lower, f.left, f.right, desW, desH, shiftX, shiftY);

    const int32_t p = CameraOutputLayout(pNi);
    const uint64_t bytes = uint64_t(p) * uint64_t(desW) * uint64_t(desH);
    // A separate buffer is needed because CDFCFillEdge copies with memcpy from its source into
    // out, and the two must not overlap. It starts as zeros, which lie outside the mask once the
    // page's level exceeds 60.
    buf.crop = Take(bytes);
    if (!buf.crop) return CameraLowMemory(kEntry, __LINE__);
    // Sized for the uncut crop, the largest result CDFCFillEdge can produce; after a cut just the
    // first part of the buffer holds pixels.
    uint8_t* out = CameraReplaceOutput(ucppDesImg, bytes);
    if (!out) return CameraLowMemory(kEntry, __LINE__);
    std::memset(out, 255, bytes);
    CDFCDeskewOnly(ucpSrcImg, uint64_t(iW), uint64_t(iH), 0, 0, desW, radians, desH, buf.crop, p, shiftX, shiftY,
                   pNi);
    pNi->OutImage.ImageWidth = uint32_t(desW);
    pNi->OutImage.ImageHeight = uint32_t(desH);
    // InImage describes the crop from here on. For colour, CDFCFillEdge writes the size it was
    // given back into Pixel and Line, which matches these values.
    pNi->InImage.Line = uint32_t(desH);
    pNi->InImage.Pixel = uint32_t(desW);
    pNi->InImage.BytesPerLine = uint32_t(p * desW);
    uint32_t cutW = 0, cutH = 0;
    const int32_t frc = CDFCFillEdge(buf.crop, desW, desH, usR, out, &cutW, &cutH, pNi);
    // On this path the caller's sizes stay unwritten, and its image pointer is cleared so that the
    // freed buffer can't be released again.
    if (frc != 0) {
        // A failed cut leaves a blank page: give nothing back rather than that.
        FreeMemory(out);
        *ucppDesImg = nullptr;
        pNi->InImage.Pixel = uint32_t(iW);
        pNi->InImage.Line = uint32_t(iH);
        return frc;
    }
    *dwpDesW = int32_t(cutW);
    *dwpDesH = int32_t(cutH);
    // Replaces the size of the uncut crop stored above, since the rows in out are now packed to
    // cutW.
    pNi->OutImage.ImageWidth = cutW;
    pNi->OutImage.ImageHeight = cutH;
    pNi->OutImage.OutMode = pNi->InImage.ScanMode;
    MDBG_IMG(0, out, *dwpDesW, *dwpDesH, p * *dwpDesW, p == 3 ? 4 : 2, usR, usR, "CropDeskewForCamera_ucppDesImg.tif");
    CameraStepTime(work, "Rotate");
    MDBG(kLogPlain, "", "", "[%s:%d] %s out(Success): \n", kCameraSource, __LINE__, kCameraSource);
    return 0;
}
