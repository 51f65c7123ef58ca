// The open boundary chains of the contour extractor: a ring ordered like the chain ends
// along the scan row, chains of one contour linked through their partners, and the
// arrays the closed contours go to.
#pragma once

#include <cstdint>

#include "imagelib/toolkit/contours.h"

struct ZRChain {
    int32_t iLabel;        // the two chains opened together share one
    int32_t iGrowsAtFront;
    ZRChain* pPartner;     // the next chain of the same contour
    ZRChain* pNext;        // ring of open chains
    ZRChain* pPrev;
    ZRChain* pAllNext;     // every chain not yet freed, so none is lost
    ZRChain* pAllPrev;
    int32_t* ipBegin;      // x, y pairs
    int32_t* ipEnd;
    int32_t* ipCursor;
};

struct ZRContourKind {
    int32_t iCount, iCapacity, iLargest, iLargestArea;
    ZRContour* pArray;
};

struct ZRContourSet {
    int32_t iLabelCounter;
    int32_t iOpenChains;
    ZRChain* pCurrent;
    ZRContourKind outer;
    ZRContourKind hole;
    ZRChain* pAllChains;
    int32_t iLiveChains;
};

// Both contour arrays at their first capacity. 0 or -2 (the caller frees what was made).
ZRResult zrContourOpenArrays(ZRContourSet* set);
// Runs the events of every foreground pixel of row y; the rows carry a zero border byte on
// each side. -5 for a row shorter than one byte.
ZRResult zrContourScanRow(ZRContourSet* set, const uint8_t* above, const uint8_t* row, const uint8_t* below,
                          int32_t bytesPerRow, int32_t y);
// A new pair just before the current chain (hole: the first grows at the back); the second
// becomes current. afterOpened: the pair goes between the two chains opened just before,
// and the one before the pair becomes current. 0 or -2.
ZRResult zrContourOpen(ZRContourSet* set, bool hole, bool afterOpened);
ZRResult zrChainAddPoint(ZRChain* chain, int32_t x, int32_t y);
// Joins the current chain and the next at (x, y): closes their contour or merges two.
// -5 with fewer than two open chains.
ZRResult zrContourJoin(ZRContourSet* set, int32_t x, int32_t y);
// Turns the chains reached from start through the partners into a contour of the kind and
// frees them. 0 or -2.
ZRResult zrContourClose(ZRContourSet* set, ZRChain* start, int32_t kind);
// Frees every chain not yet freed.
void zrContourDropChains(ZRContourSet* set);
// Moves the chain two places after the current one to just before it; it becomes current.
void zrContourPullForward(ZRContourSet* set);
