// Strip preprocessing: the work blocks of the strip, the column marks, the sample
// images, the edge map and mask, and the first position.
#include "imagelib/cropdeskew/strip_preprocessing.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "imagelib/cropdeskew/bad_pixel_columns.h"
#include "imagelib/cropdeskew/calibration_line.h"
#include "imagelib/cropdeskew/cdc_log.h"
#include "imagelib/cropdeskew/cdc_memory.h"
#include "imagelib/cropdeskew/cdc_rounding.h"
#include "imagelib/cropdeskew/edge_map.h"
#include "imagelib/cropdeskew/init_positions.h"
#include "imagelib/cropdeskew/line_pair_background.h"
#include "imagelib/cropdeskew/sample_resize.h"
#include "imagelib/cropdeskew/scan_info.h"

namespace {

// Turns one strip, with the rows carried from above it, into 100-dpi sample planes, an edge map
// and a first document position, all left in the side's CDCInfo. cdcPreprocessing frees the side's
// former buffers, checks the arguments, picks the carried rows and hands the work to a
// Preprocessing object. The steps of run() depend on their order: the column marks feed the
// resizer, the resizer feeds the edge detectors, and the last bottom is removed from the edge map
// before a position is sought in it. Results live in CDCIn and CDCInfo; helper blocks belong to
// the object and go with it.
constexpr int32_t kMargin = 16;  // the edge map's and the mask's zero frame
constexpr uint64_t kSpareBytesPerStripByte = 64;

// The side's half of the backing record, read once.
struct Backing {
    int32_t valid, detectHorizontal, linePair, val, lumDiff, lumVDiff, cbStep, crStep, chrDiff, uniform, valL, valR;
    // These three pointers are borrowed from the backing record and are not freed here. comp may
    // be null, in which case a zeroed block takes its place; the line-pair work needs both line
    // and line2.
    const int32_t* comp;
    int32_t* line;
    int32_t* line2;

// Pastes the A or B suffix onto a field name so that one constructor serves both sides. A field
// read this way must exist in both forms in CDCBackground.
#define CDC_HALF(field) cdcHalf(s, b.field##A, b.field##B)
    Backing(const CDCBackground& b, CdcSide s)
        : valid(CDC_HALF(IsBgValid)), detectHorizontal(CDC_HALF(DoDetectHorizontal)), linePair(CDC_HALF(IsLinePair)),
          val(CDC_HALF(backgroundVal)), lumDiff(CDC_HALF(BackgroundLumDiff)), lumVDiff(CDC_HALF(BackgroundLumVDiff)),
          cbStep(CDC_HALF(backgroundWBCbStep)), crStep(CDC_HALF(backgroundWBCrStep)),
          chrDiff(CDC_HALF(BackgroundChrDiff)), uniform(CDC_HALF(IsBgUniform)), valL(CDC_HALF(backgroundValL)),
          valR(CDC_HALF(backgroundValR)), comp(CDC_HALF(pBgPixelComp)), line(CDC_HALF(pBgLine)),
          line2(CDC_HALF(pBgLine2))
    {
    }
#undef CDC_HALF
};

// The strip as the steps below see it.
struct StripView {
    const uint8_t* image;
    int32_t depth, channels, channelSeq, width, height, step;
    const uint8_t* carried;  // the M rows above the strip, or null
    int32_t M;
};

class Preprocessing {
public:
    Preprocessing(CDCBadPixels* badPixels, CDCBackground& bg, CDCIn& in, CDCInfo& info, const StripView& s)
        : badPixels_(badPixels), bg_(bg), in_(in), info_(info), s_(s), side_(in.side()), b_(bg, side_)
    {
    }
    // Frees only the helper blocks. bgFlags_ and bgMap_ point into bgColumns_ and must not be
    // freed on their own, and the blocks stored through in_ and info_ stay with the records.
    ~Preprocessing()
    {
        cdcFree(chr_, "pScaledImageChr");
        cdcFree(localComp_, "pnBgPixelComp");
        cdcFree(bgColumns_, "pBGPOI");
    }

