// The IR/UV splitter: turns a stream in which the scanner sends a normal page and a
// combined infrared/ultraviolet page in turn (or only combined pages) into a stream of
// pages: the normal page, the IR page and the UV page of each sheet.
#pragma once

#include "qv/qv_types.h"

class CExtPipe;
struct CScannerManagerScannerItem;

struct DeIRUVWiring {
    CExtPipe* pInput;
    CExtPipe* pOutput;
    CExtPipe* pIRHolding;  // each must hold a whole page of its channel
    CExtPipe* pUVHolding;
    DWORD dwDeviceMode;    // device-side ScanMode: 6 and 7 make every page an IR+UV page
    DWORD dwPixels;        // device-side PixelNum
    const char* szDumpName;  // device name text for the level-3 dumps
};

// Runs until it has forwarded the release-unit packet that finishes the job. Reads the
// job's cancel flag at every release-unit packet; once set, image data are dropped.
// Called on the splitter thread only; it is the only reader and writer of the holding pipes.
void RunDeIRUV(CScannerManagerScannerItem* pItem, const DeIRUVWiring& wiring);

// Thread body: input and output from the job plan's deIRUVPipes, holding pipes pIRPipe
// and pUVPipe.
void* DeIRUVThread(void* pItem);
