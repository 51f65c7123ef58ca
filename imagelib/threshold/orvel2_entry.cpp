// Second-generation dynamic threshold: paper edge, gray working image and thumbnail,
// gradient classes, then either one packing level for the whole page (direct path)
// or background separation, region thresholds and the local-mean decision (full
// path). Everything lives in one zero-filled block for the length of the call.
#include "imagelib/threshold/orvel2.h"

#include "imagelib/services/allocator.h"
#include "imagelib/services/bw_row_length.h"
#include "imagelib/services/colour_conversion.h"
#include "imagelib/services/product_settings.h"
#include "imagelib/services/result_codes.h"
#include "imagelib/threshold/engine_dump.h"
#include "imagelib/threshold/engine_log.h"
#include "imagelib/threshold/engine_state.h"
#include "imagelib/threshold/orvel2_flat_color.h"
#include "imagelib/threshold/orvel2_flat_map.h"
#include "imagelib/threshold/orvel2_gradient.h"
#include "imagelib/threshold/orvel2_labelling.h"
#include "imagelib/threshold/orvel2_local_mean.h"
#include "imagelib/threshold/orvel2_pack.h"
#include "imagelib/threshold/orvel2_plan.h"
#include "imagelib/threshold/orvel2_work_image.h"
#include "imagelib/threshold/paper_edge.h"
#include "imagelib/threshold/work_block.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr uint32_t kSettingDySensitivity = 40;

// The caller's record comes back as it was given on every return.
class RecordGuard {
public:
    // Holds a reference, so the record must outlive the guard. Copies just the three fields that
    // the destructor writes back; a change to any other field of the record would stay.
    explicit RecordGuard(NIInImage& in) : in_(in), pixel_(in.Pixel), line_(in.Line), background_(in.BackgroundColor) {}
    ~RecordGuard()
    {
        in_.Pixel = pixel_;
        in_.Line = line_;
        in_.BackgroundColor = background_;
    }
    RecordGuard(const RecordGuard&) = delete;
    RecordGuard& operator=(const RecordGuard&) = delete;

private:
    NIInImage& in_;
    uint32_t pixel_, line_;
    uint8_t background_;
};

// The message code is the function's result, while the status goes out only through pStatus, which
// may be null. Mind the argument order: status first, returned value second.
int64_t fail(int64_t* pStatus, int64_t status, int64_t msg)
{
    if (pStatus)
        *pStatus = status;
    return msg;
}

// A non-zero DyThreshold in the record wins over the product setting. The value found is not
// stored back, so a record that came with 0 still holds 0 afterwards.
int32_t sensitivityOf(const NIBWOutput& bw)
{
    if (bw.DyThreshold != 0)
        return bw.DyThreshold;
    uint8_t value = 0;  // the setting is one byte, as the record's field
    GetProductSetting(nullptr, nullptr, kSettingDySensitivity, &value);
    return value;
}

// Takes its size from OutImage, so it has to run after ImageWidth and ImageHeight are set. The row
// length follows from the width: 1704 pixels give (1704 + 7) / 8 = 213 bytes.
void dumpOutput(const uint8_t* dst, const NIDATA& ni)
{
    const int32_t w = static_cast<int32_t>(ni.OutImage.ImageWidth);
    MDBG_IMG(0, dst, w, static_cast<int32_t>(ni.OutImage.ImageHeight), (w + 7) / 8, 1, ni.InImage.XRes,
             ni.InImage.YRes, "dynamic_bw.tif");
}

// The paper rectangle kept within the page.
orvel::PaperRect clampToPage(orvel::PaperRect r, const orvel2::Geometry& g)
{
    const int64_t P = static_cast<int64_t>(g.pixel), L = static_cast<int64_t>(g.line);
    // Each far side is clamped from the near side already clamped, so the rectangle can become
    // empty but never inverted. With P = 1000, left -5 and right 1200 give 0 and 1000; left 1100
    // and right 1050 both give 1000.
    r.left = std::clamp<int64_t>(r.left, 0, P);
    r.right = std::clamp<int64_t>(r.right, r.left, P);
    r.top = std::clamp<int64_t>(r.top, 0, L);
    r.bottom = std::clamp<int64_t>(r.bottom, r.top, L);
    return r;
}

