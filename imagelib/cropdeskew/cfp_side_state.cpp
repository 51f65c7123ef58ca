// The continuous-form sides and their line moves.
#include "imagelib/cropdeskew/cfp_side_state.h"

#include <algorithm>
#include <cstring>

#include "imagelib/cropdeskew/cfp_cutter.h"
#include "imagelib/cropdeskew/cfp_log.h"
#include "imagelib/services/allocator.h"

namespace {
CFPSide g_sides[2];

uint8_t* LineOf(CFPSide* s, int i) { return s->pImage + int64_t(i) * s->nWidthStep; }

// Lines first .. end - 1 move by `by` lines as one block.
void MoveLines(CFPSide* s, int first, int end, int by)
{
    // Source and target overlap when the move is shorter than the block, so memmove is required.
    if (end > first) std::memmove(LineOf(s, first + by), LineOf(s, first), size_t(end - first) * size_t(s->nWidthStep));
}
}  // namespace

CFPSide* cfpSideOf(uint32_t side)
{
    return side > 1 ? nullptr : &g_sides[side];
}

int KZCFPReset(uint32_t side)
{
    CFP_LOG(kCfpLogCutter, "In: nSide=%d\n", int(side));
    CFPSide* s = cfpSideOf(side);
    if (!s) {
        CFP_LOG(kCfpLogError, "Error!! Wrong parameters.\n");
        return kCdcWrongParameters;
    }
    // The image pointer lies inside this buffer, so the whole record has to be cleared along with
    // it.
    FreeMemoryInternal(s->pBuffer);
    *s = CFPSide{};
    CFP_LOG(kCfpLogCutter, "MSGOut: %d\n", kCdcOk);
    return kCdcOk;
}

int KZCFPCheckImage(uint32_t side)
{
    const CFPSide* s = cfpSideOf(side);
    if (!s) {
        CFP_LOG(kCfpLogError, "Error!! Wrong parameters.\n");
        return 0;
    }
    const int out = s->nImageStatus != 0 ? 1 : 0;
    CFP_LOG(kCfpLogCutter, "KZCFPCheckImage - Side=%d, ImageStatus=%d\n", int(side), s->nImageStatus);
    return out;
}

void KZCFPFreeMemory(void* block)
{
    CFP_LOG(kCfpLogCutter, "In: ptr=%p\n", block);
    if (block) FreeMemoryInternal(block);
    CFP_LOG(kCfpLogCutter, "MSGOut\n");
}

void cfpCompactSide(CFPSide* s)
{
    if (!s || !s->pImage || s->nWidthStep <= 0) return;
    const int64_t before = (s->pImage - s->pBuffer) / s->nWidthStep;
    if (before == s->nHeadroom) return;
    uint8_t* image = s->pBuffer + int64_t(s->nHeadroom) * s->nWidthStep;
    // The tail travels with the lines in one block. LineOf still needs the old image pointer here,
    // so that pointer is updated only afterwards.
    std::memmove(image - int64_t(s->nLinesAbove) * s->nWidthStep, LineOf(s, -s->nLinesAbove),
                 size_t(s->nLinesAbove + s->nLines) * size_t(s->nWidthStep));
    s->pImage = image;
    s->nCapacity += int(before - s->nHeadroom);
}

int cfpImageShift(CFPSide* s, const CFPInfo* info, int nShift)
{
    CFP_LOG(kCfpLogProfile, "In: nShift=%d\n", nShift);
    // A zero shift succeeds even for a missing side and leaves the top search's progress alone.
    if (nShift == 0) return kCdcOk;
    if (!s || !info || !s->pImage || s->nWidth <= 0 || s->nWidthStep <= 0 || s->nLinesAbove + s->nLines <= 0) {
        CFP_LOG(kCfpLogError, "Error!! Wrong parameters.\n");
        return kCdcWrongParameters;
    }
    const int keep = info->nOverlappedT;
    s->nTopSearched = 0;  // moved lines are searched for the top edge again
    if (nShift > 0) {
        // The lines stay where they are: line n becomes line 0, and up to `keep` of the
        // lines before it stay above it.
        const int n = std::min(nShift, s->nLines);
        s->pImage = LineOf(s, n);
        s->nCapacity -= n;
        // With 10 lines above, a shift of 500 and an overlap of 60, min(510, 60) keeps 60.
        s->nLinesAbove = std::min(s->nLinesAbove + n, keep);
        s->nLines = std::max(0, s->nLines - n);
    } else if (nShift < 0) {
        cfpCompactSide(s);
        const int n = std::max(nShift, -keep);
        // Lines that would pass the capacity are dropped. With 60 lines above, 700 lines, capacity
        // 720 and a shift of -40, lines -60 to 679 move to -20 to 719, leaving 20 above and 720
        // lines.
        MoveLines(s, -s->nLinesAbove, std::min(s->nLines, s->nCapacity + n), -n);
        s->nLinesAbove = std::max(0, s->nLinesAbove + n);
        s->nLines = std::min(s->nLines - n, s->nCapacity);
    }
    CFP_LOG(kCfpLogProfile, "MSGOut: %d\n", kCdcOk);
    return kCdcOk;
}
