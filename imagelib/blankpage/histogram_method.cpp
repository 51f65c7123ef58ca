// Frame of the histogram method: parameters from resolution and sensitivity, the
// thumbnail, the stages, and every buffer released at every exit.
#include "imagelib/blankpage/histogram_method.h"

#include <algorithm>
#include <new>

#include "imagelib/blankpage/blank_page.h"
#include "imagelib/blankpage/blank_page_work.h"
#include "imagelib/blankpage/library_block.h"
#include "imagelib/helpers/sampling_grid.h"
#include "imagelib/services/allocator.h"
#include "imagelib/services/call_scope.h"
#include "imagelib/services/logger.h"
#include "imagelib/services/result_codes.h"

namespace {

int32_t DensityScale(int32_t resolution)
{
    if (resolution <= 300) return 1000;
    if (resolution <= 450) return 2500;
    if (resolution <= 600) return 4000;
    if (resolution <= 900) return 9800;
    return 17000;
}

void SetSensitivity(BlankPageWork& work)
{
    const double u = work.user;
    const double area = double(int32_t(uint32_t(work.width) * uint32_t(work.height)));
    if (u <= 1) {
        work.nInfoContrast = 50;
        work.nEdgeStep = 30;
        work.AreaTH = int32_t(area / 900.0);
        return;
    }
    if (u == 100) {
        work.nInfoContrast = 1;
        work.nEdgeStep = 8;
        work.AreaTH = 0;
        return;
    }
    work.nInfoContrast = int32_t(50 - 0.5 * u);
    const int32_t step = work.nInfoContrast - 10;
    work.nEdgeStep = step < 8 ? 8 : (step > 30 ? 30 : step);
    work.AreaTH = u > 30 ? 0 : int32_t(area * (0.001111111 - 3.065134e-05 * (u - 1)));
}

void SetParameters(BlankPageWork& work, int32_t resolution, const NIDATA& ni)
{
    const double perMm = ni.InImage.XRes / kMmPerInch;
    work.MinWidth = int32_t(perMm);
    work.Width10mm = int32_t(10.0 * perMm);
    work.Width5mm = int32_t(5.0 * perMm);
    work.nDensityScale = DensityScale(resolution);
    SetSensitivity(work);
    // The sensitivity's area floor is a share of the page: on a large page it rose above
    // a page number's box and the mark was lost. It never asks more than a 2 mm square.
    const int32_t mark = int32_t(2.0 * perMm);
    if (work.AreaTH > mark * mark) work.AreaTH = mark * mark;
    work.nMaxNumInfo = ni.InImage.XRes == 600 ? 5000 : 3000;
    work.scale = resolution / 50;
    work.new_width1 = work.width / work.scale;
    work.new_height1 = work.height / work.scale;
    work.W_dif8 = work.new_width1 >> 4;
    work.H_dif8 = work.new_height1 >> 4;
    MDBG(1, "", "", "[%s:%d] in , AreaTH= %d, scale= %d, new_width1= %d, new_height1= %d\n",
         VeltroSourceName(__FILE__), __LINE__, work.AreaTH, work.scale, work.new_width1, work.new_height1);
}

// The thumbnail, one sample every `scale` pixels on the grid anchored at the page's bottom
// right, the same grid at every depth (a 1-bit page's was anchored at the top left and cut
// to a multiple of 8 pixels, so its turns and its 8-bit twin were sampled elsewhere).
// 0 when memory ran out.
int32_t MakeThumbnail(BlankPageWork& work)
{
    const PageLuma& page = work.page;
    const uint64_t s = uint64_t(work.scale), tw = uint64_t(page.width) / s, th = uint64_t(page.height) / s;
    auto* thumb = static_cast<uint8_t*>(AllocateMemory(nullptr, std::max<uint64_t>(tw * th, 1), kAllocZeroFill));
    if (!thumb) return 0;
    ForEachBottomRight(uint64_t(page.width), uint64_t(page.height), s, s,
                       [&](uint64_t i, uint64_t j, uint64_t line, uint64_t pixel) {
                           thumb[i * tw + j] = uint8_t(page(int32_t(pixel), int32_t(line)));
                       });
    work.pThumb = thumb;
    work.nThumbWidth = int32_t(tw);
    work.nThumbHeight = work.thumbRows = int32_t(th);
    MDBG_IMG(0, thumb, int32_t(tw), int32_t(th), int32_t(tw), 2, 50, 50, "blank_scale.tif");
    return 1;
}

// White samples mark what the whitening painted out, and no information point is taken
// beside one. Paper that clipped to white must not read as painted out, or nothing on
// it could ever count: its samples step down to 254.
void KeepPaperApartFromWhite(BlankPageWork& work)
{
    if (work.IsSaturated || work.PaperLevel < work.BackLevel) return;
    uint8_t* t = work.pThumb;
    const int64_t size = int64_t(work.nThumbWidth) * work.nThumbHeight;
    for (int64_t j = 0; j < size; ++j) t[j] = t[j] == 255 ? 254 : t[j];
}

// Three or more peaks choose no paper, so the backing stays on the thumbnail and its
// stripes or grain read as information. The main peak is then tried as the paper: kept
// when it paints a plain sheet's backing out, and the peaks past it were the backing's.
int32_t WhitenAroundMainPeak(BlankPageWork& work)
{
    const BlankPageWork::MainPeakLevels& m = work.MainPeak;
    if (!m.valid || work.BackingWhitened) return kStageGoOn;
    BlankPageWork trial = work;
    trial.PaperLevel = m.paper;
    trial.BackLevel = m.back;
    trial.FirstPeakLevel = std::min(m.paper, m.back);
    trial.SecondPeakLevel = std::max(m.paper, m.back);
    trial.ValleyLevel = m.valley;
    trial.WhiteningPermitted = true;
    // The thumbnail is painted only once the outline is found plain.
    const int32_t step = WhitenBacking(trial, true);
    if (step != kStageGoOn || !trial.BackingWhitened) return step;
    trial.NumOfPeak = 2;
    work = trial;
    return kStageGoOn;
}

}  // namespace

