// Ring offsets of the buffered log.
#include "driver/support/log_ring.h"

#include <cstdlib>

CLogRing::CLogRing(DWORD dwSize_)
    : pBase(static_cast<char*>(std::malloc(dwSize_))), dwSize(dwSize_), dwReadOffset(0),
      dwWriteOffset(0), dwSpareTail(0)
{
}

CLogRing::~CLogRing() { std::free(pBase); }

DWORD CLogRing::FreeSpace() const
{
    if (dwWriteOffset < dwReadOffset) return dwReadOffset - dwWriteOffset;
    if (dwReadOffset == 0) {
        // A line ending near the end would wrap the write offset onto the read offset
        // at the base, and a full ring would read as empty. Hold back a line's room so
        // the writer can only wrap once the drainer has moved on.
        DWORD dwToEnd = dwSize - dwWriteOffset;
        return dwToEnd > kLineRoom ? dwToEnd - kLineRoom : 0;
    }
    return dwSize - dwWriteOffset + dwReadOffset;
}

void CLogRing::CheckUpdate(DWORD dwLength)
{
    dwWriteOffset += dwLength;
    if (dwSize - dwWriteOffset < kLineRoom) {
        dwSpareTail = dwSize - dwWriteOffset;
        dwWriteOffset = 0;
    }
}

CLogRing::Pending CLogRing::TakePending() const
{
    Pending pending{pBase + dwReadOffset, 0, pBase, 0, dwWriteOffset, false};
    if (dwWriteOffset < dwReadOffset) {
        pending.dwFirstLength = dwSize - dwReadOffset - dwSpareTail;
        pending.dwSecondLength = dwWriteOffset;
        pending.blWrapped = true;
    } else {
        pending.dwFirstLength = dwWriteOffset - dwReadOffset;
    }
    return pending;
}

void CLogRing::Release(const Pending& pending)
{
    dwReadOffset = pending.dwNewReadOffset;
    if (pending.blWrapped) dwSpareTail = 0;
}
