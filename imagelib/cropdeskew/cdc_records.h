// The crop and deskew engine's records: the request that starts a detection, its option
// word, the per-page state records and the module's scalar settings.
//
// Every state record exists twice, as record set 0 (direct calls) and record set 1 (the
// carrier-sheet layer), chosen by the module's carrier-sheet mode flag. Inside a record,
// a value that belongs to one side of the sheet exists as a pair: suffix A is the front
// half, suffix B the rear half, chosen by CDCIn::IsRearSide. Use cdcHalf() to pick one,
// never an index.
//
// Side order differs between interfaces: the request's lengths run top, left, right,
// bottom; the entry functions and the model checks take top, bottom, left, right. Every
// length here is named by its side.
#pragma once

#include <cstdint>

// Which side of the sheet a call works on.
enum class CdcSide : int32_t { Front = 0, Rear = 1 };

inline CdcSide cdcSideOf(int64_t isRearSide) { return isRearSide ? CdcSide::Rear : CdcSide::Front; }

// The front (A) or rear (B) member of a pair.
template <typename T>
inline T& cdcHalf(CdcSide side, T& a, T& b)
{
    return side == CdcSide::Rear ? b : a;
}

// The 32-bit option word of a request. Bits not listed are never set and never read.
struct CDCOptions {
    uint32_t bits = 0;

    static constexpr uint32_t DoCrop = 1u << 0;
    static constexpr uint32_t DoDeskew = 1u << 1;
    static constexpr uint32_t DoKeepShadow = 1u << 2;
    static constexpr uint32_t DoSwitchBackground = 1u << 3;
    static constexpr uint32_t IsPageMode = 1u << 4;
    static constexpr uint32_t DoUseBackgroundLum = 1u << 5;
    static constexpr uint32_t DoUseBackgroundChr = 1u << 6;
    static constexpr uint32_t IsNoOutput = 1u << 7;
    static constexpr uint32_t DoDeskewReferFront = 1u << 8;
    static constexpr uint32_t CarrierSheet = 1u << 9;
    static constexpr uint32_t CarrierSheetOption10 = 1u << 10;
    static constexpr uint32_t CarrierSheetOption11 = 1u << 11;
    static constexpr uint32_t DoErodeDarkBorder = 1u << 12;
    static constexpr uint32_t CarrierSheetOption13 = 1u << 13;
    static constexpr uint32_t DoFillBadPixels = 1u << 14;
    static constexpr uint32_t DarkBorderMode3 = 1u << 15;
    static constexpr uint32_t DoCropReferFront = 1u << 16;
    static constexpr uint32_t CarrierSheetOption17 = 1u << 17;
    static constexpr uint32_t CarrierSheetOption18 = 1u << 18;
    static constexpr uint32_t CarrierSheetOption19 = 1u << 19;
    static constexpr uint32_t NoDetectCornerTop = 1u << 20;     // read inverted
    static constexpr uint32_t NoDetectCornerBottom = 1u << 21;  // read inverted
    static constexpr uint32_t DarkBorderMode4 = 1u << 22;
    static constexpr uint32_t CropWithinImage = 1u << 23;
    static constexpr uint32_t CarrierSheetOption25 = 1u << 25;
    static constexpr uint32_t doGetBackgroundRegionEdge = 1u << 26;
    static constexpr uint32_t doDetectDocCutCorners = 1u << 27;
    static constexpr uint32_t DoFillCalibrationLine = 1u << 28;

    bool has(uint32_t bit) const { return (bits & bit) != 0; }
    int32_t flag(uint32_t bit) const { return has(bit) ? 1 : 0; }
    int32_t DoDetectCornerTop() const { return has(NoDetectCornerTop) ? 0 : 1; }
    int32_t DoDetectCornerBottom() const { return has(NoDetectCornerBottom) ? 0 : 1; }

    // Dark-border mode: 0 off, 1 erode (output step), 3 or 4 cut (detection core). Mode 3
    // wins over 4, and no mode holds unless the page is both cropped and deskewed.
    int32_t darkBorderMode() const
    {
        if (!has(DoErodeDarkBorder) || !has(DoCrop) || !has(DoDeskew)) return 0;
        if (has(DarkBorderMode3)) return 3;
        if (has(DarkBorderMode4)) return 4;
        return 1;
    }
};