    int run(int32_t adaptive, uint8_t zoneMask, double detectSideRange);

private:
    // Sets the error mark of the side and passes the code through, so that a step can fail in one
    // return statement. A step that returns its code directly leaves the mark as it was.
    int fail(int rc)
    {
        cdcHalf(side_, info_.nErrorA, info_.nErrorB) = 1;
        return rc;
    }
    int noMemory(uint64_t size)
    {
        CDC_LOG(kCdcLogError, "[%s:%d] %s Error!! - Memory allocated. AllocatedSize=%u\n", unsigned(size));
        return fail(kCdcNoMemory);
    }
    int workBlocks();
    void columnMarks(int32_t adaptive, uint8_t zoneMask, double detectSideRange);
    int samples();
    int edgeMap(double detectSideRange);
    void removeLastBottom();
    int positions();
    // A block of which the first `written` bytes are filled by the caller; the rest is zero.
    uint8_t* newPlane(uint64_t size, uint64_t written = 0);
    int32_t SpareRows(int32_t sampleWidth) const;

    CDCBadPixels* badPixels_;
    CDCBackground& bg_;
    CDCIn& in_;
    CDCInfo& info_;
    StripView s_;
    // Must stay declared before b_: members are initialised in declaration order, and b_ is built
    // from side_.
    CdcSide side_;
    Backing b_;
    int32_t pad_ = 0;
    int32_t* localComp_ = nullptr;
    uint8_t* bgColumns_ = nullptr;
    uint8_t* bgFlags_ = nullptr;
    uint16_t* bgMap_ = nullptr;
    uint8_t* chr_ = nullptr;
};

// Makes the mark blocks before the detectors write into them. When an allocation fails half way,
// blocks already stored in in_ remain there until the next cdcPreprocessing call frees them.
int Preprocessing::workBlocks()
{
    // One inch of columns on each side, and never fewer than 8 at very low resolutions.
    pad_ = std::max(8, in_.XResolution);
    if (!b_.comp) {
        const uint64_t n = uint64_t(s_.width) + 2 * uint64_t(pad_);
        localComp_ = static_cast<int32_t*>(cdcAllocateRetry(nullptr, n * 4));
        if (!localComp_) return noMemory(n * 4);
        std::fill(localComp_, localComp_ + n, 0);
    }
    // One block holds a mark per row and, behind it, a wider area addressed from its middle. With
    // M = 10, height 100, width 200 and pad 100 it has 710 bytes: pCalLLOIData is at 10, so rows
    // -10 to 99 can be indexed, and pCalLLOIExtra is at 410, with 300 bytes on either side of it.
    const uint64_t calSize = uint64_t(s_.M) + uint64_t(s_.height) + 2 * uint64_t(s_.width) + 2 * uint64_t(pad_);
    in_.pCalLLOI = static_cast<uint8_t*>(cdcAllocateRetry(nullptr, calSize));
    if (!in_.pCalLLOI) return noMemory(calSize);
    std::memset(in_.pCalLLOI, 0, calSize);
    in_.pCalLLOIData = in_.pCalLLOI + s_.M;
    in_.pCalLLOIExtra = in_.pCalLLOI + s_.M + s_.height + pad_ + s_.width;
    uint16_t* map = nullptr;
    in_.pPOI = cdcNewColumnBlock(s_.width, pad_, &in_.pPOIData, &map);
    if (!in_.pPOI) return noMemory(3 * (uint64_t(s_.width) + 2 * uint64_t(pad_)));
    // The 16-bit column map is kept as a byte pointer in the record, so columnMarks casts it back
    // before use. It lies inside the pPOI block and is released with it.
    in_.pPOIExtra = reinterpret_cast<uint8_t*>(map);
    in_.nPOILength = s_.width;
    bgColumns_ = cdcNewColumnBlock(s_.width, pad_, &bgFlags_, &bgMap_);
    if (!bgColumns_) return noMemory(3 * (uint64_t(s_.width) + 2 * uint64_t(pad_)));
    return kCdcOk;
}

// Fills bgMap_, which tells the resizer the column to read for each column of the strip. It
// returns nothing because a failed detection does not stop the strip; the marks then stay as
// workBlocks left them or as far as the detectors got.
void Preprocessing::columnMarks(int32_t adaptive, uint8_t zoneMask, double detectSideRange)
{
    if (b_.line && b_.line2 && b_.linePair) {
        CDC_LOG(kCdcLogCall, "[%s:%d] %s cdcCompensateLinePairBackground\n");
        // The last argument is a threshold with a floor: a lumVDiff of 5 gives max(9, 11) = 11,
        // and one of 10 gives 14. The height argument is 0.08 inch, which is 24 rows at 300 dpi.
        const int rc = cdcCompensateLinePairsBg(b_.line, b_.line2, s_.image, s_.depth, s_.channels, s_.channelSeq,
                                                s_.width, s_.height, s_.step, in_.XResolution, in_.YResolution,
                                                Rnd(0.08 * in_.YResolution), std::max(b_.lumVDiff + 4, 11));
        if (rc == kCdcNoBackground || rc < 1)
            CDC_LOG(kCdcLogError, "[%s:%d] %s Do calibration failed!! But still continue following.\n");
    }
    // With a line-pair backing the column marks below are not made, so bgMap_ keeps mapping each
    // column to itself.
    if (b_.linePair) return;
    auto* poiMap = reinterpret_cast<uint16_t*>(in_.pPOIExtra);
    // The calibration line is sought only on a valid backing whose value is at most 63 and only
    // when horizontal detection is on. Its marks go to the private bgFlags_ and bgMap_, apart from
    // the bad pixel marks in in_.
    if (b_.val <= 63 && b_.valid && b_.detectHorizontal)
        cdcDetectBGCalibrationLine(info_.DoFillCalibrationLine, s_.carried, s_.image, bgFlags_, bgMap_,
                                   in_.pCalLLOIData, in_.pCalLLOIExtra, s_.depth, s_.channels, s_.channelSeq,
                                   s_.width, s_.height, s_.M, s_.step, in_.XResolution, in_.YResolution, b_.val,
                                   b_.lumDiff);
    if (!info_.DisableDetectBadPixels) {
        CDC_LOG(kCdcLogCall, "[%s:%d] %s cdcGetBadPixels_8u\n");
        int32_t count = 0;
        // The threshold is lumVDiff less 2, held between 7 and 12: 8 gives 7, 11 gives 9 and 20
        // gives 12. The side range is converted from inches to strip columns here, while edgeMap
        // converts the same value to sample columns.
        cdcGetBadPixels_8u(adaptive, zoneMask, &count, in_.IsPageMode, b_.uniform,
                           Rnd(in_.XResolution * detectSideRange), s_.image, in_.pPOIData, poiMap, s_.depth,
                           s_.channels, s_.channelSeq, s_.width, s_.height, s_.step, in_.XResolution,
                           in_.YResolution, std::clamp(b_.lumVDiff - 2, 7, 12), in_.XResolution);
        if (badPixels_) badPixels_->words[1] = std::max(count, 0);
    }
    // Merges the bad pixel columns into the map used for sampling. A column whose bgFlags_ entry
    // is already 0 keeps its mapping from the calibration line step, so this loop must come after
    // both detectors.
    for (int32_t x = 0; x < s_.width; ++x)
        if (in_.pPOIData[x] == 0 && bgFlags_[x] != 0) bgFlags_[x] = 0, bgMap_[x] = poiMap[x];
}

// The first `written` bytes are left uninitialised, so the caller has to fill all of them before
// the plane is read. With written at 0 the whole block is zeroed. Returns null when memory runs
// out.
uint8_t* Preprocessing::newPlane(uint64_t size, uint64_t written)
{
    // The spare rows below the sample are read by the output steps: they start at zero.
    if (written == 0) return static_cast<uint8_t*>(cdcAllocateZeroed(size));
    auto* p = static_cast<uint8_t*>(cdcAllocateRetry(nullptr, size));
    if (p) std::memset(p + written, 0, size - written);
    return p;
}

// The rows below each sample that the next page's look-ahead lines fill (none on a whole
// page): half the sample's width holds the corner of a turned document, but never more
// than kSpareBytesPerStripByte bytes of each sample for a byte of the strip, so that a
// strip far wider than tall does not size its planes by the square of its width.
int32_t Preprocessing::SpareRows(int32_t sampleWidth) const
{
    // For a strip of 80 rows and 20000 bytes a row with a sample 20000 wide, half the width would
    // be 10000 rows, but 64 * 1600000 / 20000 limits it to 5120. The early return also keeps the
    // division below away from a zero width.
    if (in_.IsPageMode || sampleWidth < 1) return 0;
    const uint64_t strip = uint64_t(s_.step) * (uint64_t(s_.height) + uint64_t(s_.M));
    return int32_t(std::min<uint64_t>(uint64_t(sampleWidth) >> 1, kSpareBytesPerStripByte * strip / uint64_t(sampleWidth)));
}

// Makes the planes and then describes the edge map in info_. Buffers go into info_ as soon as they
// are allocated, so on a memory failure ReleaseSamples can find and free them; chr_ is the
// exception and belongs to the object.
int Preprocessing::samples()
{
    // Strip pixels per sample pixel: 300 dpi gives 3.0. Both scales must be set before
    // cdcGetResizeInfo, and removeLastBottom divides by fScaleY later.
    info_.fScaleX = float(in_.XResolution) / 100.0f;
    info_.fScaleY = float(in_.YResolution) / 100.0f;
    int rc = cdcGetResizeInfo(s_.width, s_.height + s_.M, s_.M, &info_.SampleWidth, &info_.SampleHeight,
                              &info_.nScaleOriginPos, info_.fScaleX, info_.fScaleY);
    if (rc != kCdcOk) return fail(rc);
    const int32_t sw = info_.SampleWidth, sh = info_.SampleHeight;
    const bool lines = b_.linePair && b_.line && b_.line2;
    if (lines) {
        info_.pnSmpLineBg = static_cast<int32_t*>(cdcAllocateRetry(nullptr, uint64_t(sw) * 4));
        CDC_LOG(kCdcLogCall, "[%s:%d] %s pInfo->pnSmpLineBg=%p\n", static_cast<void*>(info_.pnSmpLineBg));
        info_.pnSmpLineComBg = static_cast<int32_t*>(cdcAllocateRetry(nullptr, uint64_t(sw) * 4));
        CDC_LOG(kCdcLogCall, "[%s:%d] %s pInfo->pnSmpLineComBg=%p\n", static_cast<void*>(info_.pnSmpLineComBg));
        if (!info_.pnSmpLineBg || !info_.pnSmpLineComBg) return noMemory(uint64_t(sw) * 4);
    }
    info_.SmpHeightExtra = SpareRows(sw);
    const uint64_t planeSize = uint64_t(sw) * uint64_t(sh + info_.SmpHeightExtra);
    const uint64_t sampled = uint64_t(sw) * uint64_t(sh);  // written by the resizer
    info_.pSmpImageOrg = newPlane(planeSize, sampled);
    CDC_LOG(kCdcLogCall, "[%s:%d] %s pScaledImageOrg=%p\n", static_cast<void*>(info_.pSmpImageOrg));
    info_.pSmpImageLum = newPlane(planeSize, sampled);
    CDC_LOG(kCdcLogCall, "[%s:%d] %s pScaledImageLum=%p\n", static_cast<void*>(info_.pSmpImageLum));
    if (!info_.pSmpImageOrg || !info_.pSmpImageLum) return noMemory(planeSize);
    if (s_.channels != 1 && bg_.DoUseBackgroundChr) {
        chr_ = newPlane(planeSize, sampled);
        CDC_LOG(kCdcLogCall, "[%s:%d] %s pScaledImageChr=%p\n", static_cast<void*>(chr_));
        if (!chr_) return noMemory(planeSize);
    }
    CDC_LOG(kCdcLogCall, "[%s:%d] %s cdcResizeFromTwoInputs\n");
    // The carried rows and the strip are separate buffers, sampled as one image of M + height
    // rows. The resizer gets the zeroed compensation when the backing brought none, and chr_ stays
    // null for a single channel or when chrominance is not used.
    rc = cdcResizeFromTwoInputs(bg_.DoUseBackgroundChr, s_.carried, s_.image, bgMap_, info_.pSmpImageOrg,
                                info_.pSmpImageLum, info_.fScaleX, info_.fScaleY, chr_,
                                b_.comp ? b_.comp : localComp_, b_.linePair, b_.line, info_.pnSmpLineBg, b_.line2,
                                info_.pnSmpLineComBg, b_.cbStep, b_.crStep, s_.depth, s_.channels, s_.channelSeq,
                                s_.width, s_.M, s_.height, s_.step, sw, sh, sw, 100);
    if (rc < 1) return fail(rc);

    info_.nSmpWidthStep = sw;
    info_.SampleResolution = 100;
    info_.nEdgeWidthStep = sw + 2 * kMargin;
    // Steps 16 rows down and 16 columns in from the start of the block. For a sample 850 wide the
    // row step is 882, and the offset is 16 * 883 = 14128, which equals 16 * 882 + 16.
    info_.nEdgeOriginOffset = kMargin * (sw + 2 * kMargin + 1);
    info_.nEdgeSize = uint32_t(sw + 2 * kMargin) * uint32_t(sh + info_.SmpHeightExtra + 2 * kMargin);
    info_.nIsContStrip = in_.nIsBgStrip == 0 ? 1 : 0;
    // Carried rows counted in sample rows: 30 rows at 300 dpi become 10. removeLastBottom adds
    // this to turn a strip position into a row of the sample, whose top is the first carried row.
    info_.nSmpTopExRows = Rnd(double(s_.M) / info_.fScaleY);
    info_.pEdge = newPlane(info_.nEdgeSize);
    if (!info_.pEdge) return noMemory(info_.nEdgeSize);
    info_.pEdgeOrigin = info_.pEdge + info_.nEdgeOriginOffset;
    CDC_LOG(kCdcLogCall, "[%s:%d] %s pInfo->pEdgeOrigin=%p\n", static_cast<void*>(info_.pEdgeOrigin));
    if (info_.nDoSwitchBackgroundEff) {
        // Zero everywhere but the sample area, including the rows past its lower margin.
        info_.pROI = newPlane(info_.nEdgeSize);
        if (!info_.pROI) return noMemory(info_.nEdgeSize);
        info_.nROIWidthStep = info_.nEdgeWidthStep;
        info_.pROIOrigin = info_.pROI + info_.nEdgeOriginOffset;
        CDC_LOG(kCdcLogCall, "[%s:%d] %s pInfo->pROIOrigin=%p\n", static_cast<void*>(info_.pROIOrigin));
        for (int32_t y = 0; y < sh; ++y) std::memset(info_.pROIOrigin + int64_t(y) * info_.nROIWidthStep, 255, size_t(sw));
    }
    return kCdcOk;
}

// Picks one of two luminance detectors, then refines and extends the same map. The full detector
// runs when horizontal edges are wanted or the backing luminance is used; otherwise
// cdcGetDocEdgesV is enough.
int Preprocessing::edgeMap(double detectSideRange)
{
    const int32_t sw = info_.SampleWidth, sh = info_.SampleHeight, step = info_.nEdgeWidthStep;
    uint8_t* map = info_.pEdgeOrigin;
    int rc;
    if (b_.detectHorizontal || bg_.DoUseBackgroundLum) {
        CDC_LOG(kCdcLogCall, "[%s:%d] %s cdcGetDocEdges\n");
        rc = cdcGetDocEdges(bg_.DoUseBackgroundLum, b_.detectHorizontal, b_.uniform, Rnd(detectSideRange * 100),
                            info_.pSmpImageLum, sw, sh, sw, map, sw, sh, step, b_.valid, b_.val, b_.lumDiff,
                            b_.lumVDiff, b_.valL, b_.valR, b_.linePair, info_.pnSmpLineBg, info_.pnSmpLineComBg);
    } else {
        CDC_LOG(kCdcLogCall, "[%s:%d] %s cdcGetDocEdgesV\n");
        rc = cdcGetDocEdgesV(info_.pSmpImageLum, sw, sh, sw, map, sw, sh, step, b_.valid, b_.val, b_.lumDiff,
                             b_.linePair);
    }
    // The map is both source and destination here. The chrominance step follows this filter, so
    // what it writes is not seen by the filter.
    if (rc == kCdcOk && bg_.doGetBackgroundRegionEdge)
        rc = cdcGetDocBGRegionEdgesOnly(50, 8, 50, 8, sw, sh, 0.7, 0.7, map, step, map, step);
    if (rc == kCdcOk && chr_) {
        CDC_LOG(kCdcLogCall, "[%s:%d] %s cdcGetDocEdgesChrominance\n");
        rc = cdcGetDocEdgesChrominance(chr_, sw, sh, sw, map, sw, sh, step, b_.chrDiff);
    }
    return rc == kCdcOk ? rc : fail(rc);
}

// Applies to a strip that continues a page (nIsBgStrip is 0). The bottom edge found last time
// would otherwise still be in the edge map when positions() looks for the document.
void Preprocessing::removeLastBottom()
{
    if (in_.nIsBgStrip != 0) return;
    const double angle = cdcHalf(side_, info_.dAngleLastA, info_.dAngleLastB);
    const int32_t bottomPos = cdcHalf(side_, info_.nLastImageBottomPosA, info_.nLastImageBottomPosB);
    const int32_t bottomLeftPos = cdcHalf(side_, info_.nLastImageBottomLeftPosA, info_.nLastImageBottomLeftPosB);
    int32_t lift = 0;
    double margin = 0.33;
    if (in_.IsPageMode) {
        // On a whole page the target rows move up by 0.6 inch, 60 rows at 100 dpi, and the margin
        // depends on the skew: 0 under one degree, 0.15 from there on. For a strip the margin
        // stays 0.33 and carried rows are required.
        lift = Rnd(0.6 * info_.SampleResolution);
        margin = std::fabs(angle) < 1 ? 0 : 0.15;
    } else if (s_.M < 1) {
        return;
    }
    // With 10 carried sample rows, a last bottom at strip row 60 and a scale of 3, the row is 10 +
    // 20 = 30, less the lift.
    const int32_t lowRow = info_.nSmpTopExRows + Rnd(bottomPos / info_.fScaleY) - lift;
    const int32_t lineRow = info_.nSmpTopExRows + Rnd(bottomLeftPos / info_.fScaleY) - lift;
    CDC_LOG(kCdcLogCall, "[%s:%d] %s cdcRemoveLastEdgeBottom\n");
    cdcRemoveLastEdgeBottom(info_.pEdgeOrigin, info_.SampleWidth, info_.SampleHeight, info_.nEdgeWidthStep,
                            info_.SampleResolution, lineRow, angle, margin, lowRow);
}

// The position is copied to the record whatever the result, so callers get the fallback area along
// with the code for no edge found. Only a memory failure sets the error mark.
int Preprocessing::positions()
{
    CDC_LOG(kCdcLogCall, "[%s:%d] %s cdcFindInitPositions\n");
    CdcDocPosition pos;
    const int rc = cdcFindInitPositions(info_.pEdgeOrigin, info_.SampleWidth, info_.SampleHeight,
                                        info_.nEdgeWidthStep, info_.SampleResolution, pos);
    info_.nDocPos_Top = pos.top;
    info_.nDocPos_Left = pos.left;
    info_.nDocPos_Right = pos.right;
    info_.nDocPos_Bottom = pos.bottom;
    return rc == kCdcNoMemory ? fail(rc) : rc;
}

int Preprocessing::run(int32_t adaptive, uint8_t zoneMask, double detectSideRange)
{
    int rc = workBlocks();
    if (rc != kCdcOk) return rc;
    columnMarks(adaptive, zoneMask, detectSideRange);
    if ((rc = samples()) != kCdcOk) return rc;
    if ((rc = edgeMap(detectSideRange)) != kCdcOk) return rc;
    removeLastBottom();
    return positions();
}

// Drops what a failed strip made, so the records never point at half a result.
void ReleaseSamples(CDCInfo& info)
{
    // The origin pointers lie inside the released blocks, so they are cleared together with the
    // sizes that describe them.
    cdcReleaseSampleBuffers(info);
    info.pEdgeOrigin = info.pROIOrigin = nullptr;
    info.nEdgeOriginOffset = info.nEdgeWidthStep = info.nSmpWidthStep = 0;
    info.SampleWidth = info.SampleHeight = info.SmpHeightExtra = info.nScaleOriginPos = 0;
    info.nEdgeSize = 0;
    info.nIsContStrip = info.nSmpTopExRows = 0;
}

}  // namespace

