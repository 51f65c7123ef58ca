// Records of form-line removal: the object under analysis, the thresholds of one call,
// the caller's request, short lines and their chunked lists, chains of groups, the work
// buffers and the segment store of one candidate band. All blocks live in pool 1 under
// the owner tag a record carries and are released by that owner's FreeOwnerBlocks.
#pragma once

#include <cstdint>

#include "imagelib/toolkit/records.h"

constexpr int32_t kFlrPool = 1;
constexpr int32_t kFlrHistBins = 80;  // bin 79 collects 79 and more
constexpr int32_t kFlrMaxAngles = 12;

struct FLRObject {
    int32_t iLeft, iRight, iTop, iBottom;
    int32_t iPixelCount;
    int32_t iWidth, iHeight;
    int32_t iObjectKind;
    int32_t iMinSide;
    int32_t iNumOfLinePixels;
    uint32_t uPositionFlags;
    int16_t sTriedFlags;
    int32_t aiAngle[kFlrMaxAngles];
    int32_t iNumOfAngles;
    ZRBuf zr_s_ProjectToHorAxis;
    ZRBuf zr_s_ProjectToVerAxis;
    ZRBuf zr_s_CandidateProjectToHorAxis;
    ZRBuf zr_s_CandidateProjectToVerAxis;
    ZRBuf zr_s_ShiftHorAxis;  // column offset of each row
    ZRBuf zr_s_ShiftVerAxis;  // row offset of each column
    ZRBuf zr_s_BitmapOfCandidateLinePixLocation_Hor;
    ZRBuf zr_s_BitmapOfCandidateLinePixLocation_Ver;
    int32_t iNumOfCandidateLines_ProjectToHorAxis;
    int32_t iNumOfCandidateLines_ProjectToVerAxis;
    int32_t iNumOfWideRuns_Hor, iNumOfWideRuns_Ver;
    int32_t iMaxGap_Hor, iMaxGap_Ver;
    int32_t iMinGap_Hor, iMinGap_Ver;
    int32_t iExtent_Hor, iExtent_Ver;
    ZRBuf zr_s_BandProfileA, zr_s_BandProfileB;
    ZRBuf zr_s_BandShiftA, zr_s_BandShiftB;
    uint16_t awThicknessHist[kFlrHistBins];
    ZROwnerTag pOwnerTag;
    uint32_t iStorageKind;
};

// Thresholds of one call; the first section follows from the resolution.
struct FLRParam {
    int32_t iMinObjectWidth, iMinObjectHeight;
    int32_t iThicknessMargin;
    int32_t iGap2mmA, iGap2mmB;
    int32_t iMinGapLength;
    int32_t iMinRunGap;
    int32_t iMaxLineThicknessWide;
    int32_t iMaxLineThickness;
    int32_t iCoverageTenths;
    int32_t iGap2mmRounded;
    int32_t iMinLineLength;
    int32_t iMinLineSpan;
    int32_t iThicknessTolerance;
    int32_t iLengthRatioTenths;
    int32_t iJoinDistance;
    int32_t iJoinAngleTolerance;
    int32_t iSegmentAngleTolerance;
    int32_t iReserved1, iReserved2;
    int32_t iStraightPercent;
    int32_t iFillPercent;
    int32_t iPercent92;
    int32_t iMaxJoinGap;
    int32_t iNearLineRadiusMm;
    int32_t iMaxPartialObjects;
    int32_t iMinBreakLength;
    // Written by the analysis.
    int32_t iCurrentLineExtent;
    int32_t iSpanAEnd, iSpanAStart, iSpanBEnd, iSpanBStart;
    int32_t iSpanAEndMax, iSpanAStartMin, iSpanBEndMax, iSpanBStartMin;
    int32_t iMaxShortLineLength;
    int32_t iMaxShortLineThickness;
};

struct FLRLineRequest {
    uint8_t byLineMask;      // 1 horizontal, 2 vertical
    int32_t iMinLinePixels;  // -1: no minimum
};

struct FLRLine {
    int32_t iAngle;
    int32_t iNumOfLinePixels;
    int32_t iSeedX, iSeedY;
    int32_t iLeft, iRight, iTop, iBottom;
    FLRLine* next;
};

struct FLRSpan {
    int32_t iFirst, iLast;
    FLRSpan* next;
};

