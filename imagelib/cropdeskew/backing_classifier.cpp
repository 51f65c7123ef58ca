// Telling the document from the backing around it.
#include "imagelib/cropdeskew/backing_classifier.h"

#include <algorithm>
#include <cmath>

CdcBackingClassifier::CdcBackingClassifier(const CdcOutputFrame& f, bool linePairs)
    : s_(f.source()), info_(f.records().info), doc_(f.records().doc), linePairs_(linePairs)
{
    const CdcSide side = f.records().side();
    const CDCBackground& bg = f.records().bg;
    const double xRes = f.records().in.XResolution;
    // Below 84 dpi the step would round to 0 and the walk would stand still.
    step_ = std::max(1, int32_t(0.006 * xRes + 0.5));
    // Walk length per side and the two limits on backing-like neighbours. At 300 dpi step_ is 2
    // and count_ 15, so the walk reaches 30 columns; t1_ is 14 of the 15 on one side, and t2_ is
    // 26 of the 31 pixels on both sides plus the centre.
    count_ = int32_t(0.05 * xRes + 0.5);
    t1_ = int32_t(0.95 * count_ + 0.5);
    t2_ = int32_t(0.85 * (2 * count_ + 1) + 0.5);
    // Fixed-point factors from source to sample pixels, with 11 fraction bits rounded here and 12
    // truncated below. For a scale of 3, kx_ is 683 and takes column 300 to 100, while qx_ is 1365
    // and takes it to 99. A scale of 0 falls back to one to one.
    kx_ = info_.fScaleX != 0 ? int32_t(2048.0 / info_.fScaleX + 0.5) : 2048;
    ky_ = info_.fScaleY != 0 ? int32_t(2048.0 / info_.fScaleY + 0.5) : 2048;
    qx_ = info_.fScaleX != 0 ? int32_t(4096.0f / info_.fScaleX) : 4096;
    qy_ = info_.fScaleY != 0 ? int32_t(4096.0f / info_.fScaleY) : 4096;
    // Degrees to radians, negated so that byRectangle turns source offsets back onto the
    // document's own axes.
    const double a = -doc_.dDocAngle * 0.01745329;
    cd_ = int32_t(2048 * std::cos(a));
    sd_ = int32_t(2048 * std::sin(a));
    if (info_.nDoSwitchBackgroundEff && info_.pROIOrigin && info_.nROIWidthStep >= 1) {
        roi_ = info_.pROIOrigin;
        roiRows_ = info_.SampleHeight + std::max(0, info_.SmpHeightExtra);
    }
    // These may be null; only byLinePairs reads them, and document() goes there only when
    // linePairs is set.
    line1_ = cdcHalf(side, bg.pBgLineA, bg.pBgLineB);
    line2_ = cdcHalf(side, bg.pBgLine2A, bg.pBgLine2B);
    lumDiff_ = cdcHalf(side, bg.BackgroundLumDiffA, bg.BackgroundLumDiffB);
}

bool CdcBackingClassifier::byRegion(int32_t sx, int32_t sy) const
{
    int64_t row = (int64_t(sy + s_.T) * qy_) >> 12, column = (int64_t(qx_) * sx) >> 12;
    const int64_t columns = std::min(info_.SampleWidth, info_.nROIWidthStep);
    if (row < 0 || row > roiRows_ || column > columns) return false;
    // The source's last rows and columns, past the sample's last whole pixel, are the
    // map's last: a sheet running to the image's side is not painted over there.
    row = std::min<int64_t>(row, roiRows_ - 1), column = std::min<int64_t>(column, columns - 1);
    // A map without rows or columns clamps to -1 above and must leave before the read.
    if (row < 0 || column < 0) return false;
    return roi_[row * info_.nROIWidthStep + column] != 0;
}

bool CdcBackingClassifier::byRectangle(int32_t sx, int32_t sy) const
{
    const int64_t dx = sx - doc_.nDocX, dy = sy - doc_.nDocY;
    // The shift rounds down, so a point just outside the left or top edge gives -1 rather than 0
    // and fails the test against 0.
    const int64_t u = (dx * cd_ + dy * sd_) >> 11, v = (-dx * sd_ + dy * cd_) >> 11;
    return u >= 0 && u < doc_.nDocWidth && v >= 0 && v < doc_.nDocHeight;
}

bool CdcBackingClassifier::byLinePairs(int32_t sx, int32_t sy) const
{
    const int32_t px = int32_t((int64_t(kx_) * sx) >> 11);
    const int32_t py = info_.nScaleOriginPos + int32_t((int64_t(ky_) * sy) >> 11);
    if (py < 0 || px < 0 || px >= info_.SampleWidth) return false;
    if (py < info_.SampleHeight) {
        // An edge flag settles the pixel as document; without one the walk along the row decides.
        if (info_.pEdgeOrigin[int64_t(py) * info_.nEdgeWidthStep + px]) return true;
        return neighboursSayDocument(sx, sy);
    }
    // Past the last sample row there is no edge map, so the pixel's own luminance is compared with
    // the two lines instead.
    const int32_t c = s_.colMap[sx];
    if (!likeBacking(c, s_.luminance(s_.rows[sy] + int64_t(c) * s_.channels))) return true;
    return neighboursSayDocument(sx, sy);
}

bool CdcBackingClassifier::neighboursSayDocument(int32_t sx, int32_t sy) const
{
    const uint8_t* row = s_.rows[sy];
    const int32_t lo = -s_.margin, hi = s_.width + s_.margin - 1;
    int32_t left = 0, right = 0;
    for (int32_t k = 1; k <= count_; ++k) {
        // Positions stop at the margin's ends, so near a side the outermost pixel is counted
        // several times and count_ stays the full number of samples.
        const int32_t cr = s_.colMap[std::min(hi, sx + k * step_)];
        const int32_t cl = s_.colMap[std::max(lo, sx - k * step_)];
        right += likeBacking(cr, s_.luminance(row + int64_t(cr) * s_.channels));
        left += likeBacking(cl, s_.luminance(row + int64_t(cl) * s_.channels));
    }
    const int32_t total = left + right + 1;
    // The centre counts as backing, hence the 1 in total. At 300 dpi, 12 and 12 give 25, below 26,
    // which is document; 13 and 13 give 27, which is backing although neither side alone reaches
    // 14.
    return left < t1_ && total < t2_ && right < t1_;
}
