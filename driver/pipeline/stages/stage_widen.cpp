// Widening to 16 bits per sample (C24ToC48, G8ToG16): every byte b becomes the two
// bytes b, b, which is the 8-bit value times 257 in either byte order.

#include "driver/pipeline/stages/stage_operations.h"
#include "driver/pipeline/stages/stage_support.h"

namespace {

void DoubleEveryByte(CImageProcess_StageInformation* pStage)
{
    if (!BeginStageOutput(pStage, 2ull * pStage->dwInputSize))
        return;
    const BYTE* pIn = pStage->pInput;
    BYTE* pOut = pStage->pOutput;
    for (DWORD i = 0; i < pStage->dwInputSize; ++i) {
        pOut[2 * i] = pIn[i];
        pOut[2 * i + 1] = pIn[i];
    }
}

} // namespace

void DoC24ToC48(CImageProcess_StageInformation* pStage)
{
    DoubleEveryByte(pStage);
}

void DoG8ToG16(CImageProcess_StageInformation* pStage)
{
    DoubleEveryByte(pStage);
}