// Pointers into the one working block; they own nothing and must not be used once the block is
// gone. Areas are reused in turn: grayOut goes to the gradient pass, then serves as region scratch
// and finally takes the local-mean result; longArea serves the labelling and then the local-mean
// strips.
struct Areas {
    uint8_t *buffer, *region, *thumbnail, *edge33, *grayOut, *longArea, *flat;
};

Areas areasOf(uint8_t* block, const orvel2::BlockPlan& p)
{
    return {block, block + p.region, block + p.thumbnail, block + p.edge33, block + p.grayOut, block + p.longArea,
            block + p.flat};
}

void logAreas(const Areas& a, const orvel2::BlockPlan& p, uint8_t* block)
{
    // Keeps only the low bits of an address that fit an unsigned, to match %x; the result is for
    // the log and cannot be turned back into a pointer.
    const auto addr = [](const void* q) { return static_cast<unsigned>(reinterpret_cast<uintptr_t>(q)); };
    ORVEL_LOG("%d:[%s:%d]####################################### pBuffer: 0x%x\n", addr(a.buffer));
    ORVEL_LOG("%d:[%s:%d]####################################### pRegion(pBuffer end): 0x%x\n", addr(a.region));
    ORVEL_LOG("%d:[%s:%d]####################################### pThumbnail(pRegion end): 0x%x\n", addr(a.thumbnail));
    ORVEL_LOG("%d:[%s:%d]####################################### pEdge33(pThumbnail end): 0x%x\n", addr(a.edge33));
    ORVEL_LOG("%d:[%s:%d]####################################### pGrayOut/pEdge55(pEdge33 end): 0x%x\n",
              addr(a.grayOut));
    ORVEL_LOG("%d:[%s:%d]####################################### pLong(pGrayOut end): 0x%x\n", addr(a.longArea));
    ORVEL_LOG("%d:[%s:%d]####################################### pFlat: 0x%x\n", addr(a.flat));
    ORVEL_LOG("%d:[%s:%d]####################################### Histogram pBlood number:%d\n",
              static_cast<int>(p.labelHistograms));
    ORVEL_LOG("%d:[%s:%d]####################################### end pointer: 0x%x\n", addr(block + p.size));
}

// Blank paper: one fixed level for the page.
void packBlank(uint8_t* dst, const uint8_t* src, NIDATA& ni, uint8_t background)
{
    const NIInImage& in = ni.InImage;
    NIBWOutput& bw = ni.OutImage.BW;
    ni.OutImage.ImageHeight = in.Line;
    if (in.ScanMode == kModeRGB)
        Color2BW(dst, src, in.Line, StrideOf(in), bw.BytesPerLine, 128, 0, 0);
    else if (in.ScanMode == kModeGray)
        Gray2BW(dst, src, in.Line, StrideOf(in), bw.BytesPerLine, 128, background);
    // The width reported is that of the packed row, padding bits included: 300 bytes give 2400
    // pixels. BytesPerLine must therefore be settled before this call.
    ni.OutImage.ImageWidth = uint32_t(bw.BytesPerLine) * 8;
}

// Copies the nearest inner row into the m rows at the top and at the bottom. With m = 2 and 10
// rows, rows 0 and 1 come from row 2, rows 9 and 8 from row 7. Whole strides are copied, so the
// side margins come along as they stand in the inner row. Fewer than 2m + 1 rows leave no inner
// row to copy, and the unsigned row numbers could wrap.
void fillMargins(uint8_t* image, uint64_t stride, uint64_t rows, uint64_t m)
{
    if (rows < 2 * m + 1)
        return;
    for (uint64_t y = 0; y < m; ++y) {
        std::memcpy(image + y * stride, image + m * stride, stride);
        std::memcpy(image + (rows - 1 - y) * stride, image + (rows - m - 1) * stride, stride);
    }
}

}  // namespace

