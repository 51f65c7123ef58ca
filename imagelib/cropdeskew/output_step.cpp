// The output step of one page side.
#include "imagelib/cropdeskew/output_step.h"

#include <algorithm>
#include <cmath>

#include "imagelib/cropdeskew/background_compensation.h"
#include "imagelib/cropdeskew/background_switch_output.h"
#include "imagelib/cropdeskew/cdc_log.h"
#include "imagelib/cropdeskew/cdc_memory.h"
#include "imagelib/cropdeskew/cut_corners.h"
#include "imagelib/cropdeskew/dark_border_erosion.h"
#include "imagelib/cropdeskew/laminator_entry.h"
#include "imagelib/cropdeskew/output_block.h"
#include "imagelib/cropdeskew/output_image.h"
#include "imagelib/cropdeskew/scan_info.h"
#include "imagelib/cropdeskew/sequence_copy.h"
#include "imagelib/cropdeskew/top_extension.h"

namespace {

// Makes one page side's finished image in the caller's buffer. A producer renders it, then
// OutputStep crops it in place, erodes its dark rim and looks for cut corners, and backing
// compensation closes a successful call. These steps share the selected CDCRecordSet, which holds
// the sizes, margin, mask and backing values. Cropping moves the image but not the mask, so the
// crop offset is remembered for the steps that read the mask. The crop has to come first, because
// erosion and the corner test work on the size and offset it leaves.
constexpr uint32_t kLogLayer = 0x80000003;

// Gray stays gray and colour stays colour.
int32_t dstChannelsFor(int32_t channels, int32_t dstSeq)
{
    const int32_t dstChannels = cdcSequenceChannels(dstSeq);
    // Zero means that one side is gray and the other is not, such as 3 source channels with a
    // one-channel output sequence. KZReadCDCImage refuses the call on it.
    return (channels == 1) == (dstChannels == 1) ? dstChannels : 0;
}

int32_t roundedPixels(int32_t resolution, double inches)
{
    // Rounds to the nearest pixel and turns a negative length into 0: 0.57 inch at 200 pixels per
    // inch gives 114.
    return std::max(0, int32_t(double(resolution) * inches + 0.5));
}

// The finished image of one call, W × H pixels of dstChannels bytes.
class OutputStep {
public:
    OutputStep(CDCRecordSet& set, uint8_t* dst, int32_t dstChannels, int32_t dstSeq, int32_t dstBytesPerLine)
        : set_(set), side_(set.in.side()), dst_(dst), ch_(dstChannels), seq_(dstSeq), bpl_(dstBytesPerLine),
          margin_(cdcHalf(side_, set.info.dExtraMarginA, set.info.dExtraMarginB)), w_(set.out.OutWidth),
          h_(set.out.OutHeight)
    {
    }

    int32_t width() const { return w_; }
    int32_t height() const { return h_; }
    int32_t cutCorners() const { return cutCorners_; }

    // A producer's other positive result: only the margin goes.
    void trimAfterPartialOutput()
    {
        // The front's size is left out of this trim, even for a rear side that would otherwise
        // refer to it.
        if (margin_ > 0 && dst_) trimMargin(false);
    }

    int finish()
    {
        const CDCInfo& info = set_.info;
        // Either a document type or a complete pair of side lengths asks for the cut; one length
        // alone does not.
        if (info.DetectDocType != 0 || (info.DetectDocLong > 0 && info.DetectDocShort > 0)) {
            const int rc = cutFixedSize();
            if (rc < kCdcOk) return rc;
        }
        // A successful fixed-size cut has already set margin_ to 0 through keep(), so this trim
        // runs only when no cut was made. The image is therefore cropped at most once.
        if (margin_ > 0) trimMargin(referFront());
        if (info.DoErodeDarkBorder == 1) {
            const int rc = erodeDarkRim();
            if (rc < kCdcOk) return rc;
        }
        // Comes last because it reads the mask through the final size and offset. It has no result
        // code, so it cannot fail the page.
        detectCutCorners();
        return kCdcOk;
    }

private:
    CDCRecordSet& set_;
    CdcSide side_;
    uint8_t* dst_;
    int32_t ch_, seq_, bpl_;
    // A reference into the record set, not a copy: clearing it in keep() also clears the side's
    // margin in set.info.
    double& margin_;
    int32_t w_, h_;
    // Where the image's top left pixel lies in the mask. It stays (0, 0) until a crop.
    int32_t maskX_ = 0, maskY_ = 0;
    int32_t cutCorners_ = 0;

