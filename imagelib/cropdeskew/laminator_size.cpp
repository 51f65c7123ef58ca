// Fixed-size document search: size lookup, edge columns and rows within the detection
// borders whose distance matches the document.
#include "imagelib/cropdeskew/engine_state.h"
#include "imagelib/cropdeskew/laminator_size.h"

#include <algorithm>

#include "imagelib/cropdeskew/cdc_log.h"
#include "imagelib/cropdeskew/cdc_records.h"
#include "imagelib/cropdeskew/laminator_sample.h"

namespace {

// Finds a document of known size by looking for two strong edge lines on each axis of a 100-dpi
// sample. The public search first sets its outputs to the whole image, checks its input, resolves
// the document size and turns it into sample pixels. FindDocument then builds the edge map,
// reduces it to column and row counts and looks for a matching pair in each. Only when both axes
// match is the rectangle scaled back to page pixels and stored; any failure puts the whole image
// back.
struct FoundRect {
    int32_t* doGetDoc;
    int32_t *x, *y, *sizeX, *sizeY;

    void set(int32_t found, int32_t px, int32_t py, int32_t w, int32_t h) const
    {
        if (doGetDoc) *doGetDoc = found;
        if (x) *x = px;
        if (y) *y = py;
        if (sizeX) *sizeX = w;
        if (sizeY) *sizeY = h;
    }
};

int WrongParameters()
{
    CDC_LOG(kCdcLogError, "[%s:%d] %s Error!! Wrong parameters.\n");
    return kCdcWrongParameters;
}
int NotSupported()
{
    CDC_LOG(kCdcLogError, "[%s:%d] %s Error!! Not support.\n");
    return kCdcNotSupported;
}

// An edge line within `border` of each end of the profile, at least `threshold` high,
// the two `doc` apart within -10 % .. +10 %.
bool FindEdgePair(const int32_t* counts, int32_t n, int32_t border, int32_t threshold, int32_t doc, int32_t& first,
                  int32_t& span)
{
    // Limiting the reach to n keeps both scans inside the profile when the border is wider than
    // it.
    const int32_t reach = std::min(border, n);
    int32_t lo = -1, hi = -1;
    // Each scan runs inward and stops at the outermost line that is high enough. Where the two
    // ranges overlap, both may stop at the same line; the span is then 1 and fails the size test
    // below.
    for (int32_t i = 0; i < reach && lo < 0; ++i)
        if (counts[i] >= threshold) lo = i;
    for (int32_t i = n - 1; i >= n - reach && hi < 0; --i)
        if (counts[i] >= threshold) hi = i;
    if (lo < 0 || hi < 0) return false;
    first = lo, span = hi - lo + 1;
    // For a document of 314 the accepted spans are 283 to 344. first and span are already written
    // when this fails, so they count only after a true result.
    return span >= int32_t(0.9 * doc + 0.5) && span < int32_t(1.1 * doc + 0.5);
}

// Sample size against the document: under it by more than 4, or beyond it with both
// borders by 8 or more, does not fit; nor does a border wider than the sample.
bool FitsSample(int32_t sample, int32_t doc, int32_t border)
{
    // With a document of 314 and a border of 32, samples of 310 to 385 pass. A border of 0 lifts
    // the upper limit.
    if (sample < doc - 4 || border > sample) return false;
    return border <= 0 || sample < doc + 2 * border + 8;
}

struct Search {
    int32_t docW, docH, bW, bH;
    double borderInches;  // both borders
};

// Returns kCdcOk also when no document is found; out is then left alone and keeps the whole image
// set by the caller.
int FindDocument(const LfsPage& page, const Search& s, const FoundRect& out)
{
    CdcWorkBuffer<int32_t> patterns("pnPattern");
    if (!patterns.allocate(uint64_t(s.docW) + uint64_t(s.docH))) {
        CDC_LOG(kCdcLogError, "[%s:%d] %s Error!! - Memory allocated. AllocatedSize=%u\n",
                unsigned(4 * (s.docW + s.docH)));
        return kCdcNoMemory;
    }
    int rc = cdcSetLFSDocPattern(0, 0, patterns.p, s.docW, patterns.p + s.docW, s.docH, 0.7, 100);
    if (rc != kCdcOk) return rc;

    int32_t borderSum = 0;
    cdcLfsSamplePixels(s.borderInches, borderSum);
    // Rounds up to a multiple of 8 plus 4, which leaves at least 12 pixels beyond both borders
    // together: a sum of 64 gives 76, a sum of 0 gives 12.
    const int32_t margin = ((borderSum + 15) & ~7) + 4;
    LfsPlanes planes(page, margin, "pScaledImageLum");
    // Plane 0 takes luminance, plane 1 chrominance and plane 2 the edge marks, all with one
    // stride.
    if (!planes.allocate(3)) return kCdcNoMemory;
    CDC_LOG(kCdcLogCall, "[%s:%d] %s pScaledImageLum=%p\n", static_cast<void*>(planes.origin(0)));
    CDC_LOG(kCdcLogCall, "[%s:%d] %s pScaledImageChr=%p\n", static_cast<void*>(planes.origin(1)));
    int32_t cbStep = 0, crStep = 0;
    cdcGetBackgroundWBSteps(&cbStep, &crStep);
    rc = cdcLfsLumChr(page, planes, 0, 1, cbStep, crStep);
    if (rc != kCdcOk) return rc;
    const int32_t stride = int32_t(planes.stride);
    MDBG_IMG(5, planes.origin(0) - margin, stride, page.h100, stride, 2, 100, 100, "KZCDC_LFS_ScaledImageLum.tif");
    MDBG_IMG(5, planes.origin(1) - margin, stride, page.h100, stride, 2, 100, 100, "KZCDC_LFS_ScaledImageChr.tif");

    CDC_LOG(kCdcLogCall, "[%s:%d] %s pEdgeImage=%p\n", static_cast<void*>(planes.origin(2)));
    rc = cdcLfsEdgeMap(page, planes, 0, 1, planes.origin(2), 56, 12);
    if (rc != kCdcOk) return rc;
    MDBG_IMG(5, planes.origin(2) - margin, stride, page.h100, stride, 2, 100, 100, "KZCDC_LFS_edge.tif");

    CdcWorkBuffer<int32_t> profiles("pnProfile");
    // One block holds both profiles, the w100 column counts first and the h100 row counts after
    // them.
    const uint64_t cells = uint64_t(page.w100) + uint64_t(page.h100);
    if (!profiles.allocate(cells)) {
        CDC_LOG(kCdcLogError, "[%s:%d] %s Error!! - Memory allocated. AllocatedSize=%u\n", unsigned(cells * 4));
        return kCdcNoMemory;
    }
    std::fill(profiles.p, profiles.p + cells, 0);
    int32_t* columns = profiles.p;
    int32_t* rows = profiles.p + page.w100;
    cdcLfsCountMarks(planes, planes.origin(2), 0x40, columns, rows);

    int32_t xL = 0, spanX = 0, yT = 0, spanY = 0;
    // A vertical edge runs along the document's height, so columns are measured against 70 % of
    // docH and rows against 70 % of docW. For a document of 314 by 189 that is 132 marks in a
    // column and 220 in a row. A zero border on either axis means nothing is found.
    const bool found = s.bW > 0 && s.bH > 0 &&
                       FindEdgePair(columns, page.w100, s.bW, int32_t(0.7 * s.docH + 0.5), s.docW, xL, spanX) &&
                       FindEdgePair(rows, page.h100, s.bH, int32_t(0.7 * s.docW + 0.5), s.docH, yT, spanY);
    if (!found) return kCdcOk;
    int32_t x = int32_t(float(xL) * page.fx + 0.5f), w = int32_t(float(spanX) * page.fx + 0.5f);
    int32_t y = int32_t(float(yT) * page.fy + 0.5f), h = int32_t(float(spanY) * page.fy + 0.5f);
    if (x < 0) w += x, x = 0;
    if (y < 0) h += y, y = 0;
    // Start and span are rounded separately, so their sum can pass the page edge: at 1.5 page
    // pixels per sample pixel, start 1 and span 3 become 2 and 5, ending at 7 instead of 6.
    w = std::min(w, page.width - x);
    h = std::min(h, page.height - y);
    out.set(1, x, y, w, h);
    return kCdcOk;
}

}  // namespace

