// The software stage plans of the scanner base class: the image list that turns the
// device's lines into the application's (cut, resize, depth and colour conversion,
// width), and the background list that does the same for the background raster.
#include "driver/device/models/stage_plan.h"

#include "driver/device/models/device_state.h"
#include "driver/device/models/device_data_offsets.h"
#include "driver/device/models/inquiry_view.h"

namespace {

// The three weights add up to 1.0, so a weighted sum of a neutral pixel (R = G = B) keeps its
// level and white stays 255.
constexpr double kGrayWeightR = 0.212671;
constexpr double kGrayWeightG = 0.71516;
constexpr double kGrayWeightB = 0.072169;
constexpr DWORD kHalftoneTableOffset = 66;
constexpr DWORD kBuiltInPatterns = 5;
// Pattern numbers 0 to 15 pass; ChooseHalftonePattern replaces a larger number read from the
// inquiry data with 0.
constexpr BYTE kPatternLimit = 16;
constexpr BYTE kFixedThreshold = 128;

// Modes the background plan treats as the same kind: the device's JPEG transfers and
// the aliases of the plain modes.
DWORD NormalisedBackgroundMode(DWORD dwMode)
{
    // Only the listed values are mapped: 0x3000004 becomes 4 and 0x7000001 becomes 1. Other values
    // pass unchanged, among them 0x1000004, which InitializeBackgroundVariables still has to tell
    // apart from plain colour.
    switch (dwMode) {
    case 0x3000004:
    case 0x4000004:
    case 0x5000004: return 4;
    case 0x6000002: return 2;
    case 0x7000000:
    case 0x7000001:
    case 0x7000003:
    case 0x7000005: return dwMode & 0xFFFFFF;
    default: return dwMode;
    }
}

}  // namespace

void AppendStage(CScannerStageList* pList, DWORD dwStageId, const void* pParameter)
{
    if (pList->dwCount >= kMaxStages) return;
    pList->Entries[pList->dwCount].dwStageId = dwStageId;
    // The entry keeps the address, not a copy, so the record must stay in place and unchanged
    // until a chain has been initialised from the list. Reusing one record for two entries would
    // change the earlier one.
    pList->Entries[pList->dwCount].pParameter = pParameter;
    ++pList->dwCount;
}

void AppendLineartStage(CScannerStageList* pList, CImageProcess_Parameter_G8ToLineart* pRecord, DWORD dwPixels)
{
    ClearedRecord(pRecord);
    pRecord->Pixel = dwPixels;
    pRecord->bThreshold = kFixedThreshold;
    AppendStage(pList, IMAGE_PROCESS_G8_TO_LINEART, pRecord);
}

void AppendHalftoneStage(CScannerStageList* pList, CImageProcess_Parameter_G8ToHalftone* pRecord, DWORD dwPixels,
                         BYTE bPattern)
{
    // Clearing also leaves blCustomHalftoneTable at 0 and the 8 x 8 table empty, so bTableIndex
    // alone names the pattern.
    ClearedRecord(pRecord);
    pRecord->Pixel = dwPixels;
    pRecord->bTableIndex = bPattern;
    AppendStage(pList, IMAGE_PROCESS_G8_TO_HALFTONE, pRecord);
}

void AppendGrayToBinary(CScanner* pScanner, CScannerStageList* pList, CImageProcess_Parameter_G8ToLineart* pLineart,
                        CImageProcess_Parameter_G8ToHalftone* pHalftone, DWORD dwMode,
                        const SCANPARAMETER_VER200& application)
{
    // The width passed on is the application's, so lines must already have been resized to
    // PixelNum when the binary stage is reached.
    if (application.BitsPerPixel != 1) return;
    if (dwMode == 0) {
        AppendLineartStage(pList, pLineart, application.PixelNum);
    } else if (dwMode == 1) {
        const HalftoneChoice choice = ChooseHalftonePattern(pScanner, application.DitherIndex);
        // With the five built-in patterns, index 5 gives a stage with pattern 4, while index 6
        // exceeds the count and leaves the list as it was.
        if (choice.dwPatternCount >= application.DitherIndex)
            AppendHalftoneStage(pList, pHalftone, application.PixelNum, choice.bPattern);
    }
}

