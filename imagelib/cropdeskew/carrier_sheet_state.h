// State the carrier-sheet layer keeps between the calls of one sheet: its settings and
// recognition record, the front and rear image slots, the merged page layout, the
// configured sheet type and the last strip call's output size.
#pragma once

#include <cstdint>

// What the pattern recognisers found on the front side (kept for the rear side).
struct CSRecognition {
    int32_t IsCarrierSheet = 0;
    int32_t IsCSInvert = 0;
    int32_t CSLeftX = 0;
    int32_t CSLeftY = 0;
    int32_t CSRightX = 0;
    int32_t CSRightY = 0;
    int32_t CSShiftX = 0;
    double CSPtnHeight = 0;  // inches; kept from sheet to sheet until a reset
};

struct CDCSSettings {
    int32_t nIsMergeMode = 0;
    int32_t nIsNotTopAlignedDoc = 0;
    int32_t nChannels = 0;
    int32_t nChannelSeq = 0;
    int32_t nBitsPerChannel = 0;
    int32_t nXResolution = 0;
    int32_t nYResolution = 0;
    int32_t nFrontRotateAngle = 0;
    int32_t nRearRotateAngle = 0;
    int32_t nOrientationAngle = 0;
    int32_t nFrontVerticalNoFlip = 0;
    int32_t DoGetBackground[2] = {};  // front, rear
    int32_t backgroundVal[2] = {};
    int32_t nDoSetPaddedColor = 0;
    int32_t byFillR = 0;
    int32_t byFillG = 0;
    int32_t byFillB = 0;
    int32_t nIsPassThrough = 0;
    ::CSRecognition CSRecognition;
    int32_t nDoEdgeClean = 0;
    double EdgeFillT = 0;
    double EdgeFillL = 0;
    double EdgeFillR = 0;
    double EdgeFillB = 0;
    // Kept by the layer beside the record: the front's remaining length for the rear.
    double dFrontRemainLength = 0;
};

// A finished side image waiting for the merged page. pData points into pBuffer.
struct CDCSImage {
    int32_t nIsReady = 0;
    uint8_t* pBuffer = nullptr;  // owned
    uint8_t* pData = nullptr;
    int32_t nWidth = 0;
    int32_t nHeight = 0;
    int32_t nBytesPerLine = 0;
    // Margin kept around the image on each side (pixels, lines); the merged layout may
    // grow the image into it. A pass-through copy keeps none.
    int32_t nMarginX = 0;
    int32_t nMarginY = 0;
};

// The merged page: its size, then position, size and traversal of both images.
struct CDCSImageOut {
    int32_t nWidth = 0;
    int32_t nHeight = 0;
    int32_t placement[24] = {};
};

CDCSSettings& cdcsSettings();
// Slot 0 front, slot 1 rear.
CDCSImage& cdcsImageSlot(int slot);
CDCSImageOut& cdcsImageOut();
long& cdcsDstWidth();
long& cdcsDstHeight();

// Copies height lines of channels × width bytes, keeping the source's line pitch. The
// slot is emptied first and stays empty on failure: -102 no size, -2 bad pitch (also a
// line longer than the pitch, or a slot of 4 GiB or more), -9 no memory.
int cdcsSetCSImage(CDCSImage* slot, const uint8_t* source, int channels, int width, int height, int bytesPerLine);
void cdcsResetCSImage(CDCSImage* slot);
// Copies the side's backing flag and value from the carrier-sheet record set.
void cdcsGetCSParameters(int isRear, CDCSSettings* settings);
// Resets the carrier-sheet record set, the settings, both slots and the layout; the
// sheet type stays. Returns 1.
int cdcsReset();
int32_t cdcsIsCarrierSheet();

// doSet 0 or less only reads; otherwise stores type (32 or more stores 0). Returns the
// stored type.
int32_t m2sSetCarrierSheetType(int doSet, uint32_t type);
int32_t m2sIsCarrierSheet();
// Whether the layer holds an analysed side (the last strip call's output size).
bool m2sHasPendingSide();
// cdcsReset, the analysed side dropped, then the laminator backing steps, page mode and
// background switch off.
void m2sReset();