int cdcGetLFSDocSize(uint32_t type, int32_t* patternCount, double* longOut, double* shortOut, double* borderLongOut,
                     double* borderShortOut, double longSide, double shortSide, double borderLong, double borderShort)
{
    if (!longOut || !shortOut || !borderLongOut || !borderShortOut) {
        CDC_LOG(kCdcLogError, "[%s:%d] %s Error!! Wrong arg.\n");
        return kCdcWrongParameters;
    }
    if (type > 3) return WrongParameters();
    if (type == 1 || type == 3) {
        longSide = 3.14, shortSide = 1.89, borderLong = borderShort = 0.32;
    } else {
        // Written as negated comparisons so that a NaN side is refused too; a NaN border becomes 0
        // below.
        if (!(longSide >= 1.0) || !(shortSide >= 1.0)) {
            CDC_LOG(kCdcLogError, "[%s:%d] %s Error!! Wrong parameters.\n");
            return kCdcNotSupported;
        }
        borderLong = borderLong >= 0.04 ? borderLong : 0;
        borderShort = borderShort >= 0.04 ? borderShort : 0;
    }
    if (patternCount) *patternCount = 1;
    *longOut = longSide, *shortOut = shortSide;
    *borderLongOut = borderLong, *borderShortOut = borderShort;
    return kCdcOk;
}

