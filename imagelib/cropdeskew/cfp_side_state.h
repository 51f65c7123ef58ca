// The continuous-form cutter's per-side document: its line buffer with the previous
// page's tail kept above line 0, the geometry fixed by the document's first strip, and
// the operations that reset, query and shift it. Two sides, process-wide, unguarded.
// Within a call the buffer's lines are only written past the last line, and a forward
// shift moves line 0 without writing any: a call that fails puts the side back as it
// found it by restoring this record.
#pragma once

#include <cstdint>

struct CFPInfo;

struct CFPSide {
    int32_t nImageStatus;  // 1 while a document is in progress
    int32_t nTopFound;
    uint8_t* pBuffer;      // owned
    uint8_t* pImage;       // line 0 inside pBuffer
    int32_t nChannels;
    uint32_t nColorSeq;
    int32_t nWidth;
    int32_t nWidthStep;
    int32_t nLinesAbove;   // lines -1 .. -nLinesAbove hold the previous page's tail
    int32_t nLines;
    int32_t nCapacity;     // lines the buffer holds from line 0 on
    int32_t nHeadroom;     // lines before line 0 once the side is compacted
    int32_t nTopSearched;  // lines already searched for the top edge without finding it
    // Kept from the first strip: a later call must not change them.
    int32_t nResolutionX, nResolutionY, nOverlappedT, nOverlappedB;
};

// NULL for a side above 1.
CFPSide* cfpSideOf(uint32_t side);

// 1 after freeing the side's buffer and clearing it, -2 for a side above 1.
int KZCFPReset(uint32_t side);
// 1 while a document is in progress on the side, else 0 (also for a side above 1).
int KZCFPCheckImage(uint32_t side);
void KZCFPFreeMemory(void* block);

// Moves the side's lines up by nShift (down when negative), keeping at most the request's
// top overlap above line 0. 1, or -2 for a missing or empty side. Up, line 0 moves
// forward in the buffer and nothing is written; down, the side is compacted first.
int cfpImageShift(CFPSide* side, const CFPInfo* info, int nShift);
// Moves the lines of a side in progress back to nHeadroom lines from the buffer's start,
// giving the room forward shifts took back to the capacity.
void cfpCompactSide(CFPSide* side);
