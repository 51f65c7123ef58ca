// What the JPEG decode and encode threads do alike at a page: the side it is for, its
// level-3 dump file and the trace of its image packets.
#pragma once

#include <string>

struct CScannerManagerScannerItem;

#include "driver/pipeline/pipe/ext_pipe.h"
#include "driver/pipeline/pipe/packet_header.h"
#include "driver/support/qv_thread.h"
#include "qv/qv_types.h"
#include "driver/support/debug_log.h"
#include "veltro/nidata.h"

// "<prefix>-Jpeg<szKind>Src<page>.<szExtension>", the page with three digits.
std::string JpegPageDumpName(const std::string& prefix, const char* szKind, const char* szExtension, DWORD dwPage);

// A page starts: in a two-sided job odd pages are the front (ScanType 1), even pages the
// rear (3); above trace level 2 the page's dump file is deleted.
void StartJpegPage(NIDATA* pNi, bool blDuplex, DWORD dwPage, const std::string& dumpName);

// The three trace lines of an image packet, after "<szThread>: ".
void TraceJpegImagePacket(const char* szThread, const CExtPipe_PacketHeader& header);

// A coder call of the image library that ran out of memory (its result or status says so)
// ends the job as the thread's exhausted memory: throws std::bad_alloc to the thread's top.
void EndJobIfShortOfMemory(int64_t lResult, int64_t lStatus);

// A JPEG thread's body: registered with the driver log while its loop runs on the set-up
// made from the job context.
template <typename Setup>
void* RunJpegThread(void* pArgument, Setup (*pSetupOf)(CScannerManagerScannerItem*), void (*pRun)(const Setup&))
{
    DbgNewThread(GetCurrentQvThreadId());
    const Setup setup = pSetupOf(static_cast<CScannerManagerScannerItem*>(pArgument));
    pRun(setup);
    CloseWrittenPipes({setup.pFrontOutput, setup.pRearOutput});
    DbgDelThread(GetCurrentQvThreadId());
    return nullptr;
}
