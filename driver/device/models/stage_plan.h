// Building blocks of the software stage plans: the fixed places of the stage parameter
// records inside the scanner's parameter store, and the steps the base plans and the
// IR/UV models' plans share.
//
// Each list has records of its own, so the image, background and IR/UV lists stay valid
// together until the next transformation rewrites the store.
#pragma once

#include "driver/device/models/scanner.h"
#include "driver/device/models/stage_parameters.h"

struct CScannerStageStore {
    // Image list.
    CImageProcess_Parameter_CutImage ImageCut;
    CImageProcess_Parameter_ModifyWidth ImageScaleFit;
    CImageProcess_Parameter_Scale ImageScale;
    CImageProcess_Parameter_RomeoYCC422ToC24 ImageYCC422ToC24;
    CImageProcess_Parameter_ColorToGray ImageColorToGray;
    CImageProcess_Parameter_C24ToR2YCC ImageC24ToR2YCC;
    CImageProcess_Parameter_G8ToLineart ImageLineart;
    CImageProcess_Parameter_G8ToHalftone ImageHalftone;
    CImageProcess_Parameter_G8ToErrorDiffusion ImageErrorDiffusion;
    CImageProcess_Parameter_ModifyWidth ImageModifyWidth;
    // IR/UV list.
    CImageProcess_Parameter_ModifyWidth IRUVScaleFit;
    CImageProcess_Parameter_Scale IRUVScale;
    // Background list.
    CImageProcess_Parameter_Scale BackgroundScale;
    CImageProcess_Parameter_C24ToC48 BackgroundC24ToC48;
    CImageProcess_Parameter_ColorToGray BackgroundColorToGray;
    CImageProcess_Parameter_C24ToR2YCC BackgroundC24ToR2YCC;
    CImageProcess_Parameter_G8ToLineart BackgroundLineart;
    CImageProcess_Parameter_G8ToHalftone BackgroundHalftone;
    CImageProcess_Parameter_BackgroundColorUnpack BackgroundColorUnpack;
};
static_assert(sizeof(CScannerStageStore) <= kStageParameterStoreSize, "stage records fit the store");

constexpr DWORD kUnknownLines = 0xFFFFFFFF;

// A record cleared before a plan fills it: fields a plan does not name are 0.
template <typename Record>
Record* ClearedRecord(Record* pRecord)
{
    *pRecord = Record{};
    return pRecord;
}

// The store of a scanner as records; pStore is the scanner's pStageParameters.
inline CScannerStageStore* StageStore(BYTE* pStore)
{
    return reinterpret_cast<CScannerStageStore*>(pStore);
}

// Appends one entry; a full list (8 entries) takes no more.
void AppendStage(CScannerStageList* pList, DWORD dwStageId, const void* pParameter);

// Binarisation of 8-bit gray: fixed threshold 128, or the ordered dither of a pattern.
void AppendLineartStage(CScannerStageList* pList, CImageProcess_Parameter_G8ToLineart* pRecord, DWORD dwPixels);
void AppendHalftoneStage(CScannerStageList* pList, CImageProcess_Parameter_G8ToHalftone* pRecord, DWORD dwPixels,
                         BYTE bPattern);
// Lineart (dwMode 0) or halftone (dwMode 1) at 1 bit from 8-bit gray; anything else adds
// nothing, and so does a dither index beyond the scanner's pattern count.
void AppendGrayToBinary(CScanner* pScanner, CScannerStageList* pList, CImageProcess_Parameter_G8ToLineart* pLineart,
                        CImageProcess_Parameter_G8ToHalftone* pHalftone, DWORD dwMode,
                        const SCANPARAMETER_VER200& application);

// Gray weights of the colour-to-gray stages.
void SetGrayWeights(CImageProcess_Parameter_ColorToGray* pRecord, DWORD dwPixels, BYTE bColorFilter);
// YCC weights from the job context (the usual 0.299, 0.587, 0.114 without one).
void SetYCCWeights(DeviceState* pItem, double* pfR, double* pfG, double* pfB);

// Halftone patterns of the scanner for the application's dither index k: how many
// patterns there are and the pattern number of k (0 for a number of 16 or more).
struct HalftoneChoice {
    DWORD dwPatternCount;
    BYTE bPattern;
};
HalftoneChoice ChooseHalftonePattern(CScanner* pScanner, BYTE bDitherIndex);

// Stage kind of a resize: nearest-neighbour for the black-and-white kinds or without
// quality mode, bilinear otherwise.
DWORD ScaleStageFor(DWORD dwDeviceMode, bool blQualityMode);

// The width stage: ModifyWidth when the application's bytes per line differ from its
// pixels at its depth.
void AppendWidthStage(CScannerStageList* pList, CImageProcess_Parameter_ModifyWidth* pRecord,
                      const SCANPARAMETER_VER200& application);

// A resize of the device's lines to the application's width. Across, the source is the
// device pixels that the application's pixels cover at the ratio of the two horizontal
// resolutions (dwLinePixels, the pixels of a device line, when that ratio is unknown).
// blUseRatio: the line count is unknown, so the vertical ratio comes from the two
// resolutions; otherwise from the scanned lines (padding excluded) and the application's
// line count.
void FillScaleRecord(CImageProcess_Parameter_Scale* pRecord, const CScanner& scanner, DWORD dwLinePixels, DWORD dwBits,
                     bool blUseRatio);
// Appends the resize of a filled scale record to device lines of dwLineBytes bytes: when
// those lines are wider or narrower than the record's source, a ModifyWidth first cuts
// them on the right or pads them white, so the content keeps its scale instead of the
// device's aligned width being squeezed into the application's.
void AppendScaleStages(CScannerStageList* pList, DWORD dwScaleStage, CImageProcess_Parameter_ModifyWidth* pFit,
                       const CImageProcess_Parameter_Scale* pScale, DWORD dwLineBytes);

// Pixels of the background raster the device delivers: its own pixel count (feature 19)
// or its full inquiry width x XRes / dwMaxWidthDivisor, aligned down to the device-side
// pixel boundary.
DWORD BackgroundRasterWidth(DeviceState* pItem, CScanner* pScanner, DWORD dwMaxWidthDivisor);

// The background resize: NearestScale from the raster's width to the application's
// pixels over the background lines, when the two widths differ.
void AppendBackgroundScale(DeviceState* pItem, CScanner* pScanner, CScannerStageList* pList,
                           CImageProcess_Parameter_Scale* pRecord);
