// Whole-line geometry: mirror (HorizontalMirror), fixed padding on both sides
// (LeftRightPadding), a new byte width (ModifyWidth) and the plain copy (NoProcessing).

#include <cstring>

#include "driver/pipeline/stages/stage_operations.h"
#include "driver/device/models/stage_parameters.h"
#include "driver/pipeline/stages/stage_support.h"

// Reverses the order of the pixels in each line but keeps the bytes inside a pixel in order, so
// two 3-byte pixels R G B r g b come out as r g b R G B. Nothing carries over between calls, so
// the input is taken to begin at a line start.
void DoHorizontalMirror(CImageProcess_StageInformation* pStage)
{
    const auto& param = StageParameter<CImageProcess_Parameter_HorizontalMirror>(pStage);
    const size_t pixelBytes = param.dwBytePerPixel;
    const size_t lineBytes = size_t(param.dwPixelPerLine) * pixelBytes;
    const DWORD dwLines = WholeUnits(pStage->dwInputSize, lineBytes);
    if (!BeginStageOutput(pStage, pStage->dwInputSize))
        return;
    for (DWORD y = 0; y < dwLines; ++y) {
        const BYTE* pIn = pStage->pInput + y * lineBytes;
        // Starts one past the line's end, because the loop steps back a pixel before each copy.
        BYTE* pOut = pStage->pOutput + y * lineBytes + lineBytes;
        for (DWORD x = 0; x < param.dwPixelPerLine; ++x, pIn += pixelBytes) {
            pOut -= pixelBytes;
            std::memcpy(pOut, pIn, pixelBytes);
        }
    }
    // The output is as long as the input, so bytes after the last whole line must be filled too;
    // they go through unmirrored.
    CopyInputTail(pStage, uint64_t(dwLines) * lineBytes);
}

void DoLeftRightPadding(CImageProcess_StageInformation* pStage)
{
    const auto& param = StageParameter<CImageProcess_Parameter_LeftRightPadding>(pStage);
    const size_t left = param.dwLeftPaddingBytes;
    const size_t source = param.dwSourceBytesPerLine;
    const size_t right = param.dwRightPaddingBytes;
    const DWORD dwLines = WholeUnits(pStage->dwInputSize, source);
    // Only whole lines count: with source 4, left 2 and right 1, 10 input bytes give two 7-byte
    // lines and the last 2 bytes are dropped.
    if (!BeginStageOutput(pStage, uint64_t(dwLines) * (left + source + right)))
        return;
    BYTE* pOut = pStage->pOutput;
    for (DWORD y = 0; y < dwLines; ++y) {
        std::memset(pOut, param.bPaddingValue, left);
        std::memcpy(pOut + left, pStage->pInput + y * source, source);
        std::memset(pOut + left + source, param.bPaddingValue, right);
        pOut += left + source + right;
    }
}

void DoModifyWidth(CImageProcess_StageInformation* pStage)
{
    const auto& param = StageParameter<CImageProcess_Parameter_ModifyWidth>(pStage);
    const size_t source = param.dwSrcBytesPerLine;
    const size_t dest = param.dwDstBytesPerLine;
    // Taking the smaller width keeps dest - kept from wrapping below zero. From 5 to 8 bytes, 5
    // are copied and 3 padded; from 5 to 3, the line's right end is cut and nothing is padded.
    const size_t kept = source < dest ? source : dest;
    const DWORD dwLines = WholeUnits(pStage->dwInputSize, source);
    if (!BeginStageOutput(pStage, uint64_t(dwLines) * dest))
        return;
    for (DWORD y = 0; y < dwLines; ++y) {
        BYTE* pOut = pStage->pOutput + y * dest;
        std::memcpy(pOut, pStage->pInput + y * source, kept);
        std::memset(pOut + kept, param.bPaddingValue, dest - kept);
    }
}

void DoNoProcessing(CImageProcess_StageInformation* pStage)
{
    // The output is begun before the size test, so empty input still goes through BeginStageOutput
    // and only the copy is skipped.
    if (!BeginStageOutput(pStage, pStage->dwInputSize) || pStage->dwInputSize == 0)
        return;
    std::memcpy(pStage->pOutput, pStage->pInput, pStage->dwInputSize);
}
