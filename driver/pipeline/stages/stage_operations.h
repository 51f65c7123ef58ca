// The operations of every stage kind, as CImageProcess_FunctionTable lists them. Each
// takes the stage's CImageProcess_StageInformation and reports failure only through
// its lError. Init runs once per job, Reset at every page, Do once per buffer of whole
// lines, Terminate before the chain frees the work record.
#pragma once

#include "driver/pipeline/stages/image_process.h"

// Init or Reset of a stage that keeps no state.
void NothingToDo(CImageProcess_StageInformation* pStage);

// Colour and depth conversion.
void DoC24ToC48(CImageProcess_StageInformation* pStage);
void DoG8ToG16(CImageProcess_StageInformation* pStage);
void InitColorToGray(CImageProcess_StageInformation* pStage);
void DoC24ToG8(CImageProcess_StageInformation* pStage);
void DoC24ToG16(CImageProcess_StageInformation* pStage);
void DoG8ToLineart(CImageProcess_StageInformation* pStage);
void InitG8ToHalftone(CImageProcess_StageInformation* pStage);
void ResetG8ToHalftone(CImageProcess_StageInformation* pStage);
void DoG8ToHalftone(CImageProcess_StageInformation* pStage);
void InitG8ToErrorDiffusion(CImageProcess_StageInformation* pStage);
void ResetG8ToErrorDiffusion(CImageProcess_StageInformation* pStage);
void DoG8ToErrorDiffusion(CImageProcess_StageInformation* pStage);
void TerminateG8ToErrorDiffusion(CImageProcess_StageInformation* pStage);
void DoC24ToR2YCC(CImageProcess_StageInformation* pStage);
void InitR2YCCToC24(CImageProcess_StageInformation* pStage);
void DoR2YCCToC24(CImageProcess_StageInformation* pStage);
void InitRomeoYCC422ToC24(CImageProcess_StageInformation* pStage);
void DoRomeoYCC422ToC24(CImageProcess_StageInformation* pStage);
void DoRomeoYCC422ToTrueGray(CImageProcess_StageInformation* pStage);
void InitSWGamma(CImageProcess_StageInformation* pStage);
void DoSWGamma(CImageProcess_StageInformation* pStage);

// Scaling.
void InitBiLinearScale(CImageProcess_StageInformation* pStage);
void ResetBiLinearScale(CImageProcess_StageInformation* pStage);
void DoBiLinearScale(CImageProcess_StageInformation* pStage);
void TerminateBiLinearScale(CImageProcess_StageInformation* pStage);
void InitNearestScale(CImageProcess_StageInformation* pStage);
void ResetNearestScale(CImageProcess_StageInformation* pStage);
void DoNearestScale(CImageProcess_StageInformation* pStage);
void TerminateNearestScale(CImageProcess_StageInformation* pStage);
void DoHighQualityScaleUp(CImageProcess_StageInformation* pStage);

// Packing and geometry.
void DoQuebecColorPack(CImageProcess_StageInformation* pStage);
void DoBackgroundColorUnpack(CImageProcess_StageInformation* pStage);
void InitRomeoCisPack(CImageProcess_StageInformation* pStage);
void DoRomeoCisPack(CImageProcess_StageInformation* pStage);
void InitPapaRgbCisPack(CImageProcess_StageInformation* pStage);
void DoPapaRgbCisPack(CImageProcess_StageInformation* pStage);
void InitLineDifference(CImageProcess_StageInformation* pStage);
void ResetLineDifference(CImageProcess_StageInformation* pStage);
void DoLineDifference(CImageProcess_StageInformation* pStage);
void TerminateLineDifference(CImageProcess_StageInformation* pStage);
void InitCutImage(CImageProcess_StageInformation* pStage);
void ResetCutImage(CImageProcess_StageInformation* pStage);
void DoCutImage(CImageProcess_StageInformation* pStage);
void TerminateCutImage(CImageProcess_StageInformation* pStage);
void DoHorizontalMirror(CImageProcess_StageInformation* pStage);
void DoLeftRightPadding(CImageProcess_StageInformation* pStage);
void DoModifyWidth(CImageProcess_StageInformation* pStage);
void DoNoProcessing(CImageProcess_StageInformation* pStage);
