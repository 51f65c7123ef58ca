// blank_page2: argument checks and the choice of method; the code-size method (small
// pages go by their dark and light share).
#include <cstdio>
#include <new>

#include "imagelib/blankpage/blank_page.h"
#include "imagelib/blankpage/code_size_page.h"
#include "imagelib/blankpage/histogram_method.h"
#include "imagelib/blankpage/small_page_rule.h"
#include "imagelib/services/call_scope.h"
#include "imagelib/services/logger.h"
#include "imagelib/services/result_codes.h"

namespace {

constexpr const char* kIndent = "   ";
uint32_t nBlankDumpIndex = 0;  // numbers the input dumps; callers serialise their calls

// Large pages: the code-size test on the marks that count, one bit a pixel at every depth
// (page_marks.h): the margin, specks and punched holes add no code.
int32_t CodeSizeRule(const PageLuma& page, int32_t resolution, NIDATA* pNi)
{
    int32_t result = 0;
    try {
        const CodedPage coded = PageForCodeSize(page, resolution);
        MDBG_IMG(0, coded.bits.get(), page.width, page.height, int32_t(coded.stride), 1, uint32_t(resolution),
                 uint32_t(resolution), "BPCoded.tif");
        NIDATA rows = *pNi;
        rows.InImage.BytesPerLine = coded.stride;
        int32_t width = page.width, height = page.height;
        result = statistics2(coded.bits.get(), &width, &height, resolution, 1, &rows);
    } catch (const std::bad_alloc&) {
        NoteFailedAllocation();  // the call answers out of memory if it gives up
        result = -1;
    }
    if (result < 0) {
        MDBG(2, "", kIndent, "<=[%s:%d] %s out(OutofMemory)\n", VeltroSourceName(__FILE__), __LINE__, "blank_page2");
        return kBlankNoMemory;
    }
    MDBG(2, "", kIndent, "<=[%s:%d] %s out\n", VeltroSourceName(__FILE__), __LINE__, "blank_page2");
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
    PageLuma page;
    const bool laidOut = PageLumaOf(pSrc, BytesPerLine, width, height, mode, pNi->InImage.ScanMode, &page);
    if (pNi->OutImage.RefBlankSize == 0) {
        // A colour page's thumbnail takes its layout from the scan mode.
        if (!laidOut || (mode == 24 && pNi->InImage.ScanMode != kModeRGB)) return SS_UNKNOWNFAIL;
        return HistogramBlankTest(page, resolution, user, pNi);
    }

    MDBG(8, "", kIndent, "[%s:%d] Do transitionCount\n", VeltroSourceName(__FILE__), __LINE__);
    if (height < 100 || width < 200)
        return SmallPageRule(pSrc, BytesPerLine, uint32_t(width), uint32_t(height), mode, user, "blank_page2");
    if (!laidOut) return kBlankModeError;
    return CodeSizeRule(page, resolution, pNi);
}