int cdcSetLFSDocPattern(uint32_t type, int32_t, int32_t* profileA, int32_t lengthA, int32_t* profileB,
                        int32_t lengthB, double ratio, double minimum)
{
    if (lengthA < 1 || lengthB < 1 || !profileA || !profileB || minimum < 50 || ratio < 0) {
        CDC_LOG(kCdcLogError, "[%s:%d] %s Error!! Wrong arg.\n");
        return kCdcWrongParameters;
    }
    if (type > 3) return WrongParameters();
    std::fill(profileA, profileA + lengthA, 0);
    std::fill(profileB, profileB + lengthB, 0);
    const int32_t least = int32_t(minimum + 0.5);
    // Each profile's end value comes from the other profile's length, since an edge is as long as
    // the side across. Lengths 314 and 189 with ratio 0.7 and minimum 100 give 132 in A and 220 in
    // B.
    profileA[0] = profileA[lengthA - 1] = std::max(int32_t(lengthB * ratio + 0.5), least);
    profileB[0] = profileB[lengthB - 1] = std::max(int32_t(lengthA * ratio + 0.5), least);
    return kCdcOk;
}

int cdcBoundaryRemoveFixedSize(uint32_t type, const uint8_t* pixels, int32_t channels, int32_t channelSeq,
                               int32_t width, int32_t height, double longSide, double shortSide, double borderLong,
                               double borderShort, int32_t bytesPerLine, int32_t xRes, int32_t yRes,
                               int32_t* doGetDoc, int32_t* x, int32_t* y, int32_t* sizeX, int32_t* sizeY)
{
    CDC_LOG(kCdcLogInner, "[%s:%d] %s In\n");
    const FoundRect out{doGetDoc, x, y, sizeX, sizeY};
    // Done before any check, so even a call with wrong parameters returns a defined rectangle; set
    // skips null outputs for this reason.
    out.set(0, 0, 0, width, height);
    // The checks sit in a lambda so that each early return still passes through the reset and the
    // logging below.
    const int rc = [&]() -> int {
        if (channelSeq < 0 || channelSeq > 5 || type > 3) {
            WrongParameters();
            return kCdcNotSupported;
        }
        if (channels != 1 && channels != 3 && channels != 4) return NotSupported();
        if (width < 1 || height < 1 || bytesPerLine < 1 || !pixels || !doGetDoc || !x || !y || !sizeX || !sizeY ||
            int64_t(bytesPerLine) < int64_t(width) * channels)
            return WrongParameters();
        if (xRes < 50 || yRes < 50) return NotSupported();
        double sides[4];
        int rc = cdcGetLFSDocSize(type, nullptr, &sides[0], &sides[1], &sides[2], &sides[3], longSide, shortSide,
                                  borderLong, borderShort);
        if (rc != kCdcOk) return rc;
        // The long side and its border lie along the longer axis of the page.
        const bool landscape = width >= height;
        // On a portrait page a 3.14 by 1.89 card is sought 1.89 wide and 3.14 high. A square page
        // counts as landscape.
        const double docX = landscape ? sides[0] : sides[1], docY = landscape ? sides[1] : sides[0];
        const double borderX = landscape ? sides[2] : sides[3], borderY = landscape ? sides[3] : sides[2];
        Search s{};
        s.borderInches = borderX + borderY;
        if (!cdcLfsSamplePixels(docX, s.docW) || !cdcLfsSamplePixels(docY, s.docH) ||
            !cdcLfsSamplePixels(borderX, s.bW) || !cdcLfsSamplePixels(borderY, s.bH))
            return kCdcRectangleOutOfImage;
        LfsPage page{pixels, channels, channelSeq, width, height, bytesPerLine, 0, 0, 0, 0};
        rc = cdcLfsSampleSize(page, xRes, yRes);
        if (rc < 1) return rc;
        if (!FitsSample(page.w100, s.docW, s.bW) || !FitsSample(page.h100, s.docH, s.bH))
            return kCdcRectangleOutOfImage;
        return FindDocument(page, s, out);
    }();
    if (rc != kCdcOk) out.set(0, 0, 0, width, height);
    // The outputs may be null here after a failed check, so fixed values are logged instead of
    // reading through them.
    if (!doGetDoc || !x || !y || !sizeX || !sizeY) return cdcLfsLogResult(0, 0, 0, width, height, rc);
    return cdcLfsLogResult(*doGetDoc, *x, *y, *sizeX, *sizeY, rc);
}
