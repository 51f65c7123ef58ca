// Page start, dump names and packet trace shared by the JPEG threads.
#include "driver/pipeline/jpeg/jpeg_thread_page.h"

#include <new>

#include "imagelib/services/result_codes.h"

#include <cstdio>

#include "driver/support/debug_log.h"

// Prefix "X", kind "Encode", extension "raw" and page 7 give "X-JpegEncodeSrc007.raw". Only the
// part after the prefix is limited, to 63 characters.
std::string JpegPageDumpName(const std::string& prefix, const char* szKind, const char* szExtension, DWORD dwPage)
{
    char szName[64];
    std::snprintf(szName, sizeof szName, "-Jpeg%sSrc%03u.%s", szKind, static_cast<unsigned>(dwPage), szExtension);
    return prefix + szName;
}

// Pages count from 1, so in a two-sided job odd pages are fronts (1) and even ones rears (3);
// otherwise the caller's ScanType stays. The old dump is deleted because strips are appended to
// it.
void StartJpegPage(NIDATA* pNi, bool blDuplex, DWORD dwPage, const std::string& dumpName)
{
    if (blDuplex) pNi->InImage.ScanType = dwPage % 2 == 1 ? 1 : 3;
    if (gdwDebugLevel > 2) DeleteDebugRawFile(dumpName.c_str());
}

void TraceJpegImagePacket(const char* szThread, const CExtPipe_PacketHeader& header)
{
    DbgPrintf(1, "%s: Get Image Packet size=%d", szThread, static_cast<int>(header.dwSize));
    DbgPrintf(1, "%s: Effective size=%d", szThread, static_cast<int>(header.dwEffectiveSize));
    DbgPrintf(1, "%s: Is Last Image Packet=%d", szThread, header.blLastImagePacket);
}

// Either code alone is enough to throw; other failures are left to the caller.
void EndJobIfShortOfMemory(int64_t lResult, int64_t lStatus)
{
    if (lResult == SS_LOWMEMORY || lStatus == ERR_LOWMEMORY) throw std::bad_alloc();
}
