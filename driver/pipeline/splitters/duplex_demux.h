// The duplex de-multiplexer: splits a stream in which the front and rear data of a
// duplex scan alternate in fixed units into a front stream (every header, with per-side
// sizes, and the front data) and a rear stream (only the rear data, in step with the
// front headers).
#pragma once

#include "qv/qv_types.h"

class CExtPipe;
struct CScannerManagerScannerItem;

struct DeDuplexWiring {
    CExtPipe* pInput;
    CExtPipe* pFrontOutput;
    CExtPipe* pRearOutput;
    DWORD dwUnit;           // bytes of one side per unit (U0)
    DWORD dwMode;           // duplex transfer mode: 1 units, 2 and 3 whole sides
    bool blUnknownLength;   // pages end with the paper: the rear output must never block
};

// Runs until it has forwarded the release-unit packet that finishes the job. Reads the
// job's cancel flag at every release-unit packet; once set, image data are dropped while
// the other packets still flow. Called on the de-multiplexer thread only.
void RunDeDuplex(CScannerManagerScannerItem* pItem, const DeDuplexWiring& wiring);

// Thread body: the pipes from the job plan's deDuplexPipes.
void* DeDuplexThread(void* pItem);
