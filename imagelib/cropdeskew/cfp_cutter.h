// The continuous-form cutter: collects the strips of one side of fan-fold paper and cuts
// them into pages at the folds, found from the sprocket holes or the fold's blank line,
// handing out at most one page per call. Results: 1 done (with or without a page), -2
// wrong parameters (also a call that changes the document's geometry), -4 mode not
// supported, -9 out of memory, or the failing result of a profile or search. A call that
// fails leaves its side as it found it (idle where the call would have started its
// document); a finished call without a strip that hands out no page ends the side.
#pragma once

#include <cstdint>

// One call's request; the cutter clamps the overlaps in it to 0 .. one inch.
struct CFPInfo {
    uint32_t nSide;            // 0 front, 1 rear
    uint32_t nIsFinished;      // 1: the document ends, flush what is left
    int32_t nPaperLength;      // lines
    int32_t nHolesNum;         // holes per page along a margin
    int32_t nOverlappedT;      // lines of the previous page repeated above
    int32_t nOverlappedB;      // lines of the next page repeated below
    uint32_t nDoCrop;          // 1: crop to the paper's left and right edges
    uint32_t nDisableCutting;  // 1: cut at the default position, no fold search
};

// The strip of one call: nDepth bits a channel, nChannels bytes a pixel.
struct CfpStrip {
    const uint8_t* pSrc;  // may be NULL: no new lines
    int nDepth, nChannels, nColorSeq, nWidth, nHeight, nWidthStep, nResolutionX, nResolutionY;
};

// The page handed out; *pDes NULL makes the cutter allocate it (library allocator). A
// caller's own buffer must hold cfpTallestPage lines of the page's width.
struct CfpPageOut {
    int nColorSeqDes;
    int* pnDoGetDesImage;
    uint8_t** pDes;
    int *pnDesWidth, *pnDesHeight, *pnDesWidthStep;
};

int KZCFPContFormPaper(CFPInfo* pInfo, const CfpStrip& strip, const CfpPageOut& out);

// The most lines a page of this request can have, overlaps included (lengths in lines).
int64_t cfpTallestPage(int paperLength, int holes, int overlapTop, int overlapBottom, int resolutionY);