    // The rear side takes the front's size when asked to and the front gave one.
    bool referFront() const
    {
        // IsFrontLFSValid is set by cutFixedSize() when a front side's cut was found, so the front
        // has to be put out before the rear for this to hold.
        return side_ == CdcSide::Rear && set_.info.DoCropReferFront && set_.info.nReferFrontState == 0 &&
               set_.out.IsFrontLFSValid;
    }

    void keep(CdcBlock block)
    {
        // The kept pixels move within the same buffer and the row step bpl_ stays as it was; only
        // w_ and h_ shrink. The offsets are assigned rather than added, which is right only
        // because finish() crops no more than once.
        cdcMoveBlockToTopLeft(dst_, bpl_, ch_, block);
        w_ = block.width;
        h_ = block.height;
        maskX_ = block.x;
        maskY_ = block.y;
        margin_ = 0;
    }

    void trimMargin(bool useFrontSize)
    {
        const CDCIn& in = set_.in;
        // The margin is in inches and each axis converts it with its own resolution: 0.1 inch is
        // 30 pixels at 300 but 20 at 200.
        CdcBlock block = cdcInnerBlock(w_, h_, roundedPixels(in.XResolution, margin_),
                                       roundedPixels(in.YResolution, margin_));
        if (useFrontSize) block = cdcCentredFrontBlock(block, set_.out.nFrontLFSWidth, set_.out.nFrontLFSHeight, w_, h_);
        keep(block);
    }

    int cutFixedSize()
    {
        const CDCInfo& info = set_.info;
        const CDCIn& in = set_.in;
        int32_t mx = 0, my = 0;
        // The search window leaves out the margin except for its innermost 0.04 inch, so a
        // slightly low margin estimate does not cut into the document. With a margin of 0.1 inch
        // at 300 pixels per inch, mx is 18. A margin of 0.04 inch or less searches the whole
        // image.
        if (margin_ > 0.04) {
            mx = roundedPixels(in.XResolution, margin_ - 0.04);
            my = roundedPixels(in.YResolution, margin_ - 0.04);
        }
        int64_t found = 0, x = 0, y = 0, sx = 0, sy = 0;
        // The window is passed as a shifted pointer with reduced sizes and the full row step, so
        // the position found is relative to the window.
        const int rc = KZLaminatorFixedSize(info.DetectDocLong, info.DetectDocShort, info.DetectDocBorderL,
                                            info.DetectDocBorderS, dst_ + int64_t(my) * bpl_ + int64_t(mx) * ch_, 8,
                                            ch_, seq_, w_ - 2 * mx, h_ - 2 * my, bpl_, in.XResolution, in.YResolution,
                                            &found, &x, &y, &sx, &sy, 0, info.DetectDocType);
        if (rc < kCdcOk) return rc;
        // Finding nothing is no failure. The margin is still set at this point, so finish() goes
        // on to the plain trim.
        if (!found) return kCdcOk;
        // Adding mx and my turns the window position into an image position. The position is
        // clamped first so that at least one pixel remains for the size: with w_ = 1000, mx = 18
        // and a found x of 990, x becomes 999 and the width 1.
        x = std::clamp<int64_t>(x + mx, 0, w_ - 1);
        y = std::clamp<int64_t>(y + my, 0, h_ - 1);
        CdcBlock block{int32_t(x), int32_t(y), int32_t(std::clamp<int64_t>(sx, 1, w_ - x)),
                       int32_t(std::clamp<int64_t>(sy, 1, h_ - y))};
        CDCOut& out = set_.out;
        // referFront() has to be asked before the valid flag is rewritten below, since a rear side
        // clears it there.
        if (referFront()) block = cdcCentredFrontBlock(block, out.nFrontLFSWidth, out.nFrontLFSHeight, w_, h_);
        keep(block);
        // Read after keep(), so w_ and h_ are the size of the cut. For a rear side, or with the
        // option off, the stored front size is cleared.
        const bool storeFront = side_ == CdcSide::Front && info.DoCropReferFront;
        out.IsFrontLFSValid = storeFront ? 1 : 0;
        out.nFrontLFSWidth = storeFront ? w_ : 0;
        out.nFrontLFSHeight = storeFront ? h_ : 0;
        return kCdcOk;
    }

    const uint8_t* maskAtOffset() const
    {
        const CDCOut& out = set_.out;
        if (!out.pbyOutMaskROI) return nullptr;
        // The mask has one byte per pixel, so the column offset is added without a channel factor.
        return out.pbyOutMaskROI + int64_t(maskY_) * out.nOutMaskROIWidthStep + maskX_;
    }

