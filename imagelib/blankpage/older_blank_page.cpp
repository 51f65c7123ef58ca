// blank_page: the code-size route on a two-level matrix at most about 1700 samples wide, or
// the transition route: small pages by their dark and light share, larger ones by the
// analysers, a blank candidate confirmed by the block statistics (on a reduced page above
// 200 dpi). Every matrix, copy and answer of a step is checked.
#include "imagelib/blankpage/older_blank_page.h"

#include "imagelib/blankpage/blank_page.h"
#include "imagelib/blankpage/older_blank_state.h"
#include "imagelib/blankpage/older_code_size.h"
#include "imagelib/blankpage/small_page_rule.h"
#include "imagelib/blankpage/transition_analysis.h"
#include "imagelib/helpers/image_sampling.h"
#include "imagelib/helpers/matrix_alloc.h"
#include "imagelib/services/allocator.h"
#include "imagelib/services/logger.h"

namespace {

// Decides whether a page is blank by one of two routes, chosen in blank_page from the stored G4
// reference. CodeSizeRoute shrinks the page to a two-level matrix and compares its code length
// with the reference. Otherwise small pages go to SmallPageRule and the rest to LargePage, where
// an analyser's blank verdict must also pass Confirm. The document area in OlderBlank() is shared
// by the steps, so it is reset on each call before a search may narrow it.
constexpr const char* kIndent = "   ";
constexpr uint64_t kWidestMatrix = 1700;
constexpr int32_t kAreaSteps = 30;

int32_t Out(int32_t result)
{
    if (result == kBlankNoMemory)
        MDBG(2, "", kIndent, "<=[%s:%d] %s out(OutofMemory)\n", VeltroSourceName(__FILE__), __LINE__, "blank_page");
    else
        MDBG(2, "", kIndent, "<=[%s:%d] %s out\n", VeltroSourceName(__FILE__), __LINE__, "blank_page");
    return result;
}

int32_t CodeSizeRoute(const uint8_t* page, uint64_t bytesPerLine, uint64_t width, uint64_t high,
                      uint16_t resolution, uint32_t depth)
{
    OlderBlankState& st = OlderBlank();
    // The whole-number step that brings the width to 1700 or less: 1700 keeps 1, 2550 gives 2 and
    // a matrix 1275 wide. Height is divided by the same step.
    const uint64_t s = width > kWidestMatrix ? width / kWidestMatrix + 1 : 1;
    const uint64_t sw = width / s, sh = high / s;
    MDBG(8, "", kIndent, "[%s:%d] scale_width=%d,scale_high=%d.\n", VeltroSourceName(__FILE__), __LINE__, int(sw),
         int(sh));
    // A height smaller than the step also ends here, for example 1 row with step 2, before a
    // matrix of no rows is requested.
    if (sw == 0 || sh == 0) return Out(st.g4Reference > 0 ? kBlankBlank : kBlankNotBlank);  // nothing to code
    uint8_t** m = nullptr;
    int32_t made = 0;
    if (depth == 1)
        made = BWImageToBitMatrix(page, bytesPerLine, &m, width, high, uint16_t(s), uint16_t(s));
    else if (depth == 8)
        made = GrayImageToBitMatrix(page, &m, width, high, 0, uint16_t(s), uint16_t(s));
    else
        made = ColorImageToBitMatrix(page, &m, width, high, 0, uint16_t(s), uint16_t(s));
    if (made != 1 || !m) return Out(kBlankNoMemory);
    st.istr = 0;
    st.jstr = 0;
    // DoG4Coding takes these ends as exclusive, so the last-index values set by blank_page are
    // replaced with the matrix's own size, which is in reduced samples.
    st.iend = sh;
    st.jend = sw;
    int32_t result = kBlankNoMemory;
    // The preset result stands when the area search answers 2, so a failed profile is reported as
    // out of memory and nothing is coded.
    if (st.background_value == 255 || crop2D(m, sw, sh, resolution, 8, kAreaSteps) != 2)
        result = DoG4Coding(m, sw, sh, st.g4Reference);
    MDBG(8, "", kIndent, "[%s:%d] G4: IsBlank=%d.\n", VeltroSourceName(__FILE__), __LINE__, result);
    FreeByteMatrix(&m);
    return Out(result);
}

// The reduction of a candidate page for the statistics above 200 dpi.
int32_t Reduction(uint16_t resolution)
{
    if (resolution > 1200) return 1;
    // Rounds up so that the reduced page has at most 200 dpi: 201 to 400 give 2, 600 gives 3, 1200
    // gives 6.
    return (resolution - 1) / 200 + 1;
}

// Confirms a blank candidate; grayPage is the 8-bit page (or copy), colour pages come as
// they are in page.
int32_t Confirm(const uint8_t* page, const uint8_t* grayPage, uint64_t width, uint64_t high, uint16_t resolution,
                uint32_t depth)
{
    uint8_t* work = nullptr;
    uint64_t w = width, h = high;
    int32_t ok = 1;
    if (resolution <= 200) {
        // A gray page at 200 dpi or less needs no work buffer; work stays null and the statistics
        // read grayPage directly.
        if (depth == 24) ok = RGBToLuma(page, &work, uint32_t(width), uint32_t(high));
    } else {
        const int32_t g = Reduction(resolution);
        MDBG(8, "", kIndent, "[%s:%d] time=%d,rew=%d,reh=%d\n", VeltroSourceName(__FILE__), __LINE__, g,
             int(width / g), int(high / g));
        // SubsampleGray takes height before width, for the input and for the returned sizes,
        // unlike RGBImageToLuma. Both routes leave the reduced size in w and h.
        ok = depth == 24 ? RGBImageToLuma(page, &work, width, high, &w, &h, g)
                         : SubsampleGray(grayPage, high, width, &work, &h, &w, g);
    }
    if (ok != 1) return kBlankNoMemory;
    const int32_t h32 = h > uint64_t(INT32_MAX) ? INT32_MAX : int32_t(h);
    // Colour has become luma in work by now, yet the original depth class and the unreduced
    // resolution are still passed on.
    const int32_t r = statistics(work ? work : grayPage, &w, &h32, resolution, depth == 24 ? 24 : 8);
    MDBG(8, "", kIndent, "[%s:%d] statistics: ISblank=%d\n", VeltroSourceName(__FILE__), __LINE__, r);
    FreeMemory(work);
    if (r == kBlankNoMemory) return r;
    return r ? kBlankBlank : kBlankNotBlank;
}

int32_t LargePage(const uint8_t* page, uint64_t bytesPerLine, uint64_t width, uint64_t high, uint16_t resolution,
                  uint32_t depth, double user, double gamma)
{
    OlderBlankState& st = OlderBlank();
    uint8_t* copy = nullptr;
    // Only two-level pages need an expanded copy; for 8 and 24 bits grayPage is the caller's own
    // buffer, which is why only copy is freed below.
    if (depth == 1 && BWImageToGray(page, bytesPerLine, &copy, width, uint32_t(high)) != 1) return kBlankNoMemory;
    const uint8_t* grayPage = copy ? copy : page;
    const uint16_t grayDepth = depth == 24 ? 24 : 8;
    int32_t result = kBlankNoMemory;
    if (st.background_value == 255 || crop(grayPage, width, high, resolution, grayDepth, kAreaSteps) != 2) {
        // Integer division makes this grow in steps: 200 to 399 dpi give 30, 400 gives 60, and
        // anything below 200 gives 10.
        const int32_t noCheck = resolution >= 200 ? 30 * (resolution / 200) : 10;
        // The reference block scales with resolution: 300 dpi gives 128 x 128, 200 gives 85 x 85,
        // and below 200 it is fixed at 20 x 40.
        const uint64_t h_ref = resolution > 199 ? 128u * resolution / 300 : 20;
        const uint64_t w_ref = resolution > 199 ? h_ref : 40;
        MDBG(8, "", kIndent, "[%s:%d] area=%d\n", VeltroSourceName(__FILE__), __LINE__, int(h_ref * w_ref));
        // For user at 0.005 or below the caller's gamma is ignored in favour of 2.2.
        const double g = user <= 0.005 ? 2.2 : gamma;
        auto analyser = grayDepth == 24 ? color : gray;
        result = analyser(grayPage, width, high, resolution, grayDepth, noCheck, user, g, st.threshold, h_ref, w_ref,
                          h_ref * w_ref);
        MDBG(8, "", kIndent, "[%s:%d] ISblank=%d\n", VeltroSourceName(__FILE__), __LINE__, result);
        // A not-blank verdict is final; confirmation can only turn a blank candidate into not
        // blank or an out-of-memory answer.
        if (result != kBlankNoMemory && result != kBlankNotBlank)
            result = Confirm(page, grayPage, width, high, resolution, depth);
    }
    FreeMemory(copy);
    return result;
}

}  // namespace

