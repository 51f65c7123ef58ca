// The JPEG encode thread of a job: collects the raw lines of each page from the stage
// before it, has the image library's crop job encode them into one JFIF stream when the
// page's information arrives, and sends that stream on in transfer-size packets.
#pragma once

#include <string>

#include "driver/device/models/scanner.h"
#include "qv/qv_types.h"
#include "veltro/nidata.h"

class CExtPipe;
class CVeltro;
struct CScannerManagerScannerItem;

struct JpegEncodeSetup {
    CScannerManagerScannerItem* pItem;  // read only for its cancel flag
    CVeltro* pBridge;
    SCANPARAMETER_VER200 application;   // the page format the lines have
    bool blDuplex;
    DWORD dwTransferSize;               // largest packet of the stream
    CExtPipe* pFrontInput;
    CExtPipe* pRearInput;
    CExtPipe* pFrontOutput;
    CExtPipe* pRearOutput;
    std::string dumpName;
};

// The encoder's description of the raw input and the wanted JFIF output.
NIDATA JpegEncodeParameters(const SCANPARAMETER_VER200& application);

// The set-up of the job's plan: the pipes from its jpegEncodePipes.
JpegEncodeSetup JpegEncodeSetupOf(CScannerManagerScannerItem* pItem);

// Runs until it has forwarded the release-unit packet that finishes the job. An encoder
// that fails on a page's output puts -MOKU_UNKNOW_ERROR into the page-information header and encodes
// no later page; one that fails on input ends the thread after an error packet (the job
// end then unblocks the writers of its input). Called on the job's one encode thread.
void RunJpegEncode(const JpegEncodeSetup& setup);

void* JpegEncodeThread(void* pItem);
