// The line-image process chain: an ordered list of software stages that the driver
// runs over page data the scanner could not deliver in the requested form (depth and
// colour conversion, binarisation, scaling, sensor-line re-ordering, cutting, padding).
//
// A chain is built once per job from a stage list, reset at every page and fed one
// buffer of whole lines at a time. It is used by one thread at a time and has no locks.
#pragma once

#include <cstdint>

#include "driver/device/models/stage_parameters.h"
#include "qv/qv_types.h"

// The state of one stage inside a chain, handed to each of the stage's operations.
// A stage reports failure only through lError, which stays set once set.
struct CImageProcess_StageInformation {
    const void* pParameter;  // the chain's private copy of the parameter record
    void* pWork;             // allocated by the stage's Init, freed by the chain
    DWORD dwInputSize;
    const BYTE* pInput;
    DWORD dwBufferSize;      // capacity of pBuffer, owned by the chain
    BYTE* pBuffer;
    DWORD dwOutputSize;
    BYTE* pOutput;           // what Do produced; points into pBuffer
    int32_t lError;
    DWORD dwFlags;
};

typedef void (*CImageProcess_StageOperation)(CImageProcess_StageInformation* pStage);

// One row per stage kind; the table ends with a row whose id is CImageProcess_EndOfTable.
// pTerminate may be null.
struct CImageProcess_FunctionTableRow {
    DWORD dwStageId;
    DWORD dwParameterLength;  // bytes the chain copies from the request's record
    CImageProcess_StageOperation pInit;
    CImageProcess_StageOperation pReset;
    CImageProcess_StageOperation pDo;
    CImageProcess_StageOperation pTerminate;
    const char* szLogName;    // the name the stage-list dump prints
};

constexpr DWORD CImageProcess_EndOfTable = 0xFFFF;
extern const CImageProcess_FunctionTableRow CImageProcess_FunctionTable[];

// The table row of a stage id, or null for an id the table does not implement.
const CImageProcess_FunctionTableRow* FindImageProcessStage(DWORD dwStageId);

class CImageProcess {
public:
    CImageProcess();
    ~CImageProcess();
    CImageProcess(const CImageProcess&) = delete;
    CImageProcess& operator=(const CImageProcess&) = delete;

    // Builds the chain from dwCount requests. Returns false with lLastError -MOKU_PARAMETER_CHECK_ERROR for an
    // id outside the table, -MOKU_ALLOCATE_MEMORY_FAILED when the chain's own records cannot be allocated, or
    // the status of the first stage whose Init failed (later stages are not initialised).
    // A chain whose Initialize failed refuses Reset and Process.
    bool Initialize(DWORD dwCount, const CImageProcess_InitializeParameter* pList);

    // Prepares every stage for a new page; false (lLastError set) at the first stage
    // that has failed.
    bool Reset();

    // Runs the stages over one buffer of whole lines. The output belongs to the last
    // stage and stays valid until its next Do, a Reset or destruction; an empty chain
    // returns the input itself. On failure the outputs are null and 0, lLastError holds
    // the failing stage's status, and every later call fails at that stage again.
    bool Process(const BYTE* pInput, DWORD dwInputSize, const BYTE** ppOutput, DWORD* pdwOutputSize);

    // The output of stage dwIndex from the last Process, for debug dumps; false with
    // 0 and null for an index out of range or a stage that has failed.
    bool GetStageResult(DWORD dwIndex, DWORD* pdwSize, const BYTE** ppOutput) const;

    // The one service the chain offers its stages: makes pOutput hold at least dwSize
    // bytes. Grows only (32 bytes of slack, 16-byte aligned start), keeping the buffer
    // across packets and pages. On allocation failure lError becomes -MOKU_ALLOCATE_MEMORY_FAILED, the buffer
    // is empty and the call returns false; Do must then return without output.
    static bool ResizeStageBuffer(CImageProcess_StageInformation* pStage, DWORD dwSize);

    DWORD dwStageCount;
    int32_t lLastError;

private:
    void Release();

    CImageProcess_StageInformation* pStages;
    BYTE* pParameterBlock;
    DWORD* pTableRow;
    DWORD dwFlags;
    DWORD dwInitialisedCount;  // stages whose Init ran, and so need Terminate
    bool blBuilt;
};
