// Contact-image-sensor lines to pixel order, through a byte-index table built at Init:
//   RomeoCisPack    a line of K pixels (5160 at 600 dpi, else 2580) stored as three
//                   interleaved segments of K / 3 pixels;
//   PapaRgbCisPack  dwBytesPerPixel planes, each holding four sections interleaved
//                   pixel by pixel, with per-section cuts and a section order.
// Do is one indexed copy per output byte; output bytes past the table are 0xFF.

#include <cstdlib>
#include <cstring>

#include "driver/pipeline/stages/stage_operations.h"
#include "driver/device/models/stage_parameters.h"
#include "driver/pipeline/stages/stage_support.h"

namespace {

constexpr BYTE kPastSensor = 0xFF;
// Table entries are 16-bit byte indexes into one sensor line.
constexpr uint64_t kMostSensorLineBytes = 0x10000;

// One allocation: the header, then the table it points at. The chain frees the work
// record whole, so these stages need no Terminate.
struct SensorPackWork {
    DWORD dwEntries;
    WORD* pIndex;  // source byte of every output byte of a whole sensor line
};

// Allocates the work record with room for qwEntries table entries; false (stage failed
// with 123) when it can't.
bool NewSensorTable(CImageProcess_StageInformation* pStage, uint64_t qwEntries)
{
    void* pBlock = std::calloc(1, sizeof(SensorPackWork) + qwEntries * sizeof(WORD));
    pStage->pWork = pBlock;
    if (!pBlock) {
        pStage->lError = kStageOutOfMemoryLegacy;
        return false;
    }
    SensorPackWork* pWork = static_cast<SensorPackWork*>(pBlock);
    pWork->dwEntries = static_cast<DWORD>(qwEntries);
    pWork->pIndex = reinterpret_cast<WORD*>(pWork + 1);
    return true;
}

// Reverses the pixel order of the table, keeping the bytes of each pixel in order.
void ReversePixels(SensorPackWork& work, DWORD dwPixelBytes)
{
    if (dwPixelBytes == 0)
        return;
    DWORD dwLow = 0;
    DWORD dwHigh = work.dwEntries / dwPixelBytes;
    while (dwLow + 1 < dwHigh) {
        --dwHigh;
        for (DWORD b = 0; b < dwPixelBytes; ++b) {
            WORD& a = work.pIndex[dwLow * dwPixelBytes + b];
            WORD& z = work.pIndex[dwHigh * dwPixelBytes + b];
            const WORD t = a;
            a = z;
            z = t;
        }
        ++dwLow;
    }
}

// Every output line: dwOutBytes bytes taken through the table from entry dwFirst on.
void PackLines(CImageProcess_StageInformation* pStage, uint64_t qwSensorLineBytes, uint64_t qwFirst,
               uint64_t qwOutBytes)
{
    const SensorPackWork& work = *StageWork<SensorPackWork>(pStage);
    const DWORD dwLines = WholeUnits(pStage->dwInputSize, qwSensorLineBytes);
    if (!BeginStageOutput(pStage, dwLines * qwOutBytes))
        return;
    const uint64_t qwFromTable =
        qwFirst < work.dwEntries ? (work.dwEntries - qwFirst < qwOutBytes ? work.dwEntries - qwFirst : qwOutBytes)
                                 : 0;
    const WORD* pIndex = work.pIndex + (qwFromTable ? qwFirst : 0);
    for (DWORD y = 0; y < dwLines; ++y) {
        const BYTE* pIn = pStage->pInput + y * qwSensorLineBytes;
        BYTE* pOut = pStage->pOutput + y * qwOutBytes;
        for (uint64_t i = 0; i < qwFromTable; ++i)
            pOut[i] = pIn[pIndex[i]];
        std::memset(pOut + qwFromTable, kPastSensor, qwOutBytes - qwFromTable);
    }
}

DWORD RomeoSensorPixels(const CImageProcess_Parameter_RomeoCisPack& param)
{
    return param.dwResolution == 600 ? 5160 : 2580;
}

} // namespace

