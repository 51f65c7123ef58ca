/*
 * Removes the outer strips of a page image that differ from the page itself, deciding on a reduced
 * mask and copying from the full-size source. The middle of the reduced copy supplies the page's
 * level, one for gray or three for colour, and pixels near it become 255 in the mask. After an
 * erosion and a dilation, LineScan walks inward from the four sides, first across whole lines,
 * then within the bounds just found. CDFCFillEdge multiplies the result by the reduction ratio and
 * copies that rectangle. NIDATA supplies the depth, and its input size is swapped for the reduced
 * one during the colour-to-gray step.
 */
#include "imagelib/camera/camera_fill_edge.h"

#include <cstdlib>
#include <cstring>

#include "imagelib/camera/camera_rotate.h"
#include "imagelib/helpers/binary_mask.h"
#include "imagelib/helpers/histogram_peaks.h"
#include "imagelib/helpers/scaling.h"
#include "imagelib/services/allocator.h"
#include "imagelib/services/logger.h"
#include "imagelib/services/result_codes.h"

namespace {

constexpr const char* kSource = "CropDeskewForCamera";

struct Level {
    int32_t level = 0, count = 0;
};

// Histogram of one byte of the central window, with the running mode over 1..254.
Level CountWindow(const uint8_t* img, int32_t w, int32_t h, int step, int offset, int32_t* hist)
{
    // The window spans the middle two eighths both ways: with w = 300, w >> 3 is 37 and x runs
    // from 111 to 184. A side below 8 gives an empty window, so the mode stays at level 0 with
    // count 0.
    Level mode;
    std::memset(hist, 0, 256 * sizeof(int32_t));
    for (int32_t y = 3 * (h >> 3); y < 5 * (h >> 3); ++y)
        for (int32_t x = 3 * (w >> 3); x < 5 * (w >> 3); ++x) {
            const uint8_t g = img[(int64_t(y) * w + x) * step + offset];
            // The count rises before the other tests, so 0 and 255 still enter the histogram
            // though they can't become the mode; ColourLevel needs h[255]. On a tie the level that
            // got there first stays.
            if (++hist[g] > mode.count && g != 0 && g != 255) mode = {g, hist[g]};
        }
    return mode;
}

// Picks the brightest strong peak, not the tallest: the scan comes down from 250 and stops at the
// first local maximum above half the mode's count. With a mode count of 400, a peak of 230 at
// level 210 is taken before a taller one at 90. Without such a peak the mode's level is used.
int32_t GrayLevel(const int32_t* h, Level mode)
{
    for (int k = 250; k >= 5; --k)
        if (h[k] >= h[k + 1] && h[k] > h[k + 2] && h[k] >= h[k - 1] && h[k] > h[k - 2] &&
            h[k] > (mode.count >> 1))
            return k;
    return mode.level;
}

// The same downward scan as GrayLevel, but flat tops pass, since neighbours may be equal, and a
// fifth of the mode's count is the limit: a mode count of 400 admits a peak of 81.
int32_t ColourLevel(const int32_t* h, Level mode)
{
    Level peak = mode;
    for (int k = 250; k >= 5; --k)
        if (h[k] >= h[k + 1] && h[k] >= h[k + 2] && h[k] >= h[k - 1] && h[k] >= h[k - 2] &&
            h[k] > mode.count / 5) {
            peak = {k, h[k]};
            break;
        }
    // With a peak of 90 and h[255] at 300 the level becomes 255, so channel values from 195 up
    // count as near.
    return peak.count < h[255] ? 255 : peak.level;  // a page burnt out to white
}

// One bound scan over lines first..last (either direction), each line's span
// [spanFrom, spanTo]. `run` carries the count of empty lines just seen; an empty run of
// six or more sets the bound, and with `edgeRule` a first filled line after nothing but
// empty lines becomes the bound too.
struct LineScan {
    const uint8_t* mask;
    int32_t w;
    bool columns;