void SetGrayWeights(CImageProcess_Parameter_ColorToGray* pRecord, DWORD dwPixels, BYTE bColorFilter)
{
    // This fills the record without appending it, because the same record serves both the 8-bit
    // and the 16-bit gray stage; the caller picks the stage id. The weights are set whatever the
    // colour filter is.
    ClearedRecord(pRecord);
    pRecord->Pixel = dwPixels;
    pRecord->CofficientR = kGrayWeightR;
    pRecord->CofficientG = kGrayWeightG;
    pRecord->CofficientB = kGrayWeightB;
    pRecord->ColorFilter = bColorFilter;
}

void SetYCCWeights(DeviceState* pItem, double* pfR, double* pfG, double* pfB)
{
    *pfR = pItem ? pItem->fYCCRPart : 0.299;
    *pfG = pItem ? pItem->fYCCGPart : 0.587;
    *pfB = pItem ? pItem->fYCCBPart : 0.114;
}

HalftoneChoice ChooseHalftonePattern(CScanner* pScanner, BYTE bDitherIndex)
{
    if (pScanner->GetFeature(kFeatureBuiltInHalftone)) return {kBuiltInPatterns, static_cast<BYTE>(bDitherIndex - 1)};
    // The table lies in the device's inquiry data: entries beyond the data count as absent.
    const InquiryView inquiry(pScanner->InquiryBytes(), pScanner->InquiryLength());
    const BYTE* pEntries = nullptr;
    const DWORD dwCount = inquiry.TableAt(kHalftoneTableOffset, 1, &pEntries);
    DWORD dwPosition = 0;
    BYTE bPattern = 0;
    // Index 0 does not select a table entry: it takes the byte at the position stored at the table
    // offset, and pattern 0 if that position cannot be read. Indexes from 1 up are one-based, so
    // index 3 reads pEntries[2].
    if (bDitherIndex == 0) {
        if (inquiry.OffsetAt(kHalftoneTableOffset, &dwPosition)) bPattern = inquiry.Byte(dwPosition);
    } else if (bDitherIndex <= dwCount) {
        bPattern = pEntries[bDitherIndex - 1];
    }
    return {dwCount, bPattern >= kPatternLimit ? BYTE{0} : bPattern};
}

DWORD ScaleStageFor(DWORD dwDeviceMode, bool blQualityMode)
{
    // Interpolating between black-and-white pixels would produce in-between levels that one bit
    // cannot hold, so these modes ignore the quality setting.
    const bool blBinary = dwDeviceMode == 0 || dwDeviceMode == 1 || dwDeviceMode == 3 || dwDeviceMode == 5;
    return blBinary || !blQualityMode ? IMAGE_PROCESS_NEAREST_SCALE : IMAGE_PROCESS_BILINEAR_SCALE;
}

void FillScaleRecord(CImageProcess_Parameter_Scale* pRecord, const CScanner& scanner, DWORD dwLinePixels, DWORD dwBits,
                     bool blUseRatio)
{
    const SCANPARAMETER_VER200& application = scanner.APScanParameter.V200;
    const WORD wDeviceXRes = scanner.NewScanParameter.V200.XRes;
    ClearedRecord(pRecord);
    // Rounded to the nearest pixel: within half a device pixel of the true scale.
    const QWORD qwCovered = application.XRes ? (QWORD{application.PixelNum} * wDeviceXRes + application.XRes / 2) /
                                                   application.XRes
                                             : 0;
    // For 1000 application pixels at 300 dpi and a device at 200 dpi, (200000 + 150) / 300 gives
    // 667 source pixels. The product is formed in 64 bits so it cannot wrap. A zero resolution on
    // either side gives 0, and that or a result beyond 32 bits falls back to the pixels of the
    // device line.
    pRecord->dwSrcWidth = qwCovered && qwCovered <= 0xFFFFFFFF ? static_cast<DWORD>(qwCovered) : dwLinePixels;
    pRecord->dwDestWidth = application.PixelNum;
    pRecord->dwBitsPerPixel = dwBits;
    if (blUseRatio) {
        // The fraction is output over source: 300 dpi for the application and 200 dpi for the
        // device give 3/2. Both length fields stay 0 in this case.
        pRecord->blUseYRateFraction = 1;
        pRecord->dwYRateFraction[0] = application.YRes;
        pRecord->dwYRateFraction[1] = scanner.NewScanParameter.V200.YRes;
    } else {
        // dwScanLines must be a real count here, not kUnknownLines; InitializeImageVariables
        // ensures this by asking for the ratio whenever the count is unknown.
        pRecord->dwSrcLength = scanner.dwScanLines - scanner.dwPadLines;
        pRecord->dwDestLength = application.LineNum;
    }
}