// A ZRList-shaped list of elements that end in a `next` link.
template <typename E, int32_t Embedded>
struct FLRChunkedList {
    struct Chunk {
        E* elements;
        int32_t capacity;
        int32_t used;
        Chunk* next;
    };
    static constexpr int32_t kEmbedded = Embedded;
    E embedded[Embedded];
    E* first;
    E* last;
    Chunk firstChunk;
    Chunk* current;
    int32_t count;
    int32_t ready;
    ZROwnerTag pOwnerTag;
    uint32_t iStorageKind;
};

using FLRLineList = FLRChunkedList<FLRLine, 100>;
using FLRSpanList = FLRChunkedList<FLRSpan, 5>;

struct FLRLineGroup : FLRLineList {
    FLRLineGroup* pNextGroup;
};

// The nested store: chunked records of five line lists each, itself chunked five records
// at a time. Nothing in the library uses it.
struct FLRNestedEntry {
    FLRLineList list;
    FLRNestedEntry* next;
};

struct FLRNestedRecord : FLRChunkedList<FLRNestedEntry, 5> {
    FLRNestedRecord* next;
};

using FLRNestedStore = FLRChunkedList<FLRNestedRecord, 5>;

struct FLRChain {
    void* head;
    void* tail;
    ZROwnerTag pOwnerTag;
    uint32_t iStorageKind;
};

struct FLRGroupTable {
    int32_t iAngle;
    FLRLine* pLines;
    int32_t iNumOfLines;
    int32_t iLeft, iRight, iTop, iBottom;
    FLRSpanList sDenseRuns;
    ZRBuf zr_s_Shift;
    FLRGroupTable* next;
};

struct FLRWorkBufs {
    ZRBuf zr_s_SeedsA, zr_s_SeedsB;
    ZRBuf zr_s_FilterSpectrum, zr_s_FilterTime, zr_s_FilterCosTable, zr_s_FilterSinTable,
        zr_s_FilterWork;
    ZRBuf zr_s_EdgeCountsA, zr_s_EdgeCountsB;
    ZROwnerTag pOwnerTag;
};

constexpr int32_t kFlrAngleUnmeasured = 16777216;

struct FLRSegmentNode {
    int32_t iInUse;
    int32_t iMark;
    int32_t iLength;
    int32_t iStart, iEnd;
    int32_t iAngleFirst, iAngleLast;
    int32_t iStraightFirst, iStraightLast;
    int32_t iThickA, iThickB, iThickMean;
    uint16_t wFlags;
    uint8_t byClass;
    FLRSegmentNode* pNextAlong;
    FLRSegmentNode* pPrevAlong;
    FLRSegmentNode* pNextInList;
};

constexpr int32_t kFlrNodesPerChunk = 100;

struct FLRNodeChunk {
    FLRSegmentNode nodes[kFlrNodesPerChunk];
    int32_t iUsed;
    FLRNodeChunk* next;
};

struct FLRSegmentStore {
    uint16_t wPass;
    uint8_t* pbyPositionClass;
    int32_t* piRunFirst;  // the run firsts, then iPositionCapacity run lasts
    int32_t iPositionCapacity;
    int32_t iNumOfPositions;
    int32_t iFirstPos, iLastPos;
    FLRNodeChunk sFirstChunk;
    FLRNodeChunk* pCurrentChunk;
    FLRSegmentNode* pCursor;
    FLRSegmentNode* pLineHead;
    FLRSegmentNode* pThickTail;
    FLRSegmentNode* pThickHead;
    FLRSegmentNode* pOverThickTail;
    FLRSegmentNode* pOverThickHead;
    uint16_t awRunHist[kFlrHistBins];
    int32_t iAngle;
    ZROwnerTag pOwnerTag;
    uint32_t iStorageKind;
};

void flrParamInit(FLRParam* param, uint16_t dpi);
void flrObjectInit(FLRObject* object, ZROwnerTag tag, uint32_t kind);
void flrObjectReset(FLRObject* object);
void flrInitWorkBufs(FLRWorkBufs* bufs, ZROwnerTag tag, uint32_t kind);
void flrSetSegmentStoreOwner(FLRSegmentStore* store, ZROwnerTag tag, uint32_t kind);
void flrInitChain(FLRChain* chain, ZROwnerTag tag, uint32_t kind);
void flrInitChain2(FLRChain* chain, ZROwnerTag tag, uint32_t kind);