void InitRomeoCisPack(CImageProcess_StageInformation* pStage)
{
    const auto& param = StageParameter<CImageProcess_Parameter_RomeoCisPack>(pStage);
    const DWORD dwSensorPixels = RomeoSensorPixels(param);
    const DWORD dwSegment = dwSensorPixels / 3;
    const DWORD dwPixelBytes = param.dwPixelSize;
    const uint64_t qwLineBytes = uint64_t(dwSensorPixels) * dwPixelBytes;
    if (qwLineBytes > kMostSensorLineBytes) {
        pStage->lError = kStageBadParameter;
        return;
    }
    if (!NewSensorTable(pStage, qwLineBytes))
        return;
    SensorPackWork& work = *StageWork<SensorPackWork>(pStage);
    WORD* pEntry = work.pIndex;
    for (DWORD s = 0; s < 3; ++s) {
        for (DWORD i = 0; i < dwSegment; ++i) {
            for (DWORD b = 0; b < dwPixelBytes; ++b)
                *pEntry++ = static_cast<WORD>((3 * i + s) * dwPixelBytes + b);
        }
    }
    if (param.blReverse)
        ReversePixels(work, dwPixelBytes);
}

void DoRomeoCisPack(CImageProcess_StageInformation* pStage)
{
    const auto& param = StageParameter<CImageProcess_Parameter_RomeoCisPack>(pStage);
    const uint64_t qwPixelBytes = param.dwPixelSize;
    PackLines(pStage, RomeoSensorPixels(param) * qwPixelBytes, param.dwLeft * qwPixelBytes,
              param.dwPixels * qwPixelBytes);
}

void InitPapaRgbCisPack(CImageProcess_StageInformation* pStage)
{
    const auto& param = StageParameter<CImageProcess_Parameter_PapaRgbCisPack>(pStage);
    const DWORD dwSection = param.dwPixelsPerSection;
    const DWORD dwPixelBytes = param.dwBytesPerPixel;
    const uint64_t qwLineBytes = uint64_t(4) * dwSection * dwPixelBytes;
    bool blOrderValid = true;
    for (BYTE bSection : param.bSectionOrder)
        blOrderValid = blOrderValid && (param.blNotReorderSection || bSection < 4);
    if (qwLineBytes > kMostSensorLineBytes || !blOrderValid) {
        pStage->lError = kStageBadParameter;
        return;
    }
    if (!NewSensorTable(pStage, qwLineBytes))
        return;
    SensorPackWork& work = *StageWork<SensorPackWork>(pStage);
    const BYTE bCuts[4][2] = {
        {param.bCutSection0Left, param.bCutSection0Right},
        {param.bCutSection1Left, param.bCutSection1Right},
        {param.bCutSection2Left, param.bCutSection2Right},
        {param.bCutSection3Left, param.bCutSection3Right},
    };
    DWORD dwCount = 0;
    for (DWORD o = 0; o < 4; ++o) {
        const DWORD s = param.blNotReorderSection ? o : param.bSectionOrder[o];
        DWORD dwStart = 0;
        DWORD dwLength = dwSection;
        if (!param.blNotCutUnUsedPixels) {
            const DWORD dwCut = DWORD(bCuts[s][0]) + bCuts[s][1];
            dwStart = bCuts[s][0];
            dwLength = dwCut < dwSection ? dwSection - dwCut : 0;
        }
        for (DWORD p = dwStart; p < dwStart + dwLength; ++p) {
            for (DWORD k = 0; k < dwPixelBytes; ++k) {
                // A repeated section in the order could overfill the table; stop there.
                if (dwCount < work.dwEntries)
                    work.pIndex[dwCount++] = static_cast<WORD>(4 * p + s + k * 4 * dwSection);
            }
        }
    }
    work.dwEntries = dwCount;
    if (param.blReverse)
        ReversePixels(work, dwPixelBytes);
}

void DoPapaRgbCisPack(CImageProcess_StageInformation* pStage)
{
    const auto& param = StageParameter<CImageProcess_Parameter_PapaRgbCisPack>(pStage);
    const uint64_t qwPixelBytes = param.dwBytesPerPixel;
    PackLines(pStage, 4 * uint64_t(param.dwPixelsPerSection) * qwPixelBytes, param.dwLeft * qwPixelBytes,
              param.dwPixels * qwPixelBytes);
}