    bool Empty(int32_t line, int32_t spanFrom, int32_t spanTo) const
    {
        for (int32_t i = spanFrom; i <= spanTo; ++i) {
            const int64_t at = columns ? int64_t(i) * w + line : int64_t(line) * w + i;
            if (mask[at] == 255) return false;
        }
        return true;
    }

    int32_t Run(int32_t first, int32_t last, int32_t spanFrom, int32_t spanTo, int32_t& run, int32_t bound,
                bool edgeRule) const
    {
        const int32_t step = first <= last ? 1 : -1;
        if ((last - first) * step < 0) return bound;
        for (int32_t line = first;; line += step) {
            if (Empty(line, spanFrom, spanTo)) {
                if (++run >= 6) bound = line;
            } else {
                if (edgeRule && run > 0 && std::abs(line - first) == run) bound = line;
                run = 0;
            }
            if (line == last) break;
        }
        return bound;
    }
};

void DumpGray(const uint8_t* img, int32_t w, int32_t h, uint16_t res, const char* name)
{
    MDBG_IMG(0, img, w, h, w, 2, res, res, name);
}

}  // namespace

int32_t CameraScaleRatio(int32_t width, int32_t height, int32_t target)
{
    // A 3000 x 4000 image with target 300 gives 10. A shorter side of 6299 gives 20, while 6300
    // gives 21 and therefore 10.
    const int32_t ratio = (width < height ? width : height) / target;
    return ratio < 1 ? 1 : ratio > 20 ? 10 : ratio;
}

