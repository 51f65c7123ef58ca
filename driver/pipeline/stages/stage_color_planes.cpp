// Pixel-interleaved RGB to and from line-planar R, G, B planes (QuebecColorPack packs
// planes into triples, BackgroundColorUnpack unpacks triples into planes). Bytes past
// the last whole line pass unchanged.

#include "driver/pipeline/stages/stage_operations.h"
#include "driver/device/models/stage_parameters.h"
#include "driver/pipeline/stages/stage_support.h"

namespace {

template <bool PlanarToInterleaved>
void ConvertColorLayout(CImageProcess_StageInformation* pStage)
{
    const size_t width = StageParameter<CImageProcess_Parameter_Pixel>(pStage).Pixel;
    const DWORD dwLines = WholeUnits(pStage->dwInputSize, 3 * width);
    if (!BeginStageOutput(pStage, pStage->dwInputSize))
        return;
    for (DWORD y = 0; y < dwLines; ++y) {
        const BYTE* pIn = pStage->pInput + y * 3 * width;
        BYTE* pOut = pStage->pOutput + y * 3 * width;
        for (size_t x = 0; x < width; ++x) {
            for (size_t c = 0; c < 3; ++c) {
                if (PlanarToInterleaved)
                    pOut[3 * x + c] = pIn[c * width + x];
                else
                    pOut[c * width + x] = pIn[3 * x + c];
            }
        }
    }
    CopyInputTail(pStage, uint64_t(dwLines) * 3 * width);
}

} // namespace

void DoQuebecColorPack(CImageProcess_StageInformation* pStage)
{
    ConvertColorLayout<true>(pStage);
}

void DoBackgroundColorUnpack(CImageProcess_StageInformation* pStage)
{
    ConvertColorLayout<false>(pStage);
}