// Request lengths are in 1/lResolutionUnit inch; fields not set by a builder stay 0.
struct CDCRequest {
    uint16_t wVID = 0;
    uint16_t wPID = 0;
    int64_t nDoInternalSettings = 0;
    int64_t nAdaptiveMode = 0;
    int64_t nIsFirstDoc = 0;
    int64_t nReserved = 0;
    uint64_t options = 0;  // CDCOptions in the low 32 bits
    int64_t lResolutionUnit = 0;
    int64_t lEOPGap = 0;  // below 1 means 0.04 inch
    int64_t nDoSetPaddedColor = 0;
    int64_t byFillR = 0;
    int64_t byFillG = 0;
    int64_t byFillB = 0;
    int64_t nGetRotateAngle = 0;  // carrier-sheet layer only; the engine never reads it
    int64_t lOrientationAngle = 0;
    int64_t lExtraCrop_Top = 0;
    int64_t lExtraCrop_Left = 0;
    int64_t lExtraCrop_Right = 0;
    int64_t lExtraCrop_Bottom = 0;
    int64_t DoRoughCrop = 0;
    int64_t DoRoughCropForCS = 0;
    int64_t lEdgeFill_Top = 0;
    int64_t lEdgeFill_Left = 0;
    int64_t lEdgeFill_Right = 0;
    int64_t lEdgeFill_Bottom = 0;
    uint64_t nDocumentType = 0;
    double DetectDocLong = 0;
    double DetectDocShort = 0;
    double DetectDocBorderL = 0;
    double DetectDocBorderS = 0;

    CDCOptions optionWord() const { return CDCOptions{uint32_t(options)}; }
};

struct CDCSideRequest {
    int64_t nIsRearSide = 0;
    int64_t lShadow_Top = 0;
    int64_t lShadow_Left = 0;
    int64_t lShadow_Right = 0;
    int64_t lShadow_Bottom = 0;
    int64_t lDetectSideRange = 0;
};

// Output rotation from any requested angle: folded into 0..359, then by 45-degree
// sectors to 0, 90, 180 or 270.
int32_t cdcOutAngleFromOrientation(int64_t orientationAngle);

// The detected document border: topmost, leftmost, rightmost and bottommost points.
struct CroppingInfo {
    int32_t nBorderPos_T_X = 0;
    int32_t nBorderPos_L_X = 0;
    int32_t nBorderPos_R_X = 0;
    int32_t nBorderPos_B_X = 0;
    int32_t nBorderPos_T_Y = 0;
    int32_t nBorderPos_L_Y = 0;
    int32_t nBorderPos_R_Y = 0;
    int32_t nBorderPos_B_Y = 0;
    // The borders as lines of the deskewed frame, with the fraction their points cannot
    // hold (y cos - x sin for the top and bottom, x cos + y sin for the left and right),
    // where the detection placed them: top, left, right, bottom, each with its bit (1, 2,
    // 4, 8) in nBorderLineSet.
    double dBorderLine[4] = {0, 0, 0, 0};
    int32_t nBorderLineSet = 0;
};

// Carrier-sheet mode keeps its borders in sample pixels to its final geometry: the sheet's
// edges its detection placed on the source (a bit per border, kBorderTop ...), each as a
// line of the deskewed frame in source pixels, with the line of the border point it left
// in sample pixels (rows counted from the strip's first). The final geometry moves each
// border onto its edge by what was added to the border since.
struct CsPlacedEdges {
    int32_t borders = 0;
    int32_t past = 0;  // the borders the sheet runs past
    double angle = 0;  // the angle they were placed under
    bool mirroredFront = false;  // a rear whose box its front's gave, mirrored
    double line[4] = {0, 0, 0, 0}, sampleLine[4] = {0, 0, 0, 0};
};