    int erodeDarkRim()
    {
        const CDCBackground& bg = set_.bg;
        const CDCInfo& info = set_.info;
        int32_t hasThreshold = 0;
        uint8_t threshold = 0;
        if (bg.IsBgColorMeasured) {
            // The weights add up to 1024, so a neutral gray keeps its value. Only a middle
            // luminance from 97 to 160 gives a threshold, at 65 percent of it: 128 gives 83.
            // Outside that range, or with no measured colour, hasThreshold stays 0.
            const int32_t lum = (306 * bg.BgColorR + 601 * bg.BgColorG + 117 * bg.BgColorB) / 1024;
            if (lum >= 97 && lum <= 160) {
                hasThreshold = 1;
                threshold = uint8_t(int32_t(lum * 0.65 + 0.5));
                CDC_LOG(kCdcLogInner, "[%s:%d] %s Set background threshold of cdcErodeDarkBorder, BGThreshold=%d.\n",
                        int(threshold));
            }
        }
        uint8_t colour[3] = {bg.PaddedColorR, bg.PaddedColorG, bg.PaddedColorB};
        // A gray image uses only one value, so the padding colour's luminance replaces the first
        // entry.
        if (ch_ == 1)
            colour[0] = uint8_t(std::clamp(
                std::lround(0.299 * bg.PaddedColorR + 0.587 * bg.PaddedColorG + 0.114 * bg.PaddedColorB), 0L, 255L));
        const int32_t sides[4] = {1, 1, 1, 1};
        CDC_LOG(kCdcLogInner, "[%s:%d] %s cdcErodeDarkBorder\n");
        return cdcErodeDarkBorder(info.nAdaptiveMode, sides, bg.DoPadColor == 2 ? 1 : 0, 0, colour, dst_,
                                  info.EdgeFillT, info.EdgeFillL, info.EdgeFillR, info.EdgeFillB, maskAtOffset(), 8,
                                  ch_, seq_, w_, h_, bpl_, set_.out.nOutMaskROIWidthStep, set_.in.XResolution,
                                  set_.in.YResolution, hasThreshold, threshold);
    }

    void detectCutCorners()
    {
        const CDCOut& out = set_.out;
        // Without a usable mask there is nothing to test, and cutCorners_ keeps its 0, which is
        // reported as no cut corners.
        if (!set_.info.doDetectDocCutCorners || !out.pbyOutMaskROI || out.nOutMaskROIWidthStep <= 0 || w_ <= 0 ||
            h_ <= 0)
            return;
        cdcDetectOutOfDocumentCorners(&cutCorners_, maskAtOffset(), w_, h_, out.nOutMaskROIWidthStep,
                                      roundedPixels(set_.in.XResolution, 0.57),
                                      roundedPixels(set_.in.YResolution, 0.57), 0.8);
    }
};

void deletePerCallRecords(CDCRecordSet& set)
{
    // set.bg is left out on purpose of the list: the backing values are not per-call data and this
    // cleanup does not touch them.
    cdcDeleteInputInfo(set.in);
    cdcDeleteCDCInfo(set.info);
    cdcDeleteDocInfo(set.doc);
    cdcDeleteOutputInfo(set.out);
}

}  // namespace

