// The JPEG decode thread of a job: collects each page of the scanner's JPEG data from the
// I/O pipes, wraps bare data into a JFIF stream, decodes it strip by strip through the
// image-library bridge and sends the raw lines on, cut to or padded up to the requested
// length (padded only where no image-process chain follows, which would blend the padding
// into the page's last lines), followed by the page's information and boundary packets.
#pragma once

#include <string>

#include "driver/device/models/scanner.h"
#include "qv/qv_types.h"

class CExtPipe;
class CVeltro;
struct CScannerManagerScannerItem;

// What one run works with. The item is read only for its cancel flag.
struct JpegDecodeSetup {
    CScannerManagerScannerItem* pItem;
    CVeltro* pBridge;
    SCANPARAMETER_VER200 device;  // LineNum, CtrlMode, ScanMode, ScanMethod, ExtParam0, resolutions
    BYTE bInquiry[kInquiryDataSize];
    DWORD dwInquiryLength;
    bool blFitPageToLines;  // a short page may be padded up to LineNum
    bool blChainFollows;    // an image-process chain takes the lines: the delivery pads after it
    bool blWrap;       // the scanner's data need a JFIF frame
    bool blDuplex;     // pages alternate front, rear
    DWORD dwImageBufferSize;  // bounds the strip height
    CExtPipe* pFrontInput;
    CExtPipe* pRearInput;
    CExtPipe* pFrontOutput;
    CExtPipe* pRearOutput;
    std::string dumpName;  // serial-number text of the level-3 dumps
};

// The set-up of the job's plan: the pipes from its jpegDecodePipes.
JpegDecodeSetup JpegDecodeSetupOf(CScannerManagerScannerItem* pItem);

// Lines of one decode strip: the image buffer's lines rounded down to a multiple of 16,
// at least 16 and at most 65520 (the decoder's 16-bit line fields); 0 when the page has
// no bytes per line.
DWORD JpegDecodeStripLines(DWORD dwImageBufferSize, DWORD dwBytesPerLine);

// Runs until it has forwarded the release-unit packet that finishes the job (after the
// rear side's in a two-sided job). A page whose status, JFIF frame or decoding failed
// is not decoded; its failure travels in a packet status, and image data are dropped
// from then on, as after a cancel. Called on the job's one decode thread.
void RunJpegDecode(const JpegDecodeSetup& setup);

// Thread body; the argument is the job context.
void* JpegDecodeThread(void* pItem);