void AppendScaleStages(CScannerStageList* pList, DWORD dwScaleStage, CImageProcess_Parameter_ModifyWidth* pFit,
                       const CImageProcess_Parameter_Scale* pScale, DWORD dwLineBytes)
{
    const DWORD dwSourceBytes = static_cast<DWORD>(QWORD{pScale->dwSrcWidth} * pScale->dwBitsPerPixel / 8);
    // A source of 1700 pixels at 24 bits needs 5100 bytes. If the device line has 1728 pixels, or
    // 5184 bytes, the extra 84 bytes are cut before scaling.
    if (dwSourceBytes != dwLineBytes) {
        ClearedRecord(pFit);
        pFit->dwSrcBytesPerLine = dwLineBytes;
        pFit->dwDstBytesPerLine = dwSourceBytes;
        pFit->bPaddingValue = pScale->dwBitsPerPixel == 1 ? 0x00 : 0xFF;  // white
        AppendStage(pList, IMAGE_PROCESS_MODIFY_WIDTH, pFit);
    }
    // The scaler has to come after the fit, since its record describes lines of dwSrcWidth pixels,
    // which the device lines may not have until then.
    AppendStage(pList, dwScaleStage, pScale);
}

void AppendWidthStage(CScannerStageList* pList, CImageProcess_Parameter_ModifyWidth* pRecord,
                      const SCANPARAMETER_VER200& application)
{
    const DWORD dwBytes = application.BitsPerPixel * application.PixelNum / 8;
    // At 1 bit, 1000 pixels take 125 bytes; if the application asks for 128 bytes per line, a
    // stage widens the lines from 125 to 128.
    if (application.BytesPerLine == dwBytes) return;
    ClearedRecord(pRecord);
    pRecord->dwSrcBytesPerLine = dwBytes;
    pRecord->dwDstBytesPerLine = application.BytesPerLine;
    AppendStage(pList, IMAGE_PROCESS_MODIFY_WIDTH, pRecord);
}