int32_t KZReadCDCImage(const uint8_t* pSrc, const uint8_t* pSrcReq, uint8_t* pDst, int32_t depth, int32_t channels,
                       int32_t srcChannelSeq, int32_t dstChannelSeq, int32_t width, int32_t height,
                       int32_t requestHeight, int32_t srcBytesPerLine, int32_t dstBytesPerLine, int64_t* widthOut,
                       int64_t* heightOut, int32_t* cutCornersOut)
{
    CDC_LOG(kLogLayer, "[%s:%d] %s In\n");
    CDCRecordSet& set = cdcSelectedRecordSet();
    // Taken before anything is deleted, because the error mark at the end still needs the side
    // after set.in has been cleaned up.
    const CdcSide side = set.in.side();
    // These sizes are what the caller gets when the call ends before a producer has run.
    int64_t outWidth = set.out.OutWidth, outHeight = set.out.OutHeight;
    int32_t cutCorners = 0;
    bool markFailure = true;
    const bool noOutput = set.info.IsNoOutput != 0;
    const bool sourcePresent = pSrc && width > 0 && height > 0 && srcBytesPerLine > 0;
    const bool linesPresent = pSrcReq && requestHeight >= 1;
    const int32_t dstChannels = dstChannelsFor(channels, dstChannelSeq);

    // The work sits in a lambda so that each early return still passes through the common end
    // below, which cleans up, marks the side and fills the out-places.
    const int32_t rc = [&]() -> int32_t {
        if (depth != 8 || (channels != 1 && channels != 3 && channels != 4) || srcChannelSeq < 0 ||
            srcChannelSeq > 5 || dstChannelSeq < 0 || dstChannelSeq > 5) {
            CDC_LOG(kCdcLogError, "[%s:%d] %s Error!! Wrong parameters.\n");
            // A call refused for its format or buffer leaves the records and the error mark as
            // they are.
            markFailure = false;
            return kCdcNotSupported;
        }
        if (!noOutput && (!pDst || dstBytesPerLine <= 0)) {
            CDC_LOG(kCdcLogError, "[%s:%d] %s Error!! Wrong parameters.\n");
            markFailure = false;
            return kCdcWrongParameters;
        }
        // Here markFailure stays true, so a gray and colour mix deletes the per-call records and
        // marks the side, unlike the two refusals above.
        if (dstChannels == 0) {
            CDC_LOG(kCdcLogError, "[%s:%d] %s Error!! Wrong parameters.\n");
            return kCdcNotSupported;
        }
        // The mask of an earlier output goes before a new one is made. The zero row step also
        // makes detectCutCorners() skip its test unless a producer sets a new one.
        cdcFree(set.out.pbyOutMaskROI, "pCDCOut->pbyOutMaskROI");
        set.out.nOutMaskROIWidthStep = 0;
        if (set.out.OutWidth < 1 || set.out.OutHeight < 1) {
            CDC_LOG(kCdcLogError, "[%s:%d] %s Error!! No output image.\n");
            return -102;
        }
        CDC_LOG(kCdcLogInner, "[%s:%d] %s cdcSetTopImageNext\n");
        // Done ahead of the output branch, so the lines for the next page are handed over even
        // when no image is wanted. Without usable lines it gets null and 0.
        cdcSetTopImageNext(&set.in, linesPresent ? pSrcReq : nullptr, linesPresent ? requestHeight : 0,
                           srcBytesPerLine);
        if (noOutput) {
            CDC_LOG(kCdcLogInner, "[%s:%d] %s Set with no output image buffer.\n");
            outWidth = outHeight = 0;
        } else {
            const bool switched = set.info.DoSwitchBackground != 0;
            CDC_LOG(kCdcLogInner, switched ? "[%s:%d] %s cdcGetOutputImageWithBgSwitch\n"
                                           : "[%s:%d] %s cdcGetOutputImage\n");
            // Both producers take the same arguments, so one pointer serves for the call below.
            const auto producer = switched ? cdcGetOutputImageWithBgSwitch : cdcGetOutputImage;
            const int produced = producer(&set.bg, &set.in, &set.info, &set.doc, &set.out, pSrc, pDst, 8, channels,
                                          srcChannelSeq, dstChannels, dstChannelSeq, width, height, srcBytesPerLine,
                                          dstBytesPerLine);
            // Built after the producer has returned, so that it starts from the output size the
            // record holds by then.
            OutputStep step(set, pDst, dstChannels, dstChannelSeq, dstBytesPerLine);
            int result = produced;
            if (produced != kCdcOk) {
                if (produced > 0) step.trimAfterPartialOutput();
            } else {
                result = step.finish();
            }
            // The sizes are read back before the result is tested, so a failed or partial output
            // also reports the size it had reached.
            outWidth = step.width();
            outHeight = step.height();
            cutCorners = step.cutCorners();
            // Other positive results leave here too, so backing compensation follows only a
            // complete output or a call without output.
            if (result != kCdcOk) return result;
        }
        if (!sourcePresent) return kCdcOk;
        CDC_LOG(kCdcLogInner, "[%s:%d] %s cdcBgCompensation\n");
        return cdcBgCompensation(&set.bg, &set.in, &set.info, pSrc, 8, channels, srcChannelSeq, width, height,
                                 srcBytesPerLine);
    }();
    if (markFailure) deletePerCallRecords(set);
    // Written after the deletion, so that nothing the cleanup does to set.info can undo the mark.
    if (rc <= 0 && markFailure) cdcHalf(side, set.info.nErrorA, set.info.nErrorB) = 1;
    if (widthOut) *widthOut = outWidth;
    if (heightOut) *heightOut = outHeight;
    if (cutCornersOut) *cutCornersOut = cutCorners ? 1 : 0;
    CDC_LOG(kLogLayer, "[%s:%d] %s DstWidth=%d\n", int(outWidth));
    CDC_LOG(kLogLayer, "[%s:%d] %s nDstHeight=%d\n", int(outHeight));
    CDC_LOG(kLogLayer, "[%s:%d] %s nHaveCutCorners=%d\n", int(cutCorners ? 1 : 0));
    CDC_LOG(kLogLayer, "[%s:%d] %s MSGOut: %d\n", int(rc));
    return rc;
}