// Detection state of one record set.
struct CDCInfo {
    int32_t nAdaptiveMode = 0;
    int32_t DoCrop = 0;
    int32_t nDoCropWithinImage = 0;
    int32_t DoDeskew = 0;
    int32_t DoSwitchBackground = 0;
    int32_t DoKeepShadow = 0;
    int32_t IsNoOutput = 0;
    int32_t DoCropReferFront = 0;
    int32_t DoDeskewReferFront = 0;
    int32_t DisableDetectBadPixels = 0;
    int32_t DoFillBadPixels = 0;
    int32_t DoFillCalibrationLine = 0;
    int32_t DoErodeDarkBorder = 0;
    int32_t nNoShadow_T = 0;
    int32_t nNoShadow_L = 0;
    int32_t nNoShadow_R = 0;
    int32_t nNoShadow_B = 0;
    int32_t nDoSwitchBackgroundEff = 0;
    float fScaleX = 0;
    float fScaleY = 0;
    int32_t* pnSmpLineBg = nullptr;      // owned
    int32_t* pnSmpLineComBg = nullptr;   // owned
    uint8_t* pSmpImageOrg = nullptr;     // owned
    uint8_t* pSmpImageLum = nullptr;     // owned
    uint8_t* pEdge = nullptr;            // owned
    uint8_t* pEdgeOrigin = nullptr;      // inside pEdge
    int32_t SampleWidth = 0;
    int32_t SampleHeight = 0;
    int32_t SmpHeightExtra = 0;
    int32_t nScaleOriginPos = 0;
    int32_t SampleResolution = 0;
    int32_t nSmpWidthStep = 0;
    int32_t nEdgeWidthStep = 0;
    int32_t nEdgeOriginOffset = 0;
    uint32_t nEdgeSize = 0;
    uint8_t* pROI = nullptr;             // owned
    uint8_t* pROIOrigin = nullptr;       // inside pROI
    int32_t nROIWidthStep = 0;
    int32_t nIsContStrip = 0;
    int32_t nSmpTopExRows = 0;
    int32_t nRequestHeightLastFront = 0;
    int32_t nReferFrontState = 0;
    // The caller's page of the front that state holds (the exports know pages).
    int64_t nReferFrontPage = 0;
    int32_t nCSTerminateState = 0;
    int32_t nFrontAngleFound = 0;
    double dAngleLastA = 0;
    double dAngleLastB = 0;
    int32_t nLastImageBottomLeftPosA = 0;
    int32_t nLastImageBottomLeftPosB = 0;
    int32_t nLastImageBottomPosA = 0;
    int32_t nLastImageBottomPosB = 0;
    // The borders (kBorderTop ... kBorderBottom) the side's detection took as the
    // image's, the sheet going on past them.
    int32_t nBorderPast = 0;
    ::CroppingInfo CroppingInfo;
    ::CroppingInfo FrontCroppingInfo;
    // The front's nBorderPast, for a rear cropped from it.
    int32_t nBorderPastFront = 0;
    // The carrier-sheet layer's front box, at full resolution and with the merge margin,
    // for a rear cropped from it. Kept apart from FrontCroppingInfo, which the engine's
    // own mirror of the rear reads in sample pixels.
    ::CroppingInfo CsFrontCroppingInfo;
    double dCsTopOffsetFront = 0;
    int32_t nCsRequestHeightFront = 0;
    int32_t nSideBorderCandidates[10] = {};  // carrier-sheet mode: left/right before and after
    // Carrier-sheet mode: the sheet's edges its detection placed on the source, the side's
    // and its front's (for a rear cropped from it).
    CsPlacedEdges CsPlaced, CsFrontPlaced;
    int32_t nDocPos_Top = 0;
    int32_t nDocPos_Left = 0;
    int32_t nDocPos_Right = 0;
    int32_t nDocPos_Bottom = 0;
    double dTopOffset = 0;
    double dTopOffsetFront = 0;
    double ExtraCropT = 0;
    double ExtraCropL = 0;
    double ExtraCropR = 0;
    double ExtraCropB = 0;
    double ShadowT = 0;
    double ShadowL = 0;
    double ShadowR = 0;
    double ShadowB = 0;
    double EdgeFillT = 0;
    double EdgeFillL = 0;
    double EdgeFillR = 0;
    double EdgeFillB = 0;
    int32_t DetectDocType = 0;
    double dExtraMarginA = 0;
    double dExtraMarginB = 0;
    double DetectDocLong = 0;
    double DetectDocShort = 0;
    double DetectDocBorderL = 0;
    double DetectDocBorderS = 0;
    int32_t doDetectDocCutCorners = 0;
    int32_t nErrorA = 0;
    int32_t nErrorB = 0;
    int32_t IsDocFailedA = 0;  // no usable document: the next detection call starts the side anew
    int32_t IsDocFailedB = 0;
};

// The rows of one side a caller's strips brought that are held until the page ends
// (strip_rows.h). Rows are tight (nStep bytes) and lie in [nFirst, nEnd) of pRows.
struct CdcStripRows {
    uint8_t* pRows = nullptr;  // owned, nCapacity rows
    int32_t nCapacity = 0, nStep = 0, nWidth = 0, nChannels = 0, nYResolution = 0;
    int32_t nFirst = 0, nEnd = 0;
    int32_t nAnalysed = 0;  // a strip was analysed since the last read
    int32_t nWhole = 0;     // the engine's last analysis took every row held: it stands
    int32_t nRead = 0;      // the last strip analysed was read: its rows stay
    int32_t nGoesOn = 0;    // the last read was given the page's next rows: the page goes on
    // The marks before the last strip analysed: a strip not read is dropped with them.
    int32_t nUndoFirst = 0, nUndoEnd = 0;
};

