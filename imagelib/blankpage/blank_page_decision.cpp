// blank_page2: argument checks and the choice of method; the code-size method (small
// pages go by their dark and light share).
#include <cstdio>

#include "imagelib/blankpage/blank_page.h"
#include "imagelib/blankpage/histogram_method.h"
#include "imagelib/blankpage/small_page_rule.h"
#include "imagelib/helpers/image_sampling.h"
#include "imagelib/services/allocator.h"
#include "imagelib/services/logger.h"
#include "imagelib/services/result_codes.h"

namespace {

constexpr const char* kIndent = "   ";
uint32_t nBlankDumpIndex = 0;  // numbers the input dumps; callers serialise their calls

// Large pages: the code-size test on the page, or on its luminance for colour pages.
int32_t CodeSizeRule(const uint8_t* pSrc, int32_t BytesPerLine, int32_t width, int32_t height, int32_t resolution,
                     uint8_t mode, NIDATA* pNi)
{
    uint8_t* gray = nullptr;
    if (mode == 24) {
        if (RGBToLuma(pSrc, &gray, uint32_t(width), uint32_t(height)) != 1) gray = nullptr;
    } else if (mode == 32) {
        uint64_t gw = 0, gh = 0;
        if (ColorImageToLuma(pSrc, &gray, uint64_t(width), uint64_t(height), &gw, &gh, 1, pNi) < 0)
            return kBlankModeError;
    }
    if ((mode == 24 || mode == 32) && !gray) {
        MDBG(2, "", kIndent, "<=[%s:%d] %s out(OutofMemory)\n", VeltroSourceName(__FILE__), __LINE__, "blank_page2");
        return kBlankNoMemory;
    }
    if (gray) MDBG_IMG(0, gray, width, height, width, 2, uint32_t(resolution), uint32_t(resolution), "BPColor2Gray.tif");
    // The coder steps 1-bit rows by the record's stride: give it the stride of the rows it gets,
    // which the caller may have made tight.
    NIDATA rows = *pNi;
    rows.InImage.BytesPerLine = uint32_t(BytesPerLine);
    const int32_t result = statistics2(gray ? gray : pSrc, &width, &height, resolution, gray ? 24 : mode, &rows);
    FreeMemory(gray);
    MDBG(2, "", kIndent, "<=[%s:%d] %s out\n", VeltroSourceName(__FILE__), __LINE__, "blank_page2");
    if (result < 0) return kBlankNoMemory;
    return result ? kBlankBlank : kBlankNotBlank;
}

}  // namespace

int32_t blank_page2(const uint8_t* pSrc, int32_t BytesPerLine, int32_t width, int32_t height, int32_t resolution,
                    uint8_t mode, double user, double /*gamma*/, NIDATA* pNi)
{
    ++nBlankDumpIndex;
    MDBG(1, "", "", "[%s:%d] %s in: \n", VeltroSourceName(__FILE__), __LINE__, "5");
    if (!pSrc || !pNi) return SS_BITSUNSUPPORTED;
    if (height <= 0 || width <= 0 || resolution < 50) return kBlankBadSize;
    // Other depths (a JPEG stream among them) have no raster layout to read.
    if (mode != 1 && mode != 8 && mode != 24 && mode != 32) return kBlankModeError;
    char name[32];
    std::snprintf(name, sizeof name, "BPInput_%u.tif", nBlankDumpIndex);
    const int32_t bits = mode == 32 ? 24 : mode;  // dumps have no 32-bit kind
    if (mode != 32)
        MDBG_IMG(0, pSrc, width, height, int32_t((int64_t(bits) * width + 7) / 8), bits == 1 ? 1 : bits == 8 ? 2 : 4,
                 uint32_t(resolution), uint32_t(resolution), name);
    if (pNi->OutImage.RefBlankSize == 0)
        return HistogramBlankTest(pSrc, BytesPerLine, width, height, resolution, mode, user, pNi);

    MDBG(8, "", kIndent, "[%s:%d] Do transitionCount\n", VeltroSourceName(__FILE__), __LINE__);
    if (height < 100 || width < 200)
        return SmallPageRule(pSrc, BytesPerLine, uint32_t(width), uint32_t(height), mode, user, "blank_page2");
    return CodeSizeRule(pSrc, BytesPerLine, width, height, resolution, mode, pNi);
}
