// The line-image process chain: builds a chain of stages from a stage list, resets it
// per page, runs it over buffers of whole lines and owns every stage's output buffer.

#include "driver/pipeline/stages/image_process.h"

#include <cstdlib>
#include <cstring>

#include "driver/support/status_codes.h"

namespace {

// Parameter copies sit back to back in one block; each slice starts on this boundary so
// that records holding doubles are read aligned whatever precedes them.
constexpr DWORD kParameterAlignment = 8;
// Aligning the start uses up at most 15 of these bytes, so at least 17 remain past the size a
// stage asked for.
constexpr DWORD kBufferSlack = 32;
constexpr uintptr_t kOutputAlignment = 16;

// Rounds up to the next multiple of 8: 20 becomes 27 and is masked to 24, while 24 stays 24.
DWORD AlignedParameterLength(DWORD dwLength)
{
    return (dwLength + kParameterAlignment - 1) & ~(kParameterAlignment - 1);
}

const CImageProcess_FunctionTableRow& RowOf(const DWORD* pTableRow, DWORD dwStage)
{
    return CImageProcess_FunctionTable[pTableRow[dwStage]];
}

} // namespace

// blBuilt starts true, so a chain that was never initialised acts as an empty one: Reset succeeds
// and Process returns its input.
CImageProcess::CImageProcess()
    : dwStageCount(0), lLastError(0), pStages(nullptr), pParameterBlock(nullptr),
      pTableRow(nullptr), dwFlags(0), dwInitialisedCount(0), blBuilt(true)
{
}

CImageProcess::~CImageProcess()
{
    Release();
}

void CImageProcess::Release()
{
    // Terminate runs before anything is freed, because it reaches its allocations through pWork
    // and its row through pTableRow.
    for (DWORD i = 0; i < dwInitialisedCount; ++i) {
        const CImageProcess_FunctionTableRow& row = RowOf(pTableRow, i);
        if (row.pTerminate)
            row.pTerminate(&pStages[i]);
    }
    // Covers stages whose Init never ran as well; their pointers are still null from calloc, and
    // free ignores null.
    for (DWORD i = 0; pStages && i < dwStageCount; ++i) {
        std::free(pStages[i].pWork);
        std::free(pStages[i].pBuffer);
    }
    std::free(pStages);
    std::free(pParameterBlock);
    std::free(pTableRow);
    pStages = nullptr;
    pParameterBlock = nullptr;
    pTableRow = nullptr;
    dwStageCount = 0;
    dwInitialisedCount = 0;
}

bool CImageProcess::Initialize(DWORD dwCount, const CImageProcess_InitializeParameter* pList)
{
    Release();
    blBuilt = false;
    dwFlags = 0;
    // Returns before calloc is asked for 0 bytes, which may give null and would then look like a
    // failed allocation.
    if (dwCount == 0) {
        blBuilt = true;
        return true;
    }
    pStages = static_cast<CImageProcess_StageInformation*>(std::calloc(dwCount, sizeof(*pStages)));
    pTableRow = static_cast<DWORD*>(std::calloc(dwCount, sizeof(*pTableRow)));
    if (!pStages || !pTableRow) {
        Release();
        lLastError = -MOKU_ALLOCATE_MEMORY_FAILED;
        return false;
    }
    // Set only once both arrays exist. Later failures just return, leaving the records to the next
    // Release.
    dwStageCount = dwCount;

    // All ids are resolved before the first Init, so an unknown id at the end of the list fails
    // with no stage started.
    size_t total = 0;
    for (DWORD i = 0; i < dwCount; ++i) {
        const CImageProcess_FunctionTableRow* pRow = FindImageProcessStage(pList[i].dwStageId);
        if (!pRow) {
            lLastError = -MOKU_PARAMETER_CHECK_ERROR;
            return false;
        }
        pTableRow[i] = static_cast<DWORD>(pRow - CImageProcess_FunctionTable);
        total += AlignedParameterLength(pRow->dwParameterLength);
    }

    pParameterBlock = static_cast<BYTE*>(std::malloc(total));
    if (!pParameterBlock) {
        lLastError = -MOKU_ALLOCATE_MEMORY_FAILED;
        return false;
    }

    // The block is allocated at its full size beforehand and never moves, so each stage can keep a
    // pointer to its slice.
    BYTE* pSlice = pParameterBlock;
    for (DWORD i = 0; i < dwCount; ++i) {
        const CImageProcess_FunctionTableRow& row = RowOf(pTableRow, i);
        CImageProcess_StageInformation& stage = pStages[i];
        std::memset(&stage, 0, sizeof(stage));
        std::memcpy(pSlice, pList[i].pParameter, row.dwParameterLength);
        stage.pParameter = pSlice;
        stage.dwFlags = dwFlags;
        pSlice += AlignedParameterLength(row.dwParameterLength);

        // Counted before Init runs, so a stage whose Init fails halfway still gets its Terminate,
        // which must cope with partly built work.
        dwInitialisedCount = i + 1;
        row.pInit(&stage);
        if (stage.lError != 0) {
            lLastError = stage.lError;
            return false;
        }
    }
    blBuilt = true;
    return true;
}