// Input state of one record set.
struct CDCIn {
    double SzEOPGap = 0;
    int32_t IsPageMode = 0;
    int32_t IsRearSide = 0;
    int32_t nIsBgStrip = 0;
    int32_t nBgMeasuredA = 0;
    int32_t nBgMeasuredB = 0;
    // The half began a page side (its backing measured) since its last reset.
    int32_t nSideStartedA = 0;
    int32_t nSideStartedB = 0;
    uint8_t* pTopImageANext = nullptr;     // owned
    uint8_t* pTopImageBNext = nullptr;     // owned
    uint8_t* pTopExImageA = nullptr;       // owned
    uint8_t* pTopExImageB = nullptr;       // owned
    uint8_t* pTopExImageANext = nullptr;   // owned
    uint8_t* pTopExImageBNext = nullptr;   // owned
    int32_t nScannedHeight = 0;
    int32_t IsFirstStrip = 0;
    int32_t nCarryLines = 0;
    int32_t nTopImageANextLines = 0;
    int32_t nTopImageBNextLines = 0;
    int32_t nTopExImageALines = 0;
    int32_t nTopExImageBLines = 0;
    int32_t nTopExImageANextLines = 0;
    int32_t nTopExImageBNextLines = 0;
    // Bytes per line of the rows kept for the next page: rows of another stride are dropped.
    int32_t nTopImageANextStep = 0;
    int32_t nTopImageBNextStep = 0;
    int32_t nTopExImageANextStep = 0;
    int32_t nTopExImageBNextStep = 0;
    int32_t nTopExLinesUsed = 0;
    int32_t XResolution = 0;
    int32_t YResolution = 0;
    uint8_t* pCalLLOI = nullptr;           // owned
    uint8_t* pCalLLOIData = nullptr;       // inside pCalLLOI
    uint8_t* pCalLLOIExtra = nullptr;      // inside pCalLLOI
    uint8_t* pPOI = nullptr;               // owned
    uint8_t* pPOIData = nullptr;           // inside pPOI
    uint8_t* pPOIExtra = nullptr;          // inside pPOI
    int32_t nPOILength = 0;
    CdcStripRows stripRowsA, stripRowsB;

    CdcSide side() const { return cdcSideOf(IsRearSide); }
};

// Backing state of one record set, measured at the start of a page.
struct CDCBackground {
    int32_t IsBgValidA = 0;
    int32_t IsBgValidB = 0;
    int32_t DoDetectSideA = 0;
    int32_t DoDetectSideB = 0;
    int32_t DoDetectHorizontalA = 0;
    int32_t DoDetectHorizontalB = 0;
    int32_t* pBgPixelCompA = nullptr;  // owned, one value per source column
    int32_t* pBgPixelCompB = nullptr;  // owned
    int32_t IsLinePairA = 0;
    int32_t IsLinePairB = 0;
    int32_t* pBgLineA = nullptr;       // owned, two lines in one block
    int32_t* pBgLineB = nullptr;       // owned
    int32_t* pBgLine2A = nullptr;      // second line inside pBgLineA
    int32_t* pBgLine2B = nullptr;      // second line inside pBgLineB
    int32_t nBgCompWidthA = 0;         // columns pBgPixelCompA holds
    int32_t nBgCompWidthB = 0;
    int32_t nBgLineSizeA = 0;          // columns each line of pBgLineA holds
    int32_t nBgLineSizeB = 0;
    int32_t backgroundValA = 0;
    int32_t backgroundValB = 0;
    int32_t BackgroundLumDiffA = 0;
    int32_t BackgroundLumDiffB = 0;
    int32_t BackgroundLumVDiffA = 0;
    int32_t BackgroundLumVDiffB = 0;
    int32_t backgroundWBCbStepA = 0;
    int32_t backgroundWBCbStepB = 0;
    int32_t backgroundWBCrStepA = 0;
    int32_t backgroundWBCrStepB = 0;
    int32_t BackgroundChrDiffA = 0;
    int32_t BackgroundChrDiffB = 0;
    int32_t IsBgUniformA = 0;
    int32_t IsBgUniformB = 0;
    int32_t backgroundValLA = 0;
    int32_t backgroundValLB = 0;
    int32_t backgroundValRA = 0;
    int32_t backgroundValRB = 0;
    int32_t DoPadColor = 0;
    int32_t DoUseBackgroundLum = 0;
    int32_t DoUseBackgroundChr = 0;
    int32_t doGetBackgroundRegionEdge = 0;
    uint8_t PaddedColorR = 0;
    uint8_t PaddedColorG = 0;
    uint8_t PaddedColorB = 0;
    int32_t IsBgColorMeasured = 0;
    uint8_t BgColorR = 0;
    uint8_t BgColorG = 0;
    uint8_t BgColorB = 0;
};