Blob PageBoxOfSamples(const BlankPageWork& work, int32_t minX, int32_t minY, int32_t maxX, int32_t maxY)
{
    const int32_t s = work.scale;
    const int32_t x = work.width - 1 - (work.nThumbWidth - 1) * s, y = work.height - 1 - (work.thumbRows - 1) * s;
    return Blob{x + minX * s - s / 2, y + minY * s - s / 2, x + maxX * s + (s - 1) / 2, y + maxY * s + (s - 1) / 2, 0};
}

int32_t HistogramBlankTest(const PageLuma& page, int32_t resolution, double user, const NIDATA* pNi)
{
    Owned<InfoData> points(static_cast<InfoData*>(AllocateMemory(nullptr, sizeof(InfoData) * kInfoListSize,
                                                                 kAllocZeroFill)));
    Owned<InfoData> classes(static_cast<InfoData*>(AllocateMemory(nullptr, sizeof(InfoData) * kInfoListSize,
                                                                  kAllocZeroFill)));
    if (!points || !classes) return SS_LOWMEMORY;
    MDBG(1, "", "", "[%s:%d] %s in , resolution= %d, width= %d, height= %d\n", VeltroSourceName(__FILE__), __LINE__,
         "5", resolution, page.width, page.height);
    MDBG(kDebugTrace, "", "", "Blackground Color=%ld \n", long(pNi->InImage.BackgroundColor));

    BlankPageWork work;
    work.page = page;
    work.width = page.width;
    work.height = page.height;
    work.resolution = resolution;
    work.user = user;
    work.backingColour = pNi->InImage.BackgroundColor;
    work.pInfoList = points.get();
    work.pClassList = classes.get();
    SetParameters(work, resolution, *pNi);
    if (!MakeThumbnail(work)) return SS_LOWMEMORY;
    Owned<uint8_t> thumb(work.pThumb);
    try {
        int32_t step = HistogramLevels(work);
        if (step == kStageGoOn) {
            KeepPaperApartFromWhite(work);
            // The outline is looked for on the lines at a third, half and two thirds: a
            // speck, show-through or a sensor streak on the middle line kept a blank sheet's backing.
            step = WhitenBacking(work, true);
            if (step == kStageGoOn && work.NumOfPeak >= 3) step = WhitenAroundMainPeak(work);
        }
        if (step != kStageGoOn) return step;
        const int32_t verdict = InformationVerdict(work);
        MDBG(1, "", "", "[%s:%d] %s out \n", VeltroSourceName(__FILE__), __LINE__, "blank_page");
        return verdict;
    } catch (const std::bad_alloc&) {
        NoteFailedAllocation();  // the call answers out of memory if it gives up
        return SS_LOWMEMORY;
    }
}
