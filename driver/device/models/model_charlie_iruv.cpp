// CDelta and CGolf: request variant 7 and the stage plans of the IR/UV models. The
// image list turns the visible part of the colour-and-IR/UV scan into the application's
// image; the IR/UV list resizes the one-byte IR and UV planes that the splitter makes.
#include "driver/device/models/model_charlie_iruv.h"

#include "driver/device/models/stage_plan.h"

namespace {

// Plans the processing stages that turn what CDelta and CGolf scan into what the application asked
// for. Both classes forward to the same two builders, one for the image and IR/UV lists and one
// for the background list. Each builder empties its lists, compares the device's parameters with
// the application's, then appends scaling first and mode conversion after it. Image and background
// stages use separate records in the scanner's stage store, so neither plan overwrites the
// other's.
bool IsContinuousScan(const SCANPARAMETER_VER200& p)
{
    // A CtrlMode of 4 counts as continuous, while 5 does not, because bit 0 rules it out.
    return (p.CtrlMode & 0x4) && !(p.CtrlMode & 0x1);
}

// Modes by their low 24 bits, the gray variants 6 and 7 counting as gray.
DWORD BackgroundKind(DWORD dwMode)
{
    // The top byte is dropped, so 0xA000004 and 0x8000004 both become 4.
    const DWORD dwLow = dwMode & 0xFFFFFF;
    return dwLow == 6 || dwLow == 7 ? 2 : dwLow;
}

// Resetting both counts first lets the plan be rebuilt for a new scan without keeping old stages.
// The order matters: scaling works on the device's line, and every later stage is given the
// application's pixel count.
void BuildIRUVImagePlan(CScanner* pScanner)
{
    CScannerStageStore* pStore = StageStore(pScanner->pStageParameters);
    CScannerStageList* pList = &pScanner->ImageStages;
    pList->dwCount = 0;
    pScanner->IRUVStages.dwCount = 0;
    const SCANPARAMETER_VER200& device = pScanner->NewScanParameter.V200;
    const SCANPARAMETER_VER200& application = pScanner->APScanParameter.V200;
    const DWORD m = device.ScanMode;
    const DWORD a = application.ScanMode;
    const DWORD an = application.PixelNum;

    if (pScanner->blSoftwareScale) {
        // The page length of a continuous scan is open too: only the ratio is known.
        const bool blRatio = pScanner->dwScanLines == kUnknownLines || IsContinuousScan(device);
        const DWORD dwKind = ScaleStageFor(m, pScanner->blQualityMode != 0);
        FillScaleRecord(&pStore->ImageScale, *pScanner, device.PixelNum, device.BitsPerPixel, blRatio);
        // The last argument is the unscaled line in bytes: 2400 pixels at 24 bits give 7200. The
        // IR/UV call below passes the pixel count alone, as its planes hold one byte per pixel.
        AppendScaleStages(pList, dwKind, &pStore->ImageScaleFit, &pStore->ImageScale,
                          device.PixelNum * device.BitsPerPixel / 8);
        // The IR/UV planes must be resized by the same ratio as the image to stay aligned with it,
        // so the filled record is copied and only its depth changes. The copy has to come after
        // FillScaleRecord.
        pStore->IRUVScale = pStore->ImageScale;
        pStore->IRUVScale.dwBitsPerPixel = 8;
        AppendScaleStages(&pScanner->IRUVStages, dwKind, &pStore->IRUVScaleFit, &pStore->IRUVScale, device.PixelNum);
    }

    if (a != m) {
        // Colour turns to gray only when both modes carry the same top byte. A pair of modes not
        // listed in this chain gets no conversion stage.
        if ((m == 0xA000004 && a == 0xA000002) || (m == 0x8000004 && a == 0x8000002)) {
            SetGrayWeights(&pStore->ImageColorToGray, an, application.ColorFilter);
            AppendStage(pList, IMAGE_PROCESS_C24_TO_G8, &pStore->ImageColorToGray);
        } else if (m == 2 && a == 0) {
            AppendLineartStage(pList, &pStore->ImageLineart, an);
        } else if (m == 2 && a == 1) {
            const HalftoneChoice choice = ChooseHalftonePattern(pScanner, application.DitherIndex);
            AppendHalftoneStage(pList, &pStore->ImageHalftone, an, choice.bPattern);
        } else if (m == 2 && a == 5) {
            ClearedRecord(&pStore->ImageErrorDiffusion)->Pixel = an;
            AppendStage(pList, IMAGE_PROCESS_G8_TO_ERROR_DIFFUSION, &pStore->ImageErrorDiffusion);
        }
    }

    AppendWidthStage(pList, &pStore->ImageModifyWidth, application);
}

void BuildIRUVBackgroundPlan(CScanner* pScanner, DeviceState* pItem)
{
    CScannerStageStore* pStore = StageStore(pScanner->pStageParameters);
    CScannerStageList* pList = &pScanner->BackgroundStages;
    pList->dwCount = 0;
    const SCANPARAMETER_VER200& device = pScanner->NewScanParameter.V200;
    const SCANPARAMETER_VER200& application = pScanner->APScanParameter.V200;
    // Scaling is planned even when the modes agree, and ahead of the conversions, which take the
    // application's width.
    AppendBackgroundScale(pItem, pScanner, pList, &pStore->BackgroundScale);

    const DWORD M = BackgroundKind(device.ScanMode);
    const DWORD A = BackgroundKind(application.ScanMode);
    // Device mode 2 with application mode 6 ends here, since both count as gray. Equal depths also
    // need no conversion, whatever the modes.
    if (A == M || application.BitsPerPixel == device.BitsPerPixel) return;
    if (M == 4 && device.BitsPerPixel == 24) {
        SetGrayWeights(&pStore->BackgroundColorToGray, application.PixelNum, application.ColorFilter);
        AppendStage(pList, IMAGE_PROCESS_C24_TO_G8, &pStore->BackgroundColorToGray);
    } else if (M == 2 && device.BitsPerPixel == 8) {
        AppendGrayToBinary(pScanner, pList, &pStore->BackgroundLineart, &pStore->BackgroundHalftone, A,
                           application);
    }
}

}  // namespace

const Device_Features CDelta::DeltaFeatures[] = {9, 8, 19, 38, 12, 60, 10, 25, 29, 61, 67, 28, 63, 15, 0};
const Device_Features CGolf::GolfFeatures[] = {9, 8, 19, 38, 12, 60, 10, 25, 29, 61, 67, 28, 63, 15, 0};

CDelta::CDelta() : CCharlie(DeltaFeatures) {}

CDelta::~CDelta() = default;

CScanner* CDelta::Create()
{
    return new CDelta();
}

// Replaces the variant 1 that CCharlie would otherwise supply; CGolf returns the same number.
DWORD CDelta::RequestVariant() const
{
    return 7;
}

void CDelta::InitializeImageVariables(DeviceState*)
{
    BuildIRUVImagePlan(this);
}

void CDelta::InitializeBackgroundVariables(DeviceState* pItem)
{
    BuildIRUVBackgroundPlan(this, pItem);
}

CGolf::CGolf() : CCharlie(GolfFeatures) {}

CGolf::~CGolf() = default;

CScanner* CGolf::Create()
{
    return new CGolf();
}

DWORD CGolf::RequestVariant() const
{
    return 7;
}

void CGolf::InitializeImageVariables(DeviceState*)
{
    BuildIRUVImagePlan(this);
}

void CGolf::InitializeBackgroundVariables(DeviceState* pItem)
{
    BuildIRUVBackgroundPlan(this, pItem);
}
