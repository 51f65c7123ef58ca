// CVeltro: the driver's only way into the image library it carries inside (services and
// JPEG codec). QVInitializeDriver creates and initialises one instance, the JPEG decode
// and encode threads call the codec through it, QVTerminateDriver terminates and deletes
// it.
//
// Thread contract: any thread may call any operation at any time. The library keeps
// process-wide state and has no locks of its own, so every call into it runs under one
// process-wide lock; the decode and the encode thread of a job thus take turns.
#pragma once

#include <cstdint>

#include "veltro/nidata.h"

class CVeltro {
public:
    CVeltro() = default;
    // Terminates the library once more (at a count of 0 that only resets the codec).
    ~CVeltro();
    CVeltro(const CVeltro&) = delete;
    CVeltro& operator=(const CVeltro&) = delete;

    // InitializeLib, then SetDebugMode with the driver's debug level (when above 4, else
    // 0) and save path. false after a non-zero result of either.
    bool Initialize();
    void Terminate();

    // The codec calls: results and statuses pass through unchanged.
    int64_t Vitre_JpegDecoder(const void* pSrc, void** pDes, NIDATA* pNi, uint64_t* pulJpegSize, int64_t* pStatus);
    int64_t Vitre_JpegEncoder(const void* pSrc, void** pDes, NIDATA* pNi, uint64_t* pulJFIFSize, int64_t* pStatus);
    int64_t Vitre_JpegCrop(const void* pSrc, void** pDes, NIDATA* pNi, uint64_t* pulDesJFIFSize, int64_t* pStatus,
                           uint64_t ulJFIFSize, int64_t* plDesStripHeight);
    int64_t Vitre_JpegCropCont(const void* pSrc, void** pDes, NIDATA* pNi, uint64_t* pulDesJFIFSize,
                               int64_t* pStatus, uint64_t ulJFIFSize, const void* pSrcRequest,
                               uint64_t ulSrcRequestJFIFSize, int64_t lSrcRequestLines,
                               int64_t* plDesStripHeight);
    int64_t Vitre_JFreeMemory(void* pBuffer);
};

// The bridge of the initialised driver; null while the driver is absent.
extern CVeltro* pVeltro;

// The driver start-up's step: creates and initialises the bridge into pVeltro. false
// when the library did not initialise (the bridge is then terminated and deleted).
bool CreateVeltroBridge();
// Terminates and deletes the bridge, if any.
void DeleteVeltroBridge();
