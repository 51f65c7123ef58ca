// CImageProcess_FunctionTable: one row per stage kind the chain can build, with the
// length of its parameter record and its four operations.

#include "driver/pipeline/stages/image_process.h"
#include "driver/pipeline/stages/stage_operations.h"
#include "driver/device/models/stage_parameters.h"

// Ties each stage id to its record length and operations, so that the chain can drive every kind
// in the same way. CImageProcess::Initialize looks up each requested id with
// FindImageProcessStage, keeps the row's position, copies the row's length from the request's
// record and calls Init. Reset, Process and Release later return to the same row for its Reset, Do
// and Terminate. The table is constant, so chains share it without locks. STAGE_ROW takes the
// length with sizeof, so the record named in a row must be the type that the row's operations read
// through pParameter.
#define STAGE_ROW(id, record, init, reset, run, terminate, name) \
    { id, sizeof(record), init, reset, run, terminate, name }

// The chain calls Init, Reset and Do without a null test, so a kind with no work there needs
// NothingToDo; only Terminate may be nullptr, because Release tests it. Terminate is for what
// hangs off pWork: TerminateBiLinearScale frees taps, line buffers and history, while the chain
// frees pWork and pBuffer itself. The order of the rows carries no meaning, but the end row must
// stay last, since the search has no other bound.
const CImageProcess_FunctionTableRow CImageProcess_FunctionTable[] = {
    STAGE_ROW(IMAGE_PROCESS_C24_TO_C48, CImageProcess_Parameter_C24ToC48,
              NothingToDo, NothingToDo, DoC24ToC48, nullptr, "Color 24 to Color 48"),
    STAGE_ROW(IMAGE_PROCESS_C24_TO_G16, CImageProcess_Parameter_C24ToG16,
              InitColorToGray, NothingToDo, DoC24ToG16, nullptr, "Color 24 to Gray 16"),
    STAGE_ROW(IMAGE_PROCESS_C24_TO_G8, CImageProcess_Parameter_C24ToG8,
              InitColorToGray, NothingToDo, DoC24ToG8, nullptr, "Color 24 to Gray 8"),
    STAGE_ROW(IMAGE_PROCESS_G8_TO_G16, CImageProcess_Parameter_G8ToG16,
              NothingToDo, NothingToDo, DoG8ToG16, nullptr, "Gray 8 to Gray 16"),
    STAGE_ROW(IMAGE_PROCESS_G8_TO_LINEART, CImageProcess_Parameter_G8ToLineart,
              NothingToDo, NothingToDo, DoG8ToLineart, nullptr, "Gray 8 to Lineart"),
    STAGE_ROW(IMAGE_PROCESS_G8_TO_HALFTONE, CImageProcess_Parameter_G8ToHalftone,
              InitG8ToHalftone, ResetG8ToHalftone, DoG8ToHalftone, nullptr, "Gray 8 to Halftone"),
    STAGE_ROW(IMAGE_PROCESS_G8_TO_ERROR_DIFFUSION, CImageProcess_Parameter_G8ToErrorDiffusion,
              InitG8ToErrorDiffusion, ResetG8ToErrorDiffusion, DoG8ToErrorDiffusion,
              TerminateG8ToErrorDiffusion, "Gray 8 to Error Diffusion"),
    STAGE_ROW(IMAGE_PROCESS_R2YCC_TO_C24, CImageProcess_Parameter_R2YCCToC24,
              InitR2YCCToC24, NothingToDo, DoR2YCCToC24, nullptr, "R2 YCC to Color 24"),
    STAGE_ROW(IMAGE_PROCESS_C24_TO_R2YCC, CImageProcess_Parameter_C24ToR2YCC,
              NothingToDo, NothingToDo, DoC24ToR2YCC, nullptr, "Color 24 to R2 YCC"),
    STAGE_ROW(IMAGE_PROCESS_QUEBEC_COLOR_PACK, CImageProcess_Parameter_QuebecColorPack,
              NothingToDo, NothingToDo, DoQuebecColorPack, nullptr, "Quebec Color Pack"),
    STAGE_ROW(IMAGE_PROCESS_BILINEAR_SCALE, CImageProcess_Parameter_BiLinearScale,
              InitBiLinearScale, ResetBiLinearScale, DoBiLinearScale, TerminateBiLinearScale,
              "Bilinear Scale"),
    STAGE_ROW(IMAGE_PROCESS_NEAREST_SCALE, CImageProcess_Parameter_NearestScale,
              InitNearestScale, ResetNearestScale, DoNearestScale, TerminateNearestScale,
              "Nearest Scale"),
    STAGE_ROW(IMAGE_PROCESS_HIGH_QUALITY_SCALE_UP, CImageProcess_Parameter_HighQualityScaleUp,
              NothingToDo, NothingToDo, DoHighQualityScaleUp, nullptr, "High Quality Scale up"),
    STAGE_ROW(IMAGE_PROCESS_CUT_IMAGE, CImageProcess_Parameter_CutImage,
              InitCutImage, ResetCutImage, DoCutImage, TerminateCutImage, "Cut Image"),
    STAGE_ROW(IMAGE_PROCESS_LINE_DIFFERENCE, CImageProcess_Parameter_LineDifference,
              InitLineDifference, ResetLineDifference, DoLineDifference, TerminateLineDifference,
              "Line Difference"),
    STAGE_ROW(IMAGE_PROCESS_BACKGROUND_COLOR_UNPACK, CImageProcess_Parameter_BackgroundColorUnpack,
              NothingToDo, NothingToDo, DoBackgroundColorUnpack, nullptr, "Background Color Unpack"),
    STAGE_ROW(IMAGE_PROCESS_SW_GAMMA, CImageProcess_Parameter_SWGamma,
              InitSWGamma, NothingToDo, DoSWGamma, nullptr, "Software gamma"),
    STAGE_ROW(IMAGE_PROCESS_ROMEO_YCC422_TO_C24, CImageProcess_Parameter_RomeoYCC422ToC24,
              InitRomeoYCC422ToC24, NothingToDo, DoRomeoYCC422ToC24, nullptr, "Romeo YCC422 to C24"),
    STAGE_ROW(IMAGE_PROCESS_ROMEO_YCC422_TO_TRUE_GRAY, CImageProcess_Parameter_RomeoYCC422ToTrueGray,
              NothingToDo, NothingToDo, DoRomeoYCC422ToTrueGray, nullptr, "Romeo YCC422 to TrueGray"),
    STAGE_ROW(IMAGE_PROCESS_ROMEO_CIS_PACK, CImageProcess_Parameter_RomeoCisPack,
              InitRomeoCisPack, NothingToDo, DoRomeoCisPack, nullptr, "Romeo Cis Pack"),
    STAGE_ROW(IMAGE_PROCESS_PAPA_RGB_CIS_PACK, CImageProcess_Parameter_PapaRgbCisPack,
              InitPapaRgbCisPack, NothingToDo, DoPapaRgbCisPack, nullptr, "Papa RGB Cis Pack"),
    STAGE_ROW(IMAGE_PROCESS_HORIZONTAL_MIRROR, CImageProcess_Parameter_HorizontalMirror,
              NothingToDo, NothingToDo, DoHorizontalMirror, nullptr, "Horizontal Mirror"),
    STAGE_ROW(IMAGE_PROCESS_LEFT_RIGHT_PADDING, CImageProcess_Parameter_LeftRightPadding,
              NothingToDo, NothingToDo, DoLeftRightPadding, nullptr, "Left Right Padding"),
    STAGE_ROW(IMAGE_PROCESS_MODIFY_WIDTH, CImageProcess_Parameter_ModifyWidth,
              NothingToDo, NothingToDo, DoModifyWidth, nullptr, "Modify Width"),
    STAGE_ROW(IMAGE_PROCESS_NO_PROCESSING, CImageProcess_Parameter_NoProcessing,
              NothingToDo, NothingToDo, DoNoProcessing, nullptr, "No Processing"),
    { CImageProcess_EndOfTable, 0, nullptr, nullptr, nullptr, nullptr, "" },
};

#undef STAGE_ROW

// The result points into the static table, so Initialize can subtract the table's start to get an
// index: the row of IMAGE_PROCESS_C24_TO_G8 gives 2.
const CImageProcess_FunctionTableRow* FindImageProcessStage(DWORD dwStageId)
{
    // The end marker is tested before the id is compared, so a request for 0xFFFF itself also
    // gives null, not the end row with its null operations.
    for (const CImageProcess_FunctionTableRow* pRow = CImageProcess_FunctionTable;
         pRow->dwStageId != CImageProcess_EndOfTable; ++pRow) {
        // The first match wins; a second row with the same id would never be reached.
        if (pRow->dwStageId == dwStageId)
            return pRow;
    }
    // Initialize turns this null into -MOKU_PARAMETER_CHECK_ERROR before any stage's Init has run.
    return nullptr;
}

// Leaves lError at the 0 that Initialize set, which the chain reads as success.
void NothingToDo(CImageProcess_StageInformation*) {}