// Builds the list in running order, each stage taking the lines the one before it leaves: cut and
// resize work at the device's depth, the conversions then count in application pixels, and the
// width stage comes last. The device and application parameters, the cut margins and the line
// counts must be set before the call.
void CScanner::InitializeImageVariables(DeviceState* pItem)
{
    CScannerStageStore* pStore = StageStore(pStageParameters);
    CScannerStageList* pList = &ImageStages;
    pList->dwCount = 0;
    // The IR/UV list is emptied here but not filled, so entries added to it before this call are
    // lost.
    IRUVStages.dwCount = 0;
    const SCANPARAMETER_VER200& device = NewScanParameter.V200;
    const SCANPARAMETER_VER200& application = APScanParameter.V200;
    // Models that ask the device for JPEG get the decoded lines: the plan sees the plain mode.
    const DWORD m = GetFeature(kFeatureJpegInsideDriver) ? device.ScanMode & 0xFFFFFF : device.ScanMode;
    const DWORD d = device.BitsPerPixel;
    const DWORD n = device.PixelNum;
    const DWORD a = application.ScanMode;
    const DWORD ad = application.BitsPerPixel;
    const DWORD an = application.PixelNum;

    // w and qwLineBytes follow the line in pixels and in bytes; the cut below updates both so that
    // the resize sees the width it will really receive.
    DWORD w = n;
    QWORD qwLineBytes = QWORD{n} * d / 8;
    if (dwCutLeft != 0 || dwCutRight != 0 || dwCutTop != 0) {
        CImageProcess_Parameter_CutImage* pCut = ClearedRecord(&pStore->ImageCut);
        pCut->blColor = m == 4;
        pCut->Pixel = n;
        pCut->dwCutLeft = dwCutLeft;
        pCut->dwCutRight = dwCutRight;
        pCut->dwCutTop = dwCutTop;
        // Only the horizontal values are converted to bytes; dwCutTop counts lines and stays as it
        // is.
        if (d == 1) {  // the cut works in bytes
            pCut->Pixel /= 8;
            pCut->dwCutLeft /= 8;
            pCut->dwCutRight /= 8;
        }
        AppendStage(pList, IMAGE_PROCESS_CUT_IMAGE, pCut);
        w = n - dwCutLeft - dwCutRight;
        // At 1 bit the size comes from the values already divided, to match what the cut stage is
        // told to remove. With 2560 pixels and 12 cut on each side, 320 - 1 - 1 gives 318 bytes,
        // whereas 2536 / 8 would give 317.
        qwLineBytes = d == 1 ? QWORD{pCut->Pixel} - pCut->dwCutLeft - pCut->dwCutRight : QWORD{w} * d / 8;
    }

    if (blSoftwareScale) {
        FillScaleRecord(&pStore->ImageScale, *this, w, d, dwScanLines == kUnknownLines);
        AppendScaleStages(pList, ScaleStageFor(m, blQualityMode != 0), &pStore->ImageScaleFit, &pStore->ImageScale,
                          static_cast<DWORD>(qwLineBytes));
    }

    // Conversion needs both the mode and the depth to differ; if either one matches, the lines
    // keep the device's format.
    if (a != m && ad != d) {
        bool blColor = m == 4 && d == 24;
        // With kFeatureJpegInsideDriver the mask has already turned 0x1000004 into 4, so this
        // branch is for scanners without that feature.
        if (m == 0x1000004 && d == 16) {
            CImageProcess_Parameter_RomeoYCC422ToC24* pYCC = ClearedRecord(&pStore->ImageYCC422ToC24);
            pYCC->Pixel = an;
            SetYCCWeights(pItem, &pYCC->fYCCRPart, &pYCC->fYCCGPart, &pYCC->fYCCBPart);
            AppendStage(pList, IMAGE_PROCESS_ROMEO_YCC422_TO_C24, pYCC);
            // The lines are 24-bit colour from here on, so the colour branch below can continue
            // the chain, for example to 8-bit gray when the application asks for mode 2.
            blColor = true;
        }
        bool blGray = m == 2 && d == 8;
        if (blColor && a != 4 && ad != 24) {
            if (a == 2 && ad == 16) {
                SetGrayWeights(&pStore->ImageColorToGray, an, application.ColorFilter);
                AppendStage(pList, IMAGE_PROCESS_C24_TO_G16, &pStore->ImageColorToGray);
            } else if (application.Compression == 0x0102 && ad == 12) {
                CImageProcess_Parameter_C24ToR2YCC* pYCC = ClearedRecord(&pStore->ImageC24ToR2YCC);
                pYCC->Pixel = an;
                SetYCCWeights(pItem, &pYCC->fYCCRPart, &pYCC->fYCCGPart, &pYCC->fYCCBPart);
                AppendStage(pList, IMAGE_PROCESS_C24_TO_R2YCC, pYCC);
            } else {
                SetGrayWeights(&pStore->ImageColorToGray, an, application.ColorFilter);
                AppendStage(pList, IMAGE_PROCESS_C24_TO_G8, &pStore->ImageColorToGray);
                // Gray output ends with the stage above. For mode 0 at 1 bit the flag stays set,
                // and the list becomes C24 to G8 followed by G8 to lineart.
                blGray = a != 2 && ad != 8;
            }
        }
        if (blGray) AppendGrayToBinary(this, pList, &pStore->ImageLineart, &pStore->ImageHalftone, a, application);
    }

    // This has to be last, because it takes its source size from the application's depth and pixel
    // count, which hold only after the resize and the conversions.
    AppendWidthStage(pList, &pStore->ImageModifyWidth, application);
}

// Pixels of the background raster the device delivers: its own pixel count (feature 19)
// or its full width, aligned down to the device-side pixel boundary.
DWORD BackgroundRasterWidth(DeviceState* pItem, CScanner* pScanner, DWORD dwMaxWidthDivisor)
{
    const SCANPARAMETER_VER200& device = pScanner->NewScanParameter.V200;
    DWORD dwBoundary = CScanner::GetPixelBoundaryFWSide(pItem, &pScanner->NewScanParameter);
    // A boundary of 0 would divide by zero below; 1 means no alignment.
    if (dwBoundary == 0) dwBoundary = 1;
    QWORD dwPixels = device.PixelNum;
    if (!pScanner->GetFeature(kFeatureDevicePixelBackground)) {
        const InquiryView inquiry(pScanner->InquiryBytes(), pScanner->InquiryLength());
        // A full width of 2600 at 200 dpi with divisor 300 gives 1733 pixels, which a boundary of
        // 8 then lowers to 1728. A divisor of 0 yields a width of 0.
        dwPixels = dwMaxWidthDivisor ? QWORD{inquiry.Triple(kInquiryADFMaxWidth)} * device.XRes / dwMaxWidthDivisor : 0;
    }
    return static_cast<DWORD>(dwPixels / dwBoundary * dwBoundary);
}

