// Helpers shared by the stage operations: typed access to a stage's parameter and work
// records, line counting, and sizing of the output buffer. Work records are plain data
// allocated with calloc, because the chain frees pWork with free after Terminate.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <type_traits>

#include "driver/pipeline/stages/image_process.h"
#include "driver/support/status_codes.h"

constexpr int32_t kStageOutOfMemory = -MOKU_ALLOCATE_MEMORY_FAILED;
constexpr int32_t kStageBadParameter = -MOKU_PARAMETER_CHECK_ERROR;
// The allocation status that the sensor-pack and YCC-to-RGB stages have always reported.
constexpr int32_t kStageOutOfMemoryLegacy = 123;

template <class T>
inline const T& StageParameter(const CImageProcess_StageInformation* pStage)
{
    return *static_cast<const T*>(pStage->pParameter);
}

template <class T>
inline T* StageWork(CImageProcess_StageInformation* pStage)
{
    return static_cast<T*>(pStage->pWork);
}

// Allocates the stage's zeroed work record; on failure sets lError to lFailure.
template <class T>
inline T* NewStageWork(CImageProcess_StageInformation* pStage, int32_t lFailure = kStageOutOfMemory)
{
    static_assert(std::is_trivial<T>::value, "work records are freed with free()");
    T* pWork = static_cast<T*>(std::calloc(1, sizeof(T)));
    if (!pWork)
        pStage->lError = lFailure;
    pStage->pWork = pWork;
    return pWork;
}

// Whole units of qwUnit bytes in dwSize bytes; none for a zero unit, so a stage set up
// with no width produces nothing instead of dividing by zero.
inline DWORD WholeUnits(DWORD dwSize, uint64_t qwUnit)
{
    return qwUnit ? static_cast<DWORD>(dwSize / qwUnit) : 0;
}

// Makes the stage's output exactly qwSize bytes before Do writes it. False when the
// buffer cannot be had (also for a size past 32 bits): the stage has then failed
// with -MOKU_ALLOCATE_MEMORY_FAILED and Do must return without output.
inline bool BeginStageOutput(CImageProcess_StageInformation* pStage, uint64_t qwSize)
{
    pStage->dwOutputSize = 0;
    if (qwSize > UINT32_MAX - 32u) {
        pStage->lError = kStageOutOfMemory;
        return false;
    }
    if (!CImageProcess::ResizeStageBuffer(pStage, static_cast<DWORD>(qwSize)))
        return false;
    pStage->dwOutputSize = static_cast<DWORD>(qwSize);
    return true;
}

// Output bytes from dwWritten on that no whole unit of input filled are cleared, so a
// partial trailing line never leaks stale buffer contents downstream.
inline void ClearOutputTail(CImageProcess_StageInformation* pStage, uint64_t qwWritten)
{
    if (qwWritten < pStage->dwOutputSize)
        std::memset(pStage->pOutput + qwWritten, 0, pStage->dwOutputSize - qwWritten);
}

// Input bytes from qwDone on that no whole line covered are passed on unchanged.
inline void CopyInputTail(CImageProcess_StageInformation* pStage, uint64_t qwDone)
{
    if (qwDone < pStage->dwInputSize)
        std::memcpy(pStage->pOutput + qwDone, pStage->pInput + qwDone, pStage->dwInputSize - qwDone);
}

inline BYTE ClampToByte(int32_t lValue)
{
    return static_cast<BYTE>(lValue < 0 ? 0 : (lValue > 255 ? 255 : lValue));
}