int32_t CDFCFillEdge(const uint8_t* src, int32_t width, int32_t height, uint16_t resolution, uint8_t* dst,
                     uint32_t* pOutWidth, uint32_t* pOutHeight, NIDATA* pNi)
{
    // The cut has nowhere to go without the caller's buffer.
    if (!dst) {
        MDBG(kLogPlain, "", "", "\n<=Out %s <CropDeskewForCamera>(Low memory!)\n[%s:%d]  \n", __func__, kSource,
             __LINE__);
        return SS_BITSUNSUPPORTED;
    }
    const bool colourDump = pNi->InImage.ScanMode == 4;
    MDBG_IMG(0, src, width, height, colourDump ? 3 * width : width, colourDump ? 4 : 2, resolution, resolution,
             "CropDeskewForCamera_CDFCFillEdge_in.tif");
    const int32_t ratio = CameraScaleRatio(width, height, 300);
    const int32_t w = width / ratio, h = height / ratio;
    MDBG(kLogPlain, "", "", "[%s:%d] ScaleRatio=%d \n i50dpiW=%d\n i50dpiH=%d\n", kSource, __LINE__, ratio, w, h);

    const uint64_t area = uint64_t(w) * h;
    uint8_t* gray = static_cast<uint8_t*>(AllocateMemory(nullptr, area, kAllocZeroFill));
    // The mask is requested just when gray succeeded, so the one test of mask below covers both
    // buffers.
    uint8_t* mask = gray ? static_cast<uint8_t*>(AllocateMemory(nullptr, area, kAllocZeroFill)) : nullptr;
    uint8_t* colour = nullptr;
    uint8_t* eroded = nullptr;
    // Captures by reference, so it releases what the four pointers hold at the time of the call. A
    // buffer freed earlier has to be set to null first, as colour is.
    auto finish = [&](int32_t code) {
        FreeMemory(gray);
        FreeMemory(mask);
        FreeMemory(colour);
        FreeMemory(eroded);
        return code;
    };
    if (!mask) {
        MDBG(kLogPlain, "", "",
             "\n<=Out %s <CropDeskewForCamera>(Low memory!-Allocate(ucp50dpiGrayImg) fail!)\n[%s:%d]  \n", __func__,
             kSource, __LINE__);
        return finish(SS_LOWMEMORY);
    }
    const uint8_t bits = pNi->InImage.BitsPerPixel;
    if (bits != 8 && bits != 24) {
        MDBG(kLogPlain, "", "", "\n<=Out %s <CropDeskewForCamera>(Input mode is not support!)\n[%s:%d]  \n", __func__,
             kSource, __LINE__);
        return finish(SS_NOTSUPPORT);
    }
    int32_t hist[3][256];
    int32_t kind = 1;
    if (bits == 8) {
        const int32_t rc = KZScaling(src, width, height, width, 2, &gray, w, h, w, 2, 8, 3);
        if (rc != 0) {
            MDBG(kLogPlain, "", "", "[%s:%d] %s out(KZScaling fail! Error:%d): \n", kSource, __LINE__, kSource, rc);
            return finish(rc);
        }
        DumpGray(gray, w, h, resolution, "CropDeskewCamera_50dpi_Raw_2.tif");
        const Level mode = CountWindow(gray, w, h, 1, 0, hist[0]);
        SmoothHistogram5Tap(hist[0]);
        const int32_t level = GrayLevel(hist[0], mode);
        // With level 200 the values 140 to 255 become page.
        for (uint64_t i = 0; i < area; ++i) mask[i] = std::abs(gray[i] - level) <= 60 ? 255 : 0;
    } else {
        colour = static_cast<uint8_t*>(AllocateMemory(nullptr, area * 3, kAllocZeroFill));
        if (!colour) {
            MDBG(kLogPlain, "", "",
                 "\n<=Out %s <CropDeskewForCamera>(Low memory!-Allocate(ucp50dpiColorImg) fail!)\n[%s:%d]  \n",
                 __func__, kSource, __LINE__);
            return finish(SS_LOWMEMORY);
        }
        const int32_t rc = KZScaling(src, width, height, 3 * width, 4, &colour, w, h, 3 * w, 4, 24, 3);
        if (rc != 0) {
            MDBG(kLogPlain, "", "", "[%s:%d] %s out(KZScaling fail! Error:%d): \n", kSource, __LINE__, kSource, rc);
            return finish(rc);
        }
        MDBG_IMG(0, colour, w, h, 3 * w, 4, resolution, resolution, "CropDeskewCamera_50dpi_Scaling_Raw_2.tif");
        // CDFCColor2Gray gets no size argument, so InImage carries the reduced size during the
        // call. The full size goes back before grc is tested, so a failure leaves these fields
        // restored as well.
        pNi->InImage.Line = uint32_t(h);
        pNi->InImage.Pixel = uint32_t(w);
        const int32_t grc = CDFCColor2Gray(gray, colour, 1, 0, 0, pNi);
        DumpGray(gray, w, h, resolution, "CropDeskewCamera_50dpi_Raw2.tif");
        pNi->InImage.Pixel = uint32_t(width);
        pNi->InImage.Line = uint32_t(height);
        if (grc != 0) {
            MDBG(kLogPlain, "", "", "[%s:%d] %s out(CDFCColor2Gray fail! Error:%d): \n", kSource, __LINE__, kSource,
                 grc);
            return finish(grc);
        }
        int32_t level[3];
        for (int k = 0; k < 3; ++k) {
            const Level mode = CountWindow(colour, w, h, 3, k, hist[k]);
            SmoothHistogram5Tap(hist[k]);
            level[k] = ColourLevel(hist[k], mode);
        }
        for (uint64_t i = 0; i < area; ++i) {
            const uint8_t* p = colour + 3 * i;
            bool near = true;
            // One channel out of range is enough to reject a pixel: with levels 220, 215, 200 the
            // pixel 165, 160, 150 is page, but 165, 160, 130 is not, its last channel being 70
            // away.
            for (int k = 0; k < 3; ++k) near = near && std::abs(p[k] - level[k]) <= 60;
            mask[i] = near ? 255 : 0;
        }
        kind = 3;
        FreeMemory(colour);
        colour = nullptr;
    }
    DumpGray(mask, w, h, resolution, "CropDeskewCamera_ucp50dpiGrayImg_Filter.tif");

    eroded = static_cast<uint8_t*>(AllocateMemory(nullptr, area, kAllocZeroFill));
    if (!eroded) {
        MDBG(kLogPlain, "", "",
             "\n<=Out %s <CropDeskewForCamera>(Low memory!-Allocate(ucpErosionImage) fail!)\n[%s:%d]  \n", __func__,
             kSource, __LINE__);
        return finish(SS_LOWMEMORY);
    }
    // Erosion before dilation drops small page-coloured specks and gives larger areas their size
    // back. A single 255 makes a line count as filled in Empty, so the order matters for the
    // scans.
    BinaryErode3x3(mask, w, h, eroded, w, h, 255);
    BinaryDilate3x3(eroded, w, h, mask, w, h, 255);
    DumpGray(mask, w, h, resolution, "CropDeskewForCamera_ucp50dpiGrayImg_Filter_2.tif");

    const int32_t xA = 3 * (w >> 3), xB = 5 * (w >> 3), yA = 3 * (h >> 3), yB = 5 * (h >> 3);
    const LineScan cols{mask, w, true}, rows{mask, w, false};
    int32_t run = 0;
    // The scans stop at xA, xB, yA and yB and so can't cut into the middle window. This keeps l1
    // <= r1 and t1 <= b1, which the second pass needs for its spans.
    const int32_t l1 = cols.Run(0, xA, 0, h - 1, run, 0, false);
    const int32_t r1 = cols.Run(w - 1, xB, 0, h - 1, run, w - 1, false);
    run = 0;
    const int32_t t1 = rows.Run(0, yA, 0, w - 1, run, 0, false);
    const int32_t b1 = rows.Run(h - 1, yB, 0, w - 1, run, h - 1, false);
    int32_t l2, r2, t2, b2;
    // Columns are now tested between t1 and b1 and rows between l1 and r1, so clutter in the
    // strips outside no longer fills a line. Writing run = 0 in the call resets the count and
    // still passes the variable by reference.
    l2 = cols.Run(0, xA, t1, b1, run = 0, 0, true);
    r2 = cols.Run(w - 1, xB, t1, b1, run = 0, r1, true);
    t2 = rows.Run(0, yA, l1, r1, run = 0, 0, true);
    b2 = rows.Run(h - 1, yB, l1, r1, run = 0, b1, true);

    int32_t left = 0, top = 0, right = width - 1, bottom = height - 1;
    // When all four bounds lie on the middle window, the whole input is kept.
    if (!(r2 == xB && l2 == xA && b2 == yB && t2 == yA)) {
        left = l2 * ratio;
        top = t2 * ratio;
        // The last reduced column also stands for the remainder of the division: width 1000 at
        // ratio 3 gives w = 333, and r2 = 332 would map to 996 and lose columns 997 to 999.
        right = r2 == w - 1 ? width - 1 : r2 * ratio;
        bottom = b2 == h - 1 ? height - 1 : b2 * ratio;
    }
    *pOutWidth = uint32_t(right - left + 1);
    *pOutHeight = uint32_t(bottom - top + 1);
    const uint64_t rowBytes = uint64_t(kind) * *pOutWidth;
    // Rows are packed without padding in both images; a colour row cut at left = 30 starts 90
    // bytes into its source row.
    for (int32_t y = top; y <= bottom; ++y)
        std::memcpy(dst + uint64_t(y - top) * rowBytes, src + (uint64_t(y) * width + left) * kind, rowBytes);
    finish(0);
    MDBG_IMG(0, dst, int32_t(*pOutWidth), int32_t(*pOutHeight), int32_t(rowBytes), kind == 3 ? 4 : 2, resolution,
             resolution, "CropDeskewForCamera_ucppDesImg_Crop.tif");
    return 0;
}
