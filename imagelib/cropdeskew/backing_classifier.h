// Document or backing, for an output pixel whose source position lies inside the
// source: by the measured document rectangle and, beyond it, the region-of-interest map
// for the strip's rows when background switching is active, else by the edge map of the
// sample images and the backing's line-pair profiles with a walk over the neighbours of
// the same row, else by the measured document rectangle.
#pragma once

#include <cstdint>
#include <cstdlib>

#include "imagelib/cropdeskew/output_frame.h"

class CdcBackingClassifier {
public:
    // linePairs: the line-pair method may be used (backing profiles, edge map, no carrier sheet).
    CdcBackingClassifier(const CdcOutputFrame& f, bool linePairs);

    bool document(int32_t sx, int32_t sy) const
    {
        // The map is coarse (sample pixels): inside the found borders is the sheet.
        if (sy < s_.N && roi_) return byRectangle(sx, sy) || byRegion(sx, sy);
        if (!linePairs_) return byRectangle(sx, sy);
        return byLinePairs(sx, sy);
    }

private:
    bool byRegion(int32_t sx, int32_t sy) const;
    bool byRectangle(int32_t sx, int32_t sy) const;
    bool byLinePairs(int32_t sx, int32_t sy) const;
    // Close to one of the backing's two lines at physical column c.
    bool likeBacking(int32_t c, int32_t lum) const
    {
        return std::abs(line1_[c] - lum) < lumDiff_ || std::abs(line2_[c] - lum) < lumDiff_;
    }
    bool neighboursSayDocument(int32_t sx, int32_t sy) const;

    const CdcOutputSource& s_;
    const CDCInfo& info_;
    const CDCDocInfo& doc_;
    bool linePairs_;
    const uint8_t* roi_ = nullptr;
    int32_t roiRows_ = 0;
    const int32_t* line1_ = nullptr;
    const int32_t* line2_ = nullptr;
    int32_t lumDiff_ = 0;
    int32_t step_ = 1, count_ = 0, t1_ = 0, t2_ = 0;
    int32_t kx_ = 2048, ky_ = 2048, qx_ = 4096, qy_ = 4096;
    int32_t cd_ = 2048, sd_ = 0;
};