// Output geometry of one record set. The saved and front fields survive a delete.
struct CDCOut {
    int32_t nOutAngle = 0;
    int32_t IsSavedUpright = 0;
    int32_t IsSavedUprightCS = 0;
    int32_t OutWidth = 0;
    int32_t SavedOutWidth = 0;
    int32_t SavedOutWidthCS = 0;
    int32_t OutHeight = 0;
    int32_t SavedOutHeight = 0;
    int32_t SavedOutHeightCS = 0;
    double dOutAngleA = 0;
    double dOutAngleB = 0;
    int32_t CropPosY_Beg = 0;
    int32_t CropPosY_End = 0;
    int32_t CropPosX_Beg = 0;
    int32_t CropPosX_End = 0;
    // A turned document's output laid out about its centre: the centre's source position
    // (pixel centres), the CropPos rectangle giving the counts.
    int32_t IsSheetFrame = 0;
    double dSheetCentreX = 0;
    double dSheetCentreY = 0;
    uint8_t* pbyOutMaskROI = nullptr;  // owned
    int32_t nOutMaskROIWidthStep = 0;
    int32_t IsFrontLFSValid = 0;
    int32_t nFrontLFSWidth = 0;
    int32_t nFrontLFSHeight = 0;
};

// The found document in source pixels.
struct CDCDocInfo {
    int32_t nDocWidth = 0;
    int32_t nDocHeight = 0;
    double dDocAngle = 0;
    int32_t nDocX = 0;
    int32_t nDocY = 0;
};

// Bad-pixel report, owned by the caller: word 0 is 1 when valid, word 1 the bad columns.
struct CDCBadPixels {
    int64_t words[33];
};

// One record set.
struct CDCRecordSet {
    CDCInfo info;
    CDCIn in;
    CDCBackground bg;
    CDCOut out;
    CDCDocInfo doc;
};

// The analysed side the exports hand out next: its record set (0 plain, 1 carrier
// sheet), half and the caller's page; set -1 when none.
struct CdcHeldSide {
    int32_t set = -1;
    int32_t isRear = 0;
    int64_t page = 0;
    bool operator==(const CdcHeldSide& o) const { return set == o.set && isRear == o.isRear && page == o.page; }
};

// Module scalars; front then rear where a pair is kept.
struct CDCModule {
    int32_t pageModeFlag = 0;
    int32_t switchBackgroundFlag = 0;
    int32_t carrierSheetMode = 0;
    int64_t pendingOutWidth = 0;
    int64_t pendingOutHeight = 0;
    CdcHeldSide heldSide;
    // The page the held side's analysis took, as its read must bring it again (owned).
    uint8_t* pHeldPage = nullptr;
    uint64_t nHeldPageBytes = 0;
    int32_t badPixelAdaptive[2] = {};
    uint8_t badPixelSetRegionThreshold[2] = {};
    int32_t nLumDiffStep[2] = {};        // -16..16
    int32_t nLumVDiffStep[2] = {};       // -16..16
    int32_t nBlackLumDiffStep[2] = {};   // -48..48
    int32_t nBlackLumVDiffStep[2] = {};  // -48..48
    int32_t nChrDiffStep[2] = {};        // -12..12
    int32_t idCardBgValid = 0;
    int32_t idCardBgValue = 0;
    int32_t laminatorCbStep = 0;
    int32_t laminatorCrStep = 0;
};

// The process-global records: zero at load; the lifecycle functions of scan_info.h
// give them their reset values.
CDCRecordSet& cdcRecordSet(int set);
CDCModule& cdcModule();

// The record set the carrier-sheet mode flag selects.
inline CDCRecordSet& cdcSelectedRecordSet() { return cdcRecordSet(cdcModule().carrierSheetMode ? 1 : 0); }
