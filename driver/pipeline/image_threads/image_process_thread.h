// The image-process thread of a job: reads the packet stream from the stage before it,
// runs every image packet through the side's line-image chain, forwards every other
// packet and rewrites the page information so that it describes the processed page.
#pragma once

#include "driver/device/models/scanner.h"
#include "qv/qv_types.h"

class CExtPipe;
class CImageProcess;
struct CScannerManagerScannerItem;

// The pipes, chains and geometry one run works with.
struct ImageProcessWiring {
    CExtPipe* pFrontInput;
    CExtPipe* pRearInput;    // duplex: rear data without headers, or the rear side's packets
    CExtPipe* pFrontOutput;  // every header goes here in the duplex variant
    CExtPipe* pRearOutput;
    CImageProcess* pFrontChain;
    CImageProcess* pRearChain;
    CImageProcess* pIRUVChain;
    DWORD dwTransferSize;           // largest piece of padding written at once
    SCANPARAMETER_VER200 application;  // the geometry of the processed page
    WORD wDeviceScanMethod;
    const char* szDumpName;          // serial-number text for the level-3 dumps
};

// The four loops; each runs until it has forwarded the release-unit packet that finishes
// the job. A chain failure is sent once as a zero-size packet carrying the chain's
// status, and image data are dropped from then on, as after a cancel (read at every
// release-unit packet); page and job packets still flow. Called on the job's one
// image-process thread; the chains belong to it while it runs.
void ImageProcessingThread_Simplex(CScannerManagerScannerItem* pItem, const ImageProcessWiring& wiring);
void ImageProcessingThread_Duplex(CScannerManagerScannerItem* pItem, const ImageProcessWiring& wiring);
void ImageProcessingThread_Duplex_JpegDecode(CScannerManagerScannerItem* pItem, const ImageProcessWiring& wiring);
void ImageProcessingThread_SimplexWithIRUV(CScannerManagerScannerItem* pItem, const ImageProcessWiring& wiring);

// The wiring of the job's thread plan: the plan's imageProcessPipes, the chains and the
// scan parameters.
ImageProcessWiring ImageProcessWiringOf(CScannerManagerScannerItem* pItem);

// Thread body (spelled so): picks the loop by blIRUV, blDuplex, and blJpegDecode or the
// EOF and ZA310 styles (sides in pipes of their own).
void* ImageProcesingThread(void* pItem);

// The one-bit scan mode of a page of the application's format; dwCurrent when the
// depth has no bit of its own.
DWORD PageScanModeBit(DWORD dwScanMode, DWORD dwBitsPerPixel, DWORD dwCurrent);