// Past the blank-paper exit, src is read for the last time in WorkImageStage2, before anything is
// written to dst; this order is what lets dst be src there. Keep new reads of src above the
// packing.
int64_t DoOrvel2(uint8_t* dst, const uint8_t* src, NIDATA* pNi, int64_t /*lines*/, int64_t* pStatus, int32_t flag)
{
    NIInImage& in = pNi->InImage;
    NIBWOutput& bw = pNi->OutImage.BW;
    // Set up ahead of the first return, so that the early failures restore the record too.
    RecordGuard record(in);
    orvel::EngineState& st = orvel::engineState();

    ORVEL_LOG("%d:[%s:%d] DoOrvel2 In\n");
    orvel::DumpEngineInput(src, in);
    ORVEL_LOG("%d:[%s:%d] ScanMode=%d, BitsPerPixel=%d, BytesPerLine=%d, ImageWidth=%d, ImageHeight=%d, "
              "Background=%d, XRes=%d\n",
              in.ScanMode, in.BitsPerPixel, static_cast<int>(in.BytesPerLine), static_cast<int>(in.Pixel),
              static_cast<int>(in.Line), in.BackgroundColor, in.XRes);
    // The engine state outlives a run, so the previous page's value is cleared before this page is
    // analysed.
    st.bkmax = 0;

    const orvel2::ResolutionClass rc = orvel2::ResolutionClassOf(in.XRes);
    // Tested before the geometry is worked out, so that everything below can count on at least one
    // full window in both directions.
    if (in.Pixel < rc.cell || in.Line < rc.cell) {
        ORVEL_LOG("%d:[%s:%d]####################################### image too small\n");
        return fail(pStatus, ERR_ILLEGALDATA, SS_ILLEGALDATA);
    }
    const orvel2::Geometry g = orvel2::GeometryOf(in.Pixel, in.Line, rc);
    int32_t d = sensitivityOf(bw);
    st.engineDyThreshold = d;
    // The caller sized its buffer by the page's own width, not the margined one.
    if (bw.BytesPerLine == 0 && !StateBWRowBytes(bw, in.Pixel >> 3))
        return fail(pStatus, ERR_ILLEGALDATA, SS_BITSUNSUPPORTED);

    const orvel2::BlockPlan plan = orvel2::PlanBlock(g);
    ORVEL_LOG("%d:[%s:%d]$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$ free memory : %u Bytes\n",
              static_cast<unsigned>(orvel2::WorkingMemoryLimit()));
    ORVEL_LOG("%d:[%s:%d]$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$ memory allocated : %u Bytes\n",
              static_cast<unsigned>(plan.size));
    orvel::WorkBlock block(plan.size, kAllocZeroFill);
    if (!block.get()) {
        ORVEL_LOG("%d:[%s:%d]####################################### failure to allocate memory\n");
        return fail(pStatus, ERR_LOWMEMORY, SS_LOWMEMORY);
    }
    const Areas a = areasOf(block.get(), plan);
    // Besides catching a bad layout, this keeps plan.size - plan.longArea, the strip length used
    // further down, from wrapping as an unsigned difference.
    if (a.flat < a.edge33 || plan.size < plan.longArea) {
        ORVEL_LOG("%d:[%s:%d]####################################### pointer over write!!\n");
        return fail(pStatus, ERR_PROCESSFAIL, SS_PROCESSFAIL);
    }
    logAreas(a, plan, block.get());

    // Paper edge. The analysis reads the page as the enlarged record describes it; its
    // colour border test bounds its reads by the line count, so colour pages give it
    // their own height.
    orvel::SourcePage page;
    page.data = src;
    page.pixel = static_cast<int64_t>(g.W);
    const bool colour = in.BitsPerPixel == 24 || in.BitsPerPixel == 32;
    page.line = static_cast<int64_t>(colour ? g.line : g.H);
    page.stride = static_cast<int64_t>(StrideOf(in));
    // Depths under 8 bits would divide to 0; the lower bound keeps the pixel step at one byte.
    // Otherwise 8, 24 and 32 bits give 1, 3 and 4.
    page.bytesPerPixel = std::max(1, in.BitsPerPixel / 8);
    // With the pad byte first in a 32-bit pixel, the colour samples start one byte in.
    page.colourOffset = (in.BitsPerPixel == 32 && (in.ScanMode & kModePadRGB)) ? 1 : 0;
    page.colorFilter = bw.ColorFilter;
    page.scanMode = in.ScanMode;
    // A working copy for the steps below, which leaves the record's own field alone.
    uint8_t background = in.BackgroundColor;
    orvel::PaperRect rect;
    int32_t A[orvel::kPeakListSize] = {}, B[orvel::kPeakListSize] = {};
    // Its marked copy lands on plane 2 so that both read the same cells.
    const int64_t f = 2 * static_cast<int64_t>(g.r);
    // The count is held at 0 for a page shorter than its two margins, as a negative one would
    // become huge when made unsigned. For example, 3300 lines with m = 10 and f = 4 give 3280 / 4
    // = 820 rows.
    const uint64_t gridRows = static_cast<uint64_t>(std::max<int64_t>(page.line - 2 * int64_t(g.m), 0) / f);
    // Backs up from the start of plane 2 by exactly one grid, so the first grid ends where that
    // plane begins. With F = 500000, flatW = 600 and 820 rows the grids start at 500000 - 492000 =
    // 8000. A change to the row count has to be made here as well.
    uint8_t* grids = a.flat + g.F - g.flatW * gridRows;
    const int edge = orvel::DetectPaperEdge(page, in.BitsPerPixel, grids, background,
                                            static_cast<int64_t>(g.r), rect, static_cast<int64_t>(g.m), A, B);
    if (edge == ERR_BLANKPAGE) {
        packBlank(dst, src, *pNi, background);
        dumpOutput(dst, *pNi);
        ORVEL_LOG("%d:[%s:%d] DoOrvel2 out - blank paper\n\n");
        return 0;
    }
    if (edge != 0)
        return edge;
    // The analysis was given the enlarged width, and for gray pages the enlarged height, so its
    // rectangle may reach past the page; the cell positions below are computed from it.
    rect = clampToPage(rect, g);

    // Work images and paper levels.
    orvel2::ColourSource cs;
    cs.data = src;
    cs.stride = StrideOf(in);
    cs.bitsPerPixel = in.BitsPerPixel;
    cs.padFirst = (in.ScanMode & kModePadRGB) != 0;
    cs.filter = bw.ColorFilter;
    orvel2::PaperLevels levels;
    uint32_t count = 0;
    uint32_t method = orvel2::WorkImageStage2(a.buffer, cs, a.thumbnail, g, rect, background, A, B, levels, count);
    // The lower of the two levels is taken: 90 against a B[9] of 70 gives 70.
    uint8_t absBlack = static_cast<uint8_t>(std::min<int32_t>(levels.absBlack, B[9]));
    // For page row y the window sums take buffer rows y + 1 to y + 2m, so windows near the top and
    // bottom run into the margins. Left at the block's zeros, these rows would darken the means
    // there.
    fillMargins(a.buffer, g.W, g.H, g.m);
    fillMargins(a.thumbnail, g.TW, g.TH, g.m);

    d = st.engineDyThreshold;
    // With d = 25 the margin becomes 50 >> 2 = 12, the sensitivity stays 50 >> 1 = 25 and its
    // double is 50. The sensitivity must be stored before the double, which is computed from it.
    st.engineBkMargin = (2 * d) >> 2;
    st.engineDyThreshold = (2 * d) >> 1;
    st.engineDyDouble = 2 * st.engineDyThreshold;
    d = st.engineDyThreshold;

    const int64_t r = static_cast<int64_t>(g.r), m = static_cast<int64_t>(g.m);
    // Page pixels become thumbnail cells by dividing by r, rounding down, and stepping over the
    // margin of m cells: with r = 2 and m = 10, a left side of 101 gives 50 + 10 = 60.
    const orvel2::CellRect cells{rect.left / r + m, rect.top / r + m, rect.right / r + m, rect.bottom / r + m};
    // The gradient areas are still as allocated (zero): nothing has written them yet.
    const orvel2::EdgeLevels ev = orvel2::GradientClasses(a.thumbnail, a.edge33, a.grayOut, g, cells, B, d, method);
    // The gradient pass returns the method to go on with, and the choice of path below tests that
    // one, not the value from WorkImageStage2.
    method = ev.method;

    // Both conditions are needed for the direct path, and a tA of exactly 20 still goes the full
    // way. The mask compares the low byte and the top bit alone, so bits 8 to 30 of the method
    // have no say here.
    if (ev.tA > 20 && (method & 0x800000FFu) != orvel2::kProcessMethod) {
        pNi->OutImage.ImageHeight = in.Line;
        // Raises the level a little when it lies more than d below A[1]: with d = 25 and A[1] =
        // 100, a level of 60 gives 85 and becomes 65, while 75 gives 100 and stays.
        if (d + absBlack < A[1])
            absBlack = static_cast<uint8_t>(absBlack + 5);
        ORVEL_LOG("%d:[%s:%d] GraySubArea2BW,  absBlack=%d, BackgroundColor=%d\n", absBlack, background);
        // The last argument is m because this image carries margins around the page; the full path
        // packs grayOut, which has none, with 0.
        orvel2::GraySubArea2BW(dst, a.buffer, in.Line, in.Pixel, bw.BytesPerLine, absBlack, background, m);
        pNi->OutImage.ImageWidth = uint32_t(bw.BytesPerLine) * 8;
    } else {
        // Flat cells span two thumbnail cells each way and are counted here without a margin: 101
        // with r = 2 gives 50, then 25.
        const int64_t fx0 = rect.left / r / 2, fy0 = rect.top / r / 2;
        const int64_t fx1 = rect.right / r / 2, fy1 = rect.bottom / r / 2;
        if (flag < 0) {
            // The local-mean decision reads the region map in either case, so it is filled
            // completely when the region steps are skipped.
            std::memset(a.region, 0xFF, g.TW * g.TH);
        } else {
            uint8_t* plane2 = a.flat + g.F;
            orvel2::BackgroundSeparation(plane2, a.flat, a.thumbnail, g, A, B, absBlack, background);
            ORVEL_LOG("%d:[%s:%d] Background Separation, absBlack=%d\n", absBlack);
            orvel2::FlatMaps maps;
            maps.flat = a.flat;
            maps.gray = plane2;
            maps.scratch = a.grayOut;
            maps.classMap = a.edge33;
            maps.flatW = static_cast<int64_t>(g.flatW);
            maps.flatH = static_cast<int64_t>(g.flatH);
            maps.TW = static_cast<int64_t>(g.TW);
            maps.m = m;
            orvel2::LabellingInput li;
            li.flat = a.flat;
            li.gray = plane2;
            li.scratch = a.grayOut;
            li.area = a.longArea;
            // The labelling area stops where the flat maps begin, since the labelling reads them
            // while it works.
            li.areaBytes = plan.flat - plan.longArea;
            li.histograms = plan.labelHistograms;
            // Labelling is tried only when the plan has room for histograms. If there is none, or
            // the labelling fails, FlatColor fills the region map instead, and only its failure
            // ends the run.
            const bool labelled = plan.labelHistograms && orvel2::RegionAnalysis(li, g, a.region);
            if (!labelled && orvel2::FlatColor(maps, a.region, background, {fx0, fy0, fx1, fy1}, static_cast<int64_t>(g.TH), B) !=
                0)
                return fail(pStatus, ERR_LOWMEMORY, SS_LOWMEMORY);
        }
        // Has to come before the local-mean decision, which is handed edge33 as its class map and
        // writes its result over grayOut. Cells of 4 pixels and more skip this step.
        if (g.r < 4)
            orvel2::MarkEdgeNeighbours(a.edge33, a.grayOut, g.TW, g.TH);

        orvel2::LocalMeanInput lm;
        lm.buffer = a.buffer;
        lm.region = a.region;
        lm.classMap = a.edge33;
        lm.strip = a.longArea;
        // The strips may run to the end of the block, over the flat maps, because nothing reads
        // those any more. Moving this step ahead of the region analysis would destroy its input.
        lm.stripBytes = plan.size - plan.longArea;
        lm.rect = rect;
        lm.d = d;
        if (!orvel2::LocalMeanDecision(lm, g, a.grayOut))
            return fail(pStatus, ERR_PROCESSFAIL, SS_PROCESSFAIL);

        ORVEL_LOG("%d:[%s:%d]####################################### process gray result (std dev occupied)\n");
        pNi->OutImage.ImageHeight = in.Line;
        // From here the variable holds the packing level of the gray result, and the earlier black
        // level is dropped. A grayLevel of 40 gives 65, 90 stays 90 and 200 gives 128.
        absBlack = static_cast<uint8_t>(std::clamp<int>(levels.grayLevel, 65, 128));
        // Without bit 0 this path leaves dst unwritten and reports the page's own width instead of
        // the packed row's.
        if (pNi->OutImage.OutMode & 1) {
            orvel2::GraySubArea2BW(dst, a.grayOut, in.Line, in.Pixel, bw.BytesPerLine, absBlack, background, 0);
            pNi->OutImage.ImageWidth = uint32_t(bw.BytesPerLine) * 8;
        } else {
            pNi->OutImage.ImageWidth = in.Pixel;
        }
    }
    dumpOutput(dst, *pNi);
    ORVEL_LOG("%d:[%s:%d] DoOrvel2 out \n");
    return 0;
}