bool CImageProcess::Reset()
{
    if (!blBuilt)
        return false;
    for (DWORD i = 0; i < dwStageCount; ++i) {
        CImageProcess_StageInformation& stage = pStages[i];
        // A new page does not clear an earlier failure; only another Initialize does.
        if (stage.lError == 0)
            RowOf(pTableRow, i).pReset(&stage);
        if (stage.lError != 0) {
            lLastError = stage.lError;
            return false;
        }
    }
    return true;
}

bool CImageProcess::Process(const BYTE* pInput, DWORD dwInputSize, const BYTE** ppOutput,
                            DWORD* pdwOutputSize)
{
    *ppOutput = nullptr;
    *pdwOutputSize = 0;
    if (!blBuilt)
        return false;

    const BYTE* pCurrent = pInput;
    DWORD dwCurrentSize = dwInputSize;
    for (DWORD i = 0; i < dwStageCount; ++i) {
        CImageProcess_StageInformation& stage = pStages[i];
        stage.pInput = pCurrent;
        stage.dwInputSize = dwCurrentSize;
        // A stage that has failed keeps failing; its Do never runs on a broken state.
        if (stage.lError == 0)
            RowOf(pTableRow, i).pDo(&stage);
        if (stage.lError != 0) {
            lLastError = stage.lError;
            return false;
        }
        // Each stage reads the previous stage's buffer in place. A size of 0 does not end the
        // loop, so later stages also see the empty packet.
        pCurrent = stage.pOutput;
        dwCurrentSize = stage.dwOutputSize;
    }
    *ppOutput = pCurrent;
    *pdwOutputSize = dwCurrentSize;
    return true;
}

bool CImageProcess::GetStageResult(DWORD dwIndex, DWORD* pdwSize, const BYTE** ppOutput) const
{
    // The index test comes first, as pStages is null in an empty chain.
    if (dwIndex < dwStageCount && pStages[dwIndex].lError == 0) {
        *pdwSize = pStages[dwIndex].dwOutputSize;
        *ppOutput = pStages[dwIndex].pOutput;
        return true;
    }
    *pdwSize = 0;
    *ppOutput = nullptr;
    return false;
}

bool CImageProcess::ResizeStageBuffer(CImageProcess_StageInformation* pStage, DWORD dwSize)
{
    // Adding the slack would wrap round: 0xFFFFFFF0 + 32 gives 16, far too small a buffer.
    if (dwSize > UINT32_MAX - kBufferSlack) {
        pStage->lError = -MOKU_ALLOCATE_MEMORY_FAILED;
        return false;
    }
    const DWORD dwNeeded = dwSize + kBufferSlack;
    // The sizes compared include the slack: after a request for 1000 the capacity is 1032, so 1001
    // needs 1033 and reallocates. On reuse pOutput still holds the aligned start.
    if (pStage->pBuffer && pStage->dwBufferSize >= dwNeeded)
        return true;

    // The old contents are not carried over, so a stage must call this before it writes output.
    std::free(pStage->pBuffer);
    pStage->pBuffer = static_cast<BYTE*>(std::malloc(dwNeeded));
    if (!pStage->pBuffer) {
        pStage->dwBufferSize = 0;
        pStage->pOutput = nullptr;
        pStage->lError = -MOKU_ALLOCATE_MEMORY_FAILED;
        return false;
    }
    pStage->dwBufferSize = dwNeeded;
    const uintptr_t address = reinterpret_cast<uintptr_t>(pStage->pBuffer);
    // An address ending in 0x08 moves up 8 bytes to the next multiple of 16. pBuffer keeps the
    // unshifted address, the one free needs.
    const uintptr_t aligned = (address + kOutputAlignment - 1) & ~(kOutputAlignment - 1);
    pStage->pOutput = pStage->pBuffer + (aligned - address);
    return true;
}