// Builds flags and map in one allocation, so the caller frees only the returned block, never the
// two output pointers. Those are left unset on failure. width must be at least 1, or the clamp
// range would be reversed.
uint8_t* cdcNewColumnBlock(int32_t width, int32_t pad, uint8_t** flagsOut, uint16_t** mapOut)
{
    // The map starts on an even byte so its 16-bit entries stay aligned.
    const uint64_t flagsSize = uint64_t(width) + 2 * uint64_t(pad);
    // Rounds an odd flag size up: width 201 and pad 8 give 217 flag bytes, and the map starts at
    // 218.
    const uint64_t mapStart = (flagsSize + 1) & ~uint64_t(1);
    auto* block = static_cast<uint8_t*>(cdcAllocateRetry(nullptr, mapStart + 2 * flagsSize));
    if (!block) return nullptr;
    std::memset(block, 0, mapStart);
    std::memset(block + pad, 255, size_t(width));
    uint16_t* map = reinterpret_cast<uint16_t*>(block + mapStart) + pad;
    // Indexes from -pad to width + pad - 1 are valid. For width 200, map[-3] is 0, map[50] is 50
    // and map[202] is 199, so a lookup past either end yields the nearest real column.
    for (int32_t x = -pad; x < width + pad; ++x) map[x] = uint16_t(std::clamp(x, 0, width - 1));
    *flagsOut = block + pad;
    *mapOut = map;
    return block;
}