int32_t blank_page(const uint8_t* page, uint64_t BytesPerLine, uint64_t width, uint64_t high, uint16_t resolution,
                   uint32_t mode, double user, double gamma)
{
    OlderBlankState& st = OlderBlank();
    ++st.pageCounter;
    MDBG(2, "", kIndent, "Page: %d\n", st.pageCounter);
    MDBG(2, "", kIndent, "=>[%s:%d] %s in\n", VeltroSourceName(__FILE__), __LINE__, "blank_page");
    const uint32_t depth = mode & 0xFF;
    st.istr = 0;
    // The transition route starts with inclusive last indices; the test for 0 keeps an empty page
    // from wrapping to the largest uint64_t.
    st.iend = high ? high - 1 : 0;
    st.jstr = 0;
    st.jend = width ? width - 1 : 0;
    if (depth != 1 && depth != 8 && depth != 24) {
        MDBG(2, "", kIndent, "<=[%s:%d] %s out(Mode Err)\n", VeltroSourceName(__FILE__), __LINE__, "blank_page");
        return kBlankModeError;
    }
    if (!page && width && high) return Out(kBlankModeError);
    // Tested before the page size, so with a reference set even small pages are judged by code
    // length.
    if (st.g4Reference != 0) return CodeSizeRoute(page, BytesPerLine, width, high, resolution, depth);
    MDBG(8, "", kIndent, "[%s:%d] Do transitionCount\n", VeltroSourceName(__FILE__), __LINE__);
    if (high <= 99 || width <= 199) {
        // A row length beyond int32_t is passed as 0 rather than as a truncated, possibly negative
        // number.
        const int32_t stride = BytesPerLine > uint64_t(INT32_MAX) ? 0 : int32_t(BytesPerLine);
        return SmallPageRule(page, stride, uint32_t(width), uint32_t(high), uint8_t(depth), user, "blank_page");
    }
    return Out(LargePage(page, BytesPerLine, width, high, resolution, depth, user, gamma));
}
