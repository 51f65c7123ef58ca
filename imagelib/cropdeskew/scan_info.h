// Scan info and the lifecycle of the engine records: the per-call scan info (which also
// hands a half's carried-over lines to its next page), the page-start reset of one
// half, the deletes of a record's per-call content, the reset of a record set, and the
// channel-sequence table.
#pragma once

#include "imagelib/cropdeskew/cdc_records.h"

// The switches and lengths of one detection call (lengths in inches).
struct CDCScanInfoArgs {
    CdcSide side = CdcSide::Front;
    int32_t AdaptiveMode = 0;
    int32_t DoCrop = 0;
    int32_t nDoCropWithinImage = 0;
    int32_t DoDeskew = 0;
    int32_t DoSwitchBackground = 0;
    double SzEOPGap = 0;
    double ExtraCropT = 0, ExtraCropB = 0, ExtraCropL = 0, ExtraCropR = 0;
    double ShadowT = 0, ShadowB = 0, ShadowL = 0, ShadowR = 0;
    int32_t DoKeepShadow = 0;
    int32_t IsPageMode = 0;
    int32_t DoUseBackgroundLum = 0;
    int32_t DoUseBackgroundChr = 0;
    int32_t doGetBackgroundRegionEdge = 0;
    int32_t doDetectDocCutCorners = 0;
    int32_t IsNoOutput = 0;
    int32_t DoCropReferFront = 0;
    int32_t DoDeskewReferFront = 0;
    int32_t DisableDetectBadPixels = 0;
    int32_t DoFillBadPixels = 0;
    int32_t DoFillCalibrationLine = 0;
    int32_t DoErodeDarkBorder = 0;
    int32_t nNoShadow_T = 0, nNoShadow_L = 0, nNoShadow_R = 0, nNoShadow_B = 0;
    int32_t Width = 0;
    int32_t WidthStep = 0;
    int32_t XResolution = 0;
    int32_t YResolution = 0;
    double EdgeFillT = 0, EdgeFillB = 0, EdgeFillL = 0, EdgeFillR = 0;
    int32_t DetectDocType = 0;
    double DetectDocLong = 0, DetectDocShort = 0, DetectDocBorderL = 0, DetectDocBorderS = 0;
};

// Writes the call's switches into the records and moves the half's next top extension
// and next-page lines into place. Returns 1, or -9 when memory runs out (the half's
// error flag is then set).
int cdcSetScanInfo(const CDCScanInfoArgs& args, CDCBackground& bg, CDCIn& in, CDCInfo& info);

// Page start of one half: frees the per-call content and the half's backing and carried
// lines, and gives them their reset values.
void cdcResetInfo(CdcSide side, CDCBackground& bg, CDCIn& in, CDCInfo& info, CDCDocInfo& doc,
                  CDCOut& out);

void cdcDeleteInputInfo(CDCIn& in);
void cdcDeleteCDCInfo(CDCInfo& info);
// Frees the strip's sample planes, line-pair samples, edge map and mask of a CDCInfo.
void cdcReleaseSampleBuffers(CDCInfo& info);
void cdcDeleteDocInfo(CDCDocInfo& doc);
void cdcDeleteOutputInfo(CDCOut& out);

// The rows the engine carries from one call of a side to the next (the strip's tail,
// the lines read below it, the last sheet's bottom) let go; a reset does it, and the
// strip-wise exports before an analysis of rows they frame themselves.
void cdcForgetCarriedRows(CDCIn& in, CDCInfo& info, CdcSide side);

// Resets the record set the carrier-sheet flag selects to its state at load with the
// reset values, releasing its buffers, and clears the flag. Returns 1.
int KZResetCDC();

void KZCDCSetDefaultBackgroundColor(int32_t nDepth, int32_t nEnableBGColor, int32_t nBGColor);

// Stores the state in the selected set when a refer-front option is on.
void cdcSetCSTerminateState(int32_t state);

// Byte offsets of R, G, B and the fourth byte of a pixel for a channel-sequence code.
// Returns 1; -2 for channels other than 1, 3 or 4, a sequence above 5 or no array; -4
// for a three-byte pixel with a four-byte sequence (2, 4 or 5), whose positions would
// lie outside the pixel.
int cdcGetRGBChannelSequence(int32_t channels, int32_t sequence, int32_t positions[4]);

// Format check shared by the pixel readers: 8 bits, 1, 3 or 4 channels, a sequence 0..5
// that fits the pixel.
bool cdcIsSupportedFormat(int32_t depth, int32_t channels, int32_t sequence);