int cdcPreprocessing(CDCBadPixels* badPixels, CDCBackground* bg, CDCIn* in, CDCInfo* info, int32_t adaptive,
                     uint8_t zoneMask, double detectSideRange, const uint8_t* image, int32_t depth, int32_t channels,
                     int32_t channelSeq, int32_t width, int32_t height, int32_t step)
{
    CDC_LOG(kCdcLogInner, "[%s:%d] %s In\n");
    auto finish = [](int rc) {
        CDC_LOG(kCdcLogInner, "[%s:%d] %s MSGOut: %d\n", rc);
        return rc;
    };
    if (!bg || !in || !info) return finish(kCdcNotSupported);
    const CdcSide side = in->side();
    const double angleLast = cdcHalf(side, info->dAngleLastA, info->dAngleLastB);
    // The share of the top extension to reuse grows with the last skew, given in degrees: 0.6 for
    // a straight page, about 0.67 at 10 degrees and 1.0 at 45.
    const double k = 0.6 + 0.4 * std::fabs(std::tan(angleLast * 0.01745329));

    // The former buffers go before the arguments are checked, so that an early return leaves null
    // pointers instead of the previous strip's data.
    cdcFree(in->pCalLLOI, "pIn->pCalLLOI");
    cdcFree(in->pPOI, "pIn->pPOI");
    in->pCalLLOIData = in->pCalLLOIExtra = in->pPOIData = in->pPOIExtra = nullptr;
    ReleaseSamples(*info);
    info->fScaleX = info->fScaleY = 1.0f;

    // The resolutions are tested first because they are the divisors that follow. At 300 dpi a
    // strip needs at least 240 pixels each way.
    if (!image || in->XResolution < 1 || in->YResolution < 1 || float(width) / float(in->XResolution) < 0.8f ||
        float(height) / float(in->YResolution) < 0.8f) {
        CDC_LOG(kCdcLogError, "[%s:%d] %s Warning!! Too small document.\n");
        return finish(2);
    }
    // Column numbers are stored in 16 bits, so the width must not exceed 65535. The step is
    // compared in 64 bits to keep width * channels from overflowing.
    if (width > 65535 || height > 65535 || !cdcIsSupportedFormat(depth, channels, channelSeq) ||
        int64_t(step) < int64_t(width) * channels) {
        CDC_LOG(kCdcLogError, "[%s:%d] %s Error!! Wrong parameters.\n");
        return finish(kCdcNotSupported);
    }
    const uint8_t* ext = cdcHalf(side, in->pTopExImageA, in->pTopExImageB);
    const int32_t extLines = cdcHalf(side, in->nTopExImageALines, in->nTopExImageBLines);
    // Never more than the extension holds, even when a steep skew makes k exceed 1. With 100 lines
    // and k = 0.6, 60 are used.
    const int32_t M = ext && extLines > 0 ? std::min(extLines, Rnd(extLines * k)) : 0;
    in->nTopExLinesUsed = M;
    // Takes the last M rows of the extension, the ones that adjoin the strip: rows 40 to 99 of 100
    // when M is 60. The extension must have the same row step as the strip.
    const StripView strip{image, depth, channels, channelSeq, width, height, step,
                          M > 0 ? ext + int64_t(extLines - M) * step : nullptr, M};
    // The temporary object is destroyed at the end of this statement, so its helper blocks are
    // already gone when the sample buffers are released below.
    const int rc = Preprocessing(badPixels, *bg, *in, *info, strip).run(adaptive, zoneMask, detectSideRange);
    if (rc == kCdcNoMemory || rc == -3) ReleaseSamples(*info);
    CDC_LOG(kCdcLogCall, "[%s:%d] %s Out: SampleWidth=%d\n", info->SampleWidth);
    CDC_LOG(kCdcLogCall, "[%s:%d] %s Out: SampleHeight=%d\n", info->SampleHeight);
    CDC_LOG(kCdcLogCall, "[%s:%d] %s Out: SmpHeightExtra=%d\n", info->SmpHeightExtra);
    CDC_LOG(kCdcLogCall, "[%s:%d] %s Out: nScaleOriginPos=%d\n", info->nScaleOriginPos);
    CDC_LOG(kCdcLogCall, "[%s:%d] %s Out: SampleResolution=%d\n", info->SampleResolution);
    CDC_LOG(kCdcLogCall, "[%s:%d] %s Out: EdgeOriginX=%d\n", kMargin);
    CDC_LOG(kCdcLogCall, "[%s:%d] %s Out: EdgeOriginY=%d\n", kMargin);
    CDC_LOG(kCdcLogCall, "[%s:%d] %s Out: Info->nDocPos_Top=%d\n", info->nDocPos_Top);
    CDC_LOG(kCdcLogCall, "[%s:%d] %s Out: Info->nDocPos_Left=%d\n", info->nDocPos_Left);
    CDC_LOG(kCdcLogCall, "[%s:%d] %s Out: Info->nDocPos_Right=%d\n", info->nDocPos_Right);
    CDC_LOG(kCdcLogCall, "[%s:%d] %s Out: Info->nDocPos_Bottom=%d\n", info->nDocPos_Bottom);
    return finish(rc);
}