void AppendBackgroundScale(DeviceState* pItem, CScanner* pScanner, CScannerStageList* pList,
                           CImageProcess_Parameter_Scale* pRecord)
{
    const SCANPARAMETER_VER200& device = pScanner->NewScanParameter.V200;
    const DWORD dwWidth = BackgroundRasterWidth(pItem, pScanner, 300);
    const DWORD dwPixels = pScanner->APScanParameter.V200.PixelNum;
    if (dwWidth == dwPixels) return;
    ClearedRecord(pRecord);
    pRecord->dwSrcWidth = dwWidth;
    pRecord->dwDestWidth = dwPixels;
    // Equal lengths make the vertical ratio 1, so only the width changes.
    pRecord->dwSrcLength = pRecord->dwDestLength = device.byBackgroundLines;
    pRecord->dwBitsPerPixel = device.BitsPerPixel;
    AppendStage(pList, IMAGE_PROCESS_NEAREST_SCALE, pRecord);
}

void CScanner::InitializeBackgroundVariables(DeviceState* pItem)
{
    CScannerStageStore* pStore = StageStore(pStageParameters);
    CScannerStageList* pList = &BackgroundStages;
    pList->dwCount = 0;
    const SCANPARAMETER_VER200& device = NewScanParameter.V200;
    const SCANPARAMETER_VER200& application = APScanParameter.V200;
    // The resize goes first because the records of the later background stages count in
    // application pixels.
    AppendBackgroundScale(pItem, this, pList, &pStore->BackgroundScale);

    // Both sides are normalised before they are compared, so a device in mode 0x3000004 and an
    // application in mode 4 count as the same kind and need no conversion.
    const DWORD M = NormalisedBackgroundMode(device.ScanMode);
    const DWORD A = NormalisedBackgroundMode(application.ScanMode);
    const DWORD d = device.BitsPerPixel;
    const DWORD ad = application.BitsPerPixel;
    const DWORD an = application.PixelNum;
    if (A != M && ad != d) {
        bool blGray = M == 2 && d == 8;
        if (M == 4 && d == 24) {
            if (A == 4 && ad == 48) {
                ClearedRecord(&pStore->BackgroundC24ToC48)->Pixel = an;
                AppendStage(pList, IMAGE_PROCESS_C24_TO_C48, &pStore->BackgroundC24ToC48);
            } else if (A == 2 && ad == 16) {
                SetGrayWeights(&pStore->BackgroundColorToGray, an, application.ColorFilter);
                AppendStage(pList, IMAGE_PROCESS_C24_TO_G16, &pStore->BackgroundColorToGray);
            } else if (A == 0x1000004 && ad == 12 && application.Compression == 0) {
                CImageProcess_Parameter_C24ToR2YCC* pYCC = ClearedRecord(&pStore->BackgroundC24ToR2YCC);
                pYCC->Pixel = an;
                SetYCCWeights(pItem, &pYCC->fYCCRPart, &pYCC->fYCCGPart, &pYCC->fYCCBPart);
                AppendStage(pList, IMAGE_PROCESS_C24_TO_R2YCC, pYCC);
            } else {
                SetGrayWeights(&pStore->BackgroundColorToGray, an, application.ColorFilter);
                AppendStage(pList, IMAGE_PROCESS_C24_TO_G8, &pStore->BackgroundColorToGray);
                // Set without a condition here, unlike in the image plan; the test below stops the
                // chain when the application wants gray.
                blGray = true;
            }
        }
        if (blGray && A != 2 && ad != 8) {
            // The halftone choice reads the features of the job's scanner.
            CScanner* pScanner = pItem && pItem->pScanner ? pItem->pScanner : this;
            // A is the normalised mode, so the aliases 0x7000000 and 0x7000001 arrive as 0 and 1
            // and select lineart and halftone.
            AppendGrayToBinary(pScanner, pList, &pStore->BackgroundLineart, &pStore->BackgroundHalftone, A,
                               application);
        }
    }
    // This stands outside the conversion block, so colour delivered in the application's own
    // format is unpacked too, after any resize.
    if (A == 4 && ad == 24) {
        ClearedRecord(&pStore->BackgroundColorUnpack)->Pixel = an;
        AppendStage(pList, IMAGE_PROCESS_BACKGROUND_COLOR_UNPACK, &pStore->BackgroundColorUnpack);
    }
}
