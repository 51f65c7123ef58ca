// What the pipeline threads behind the I/O thread share: reading a packet (header, then
// payload) from a pipe, forwarding it, the job's cancel flag and a buffer that grows to
// the largest payload seen.
#pragma once

#include <string>
#include <vector>

#include "driver/pipeline/pipe/packet_header.h"
#include "qv/qv_types.h"

class CExtPipe;
struct CScannerManagerScannerItem;

// A work buffer of the thread's own: grows to the largest request and keeps its size,
// so the steady state of a page allocates nothing. Throws std::bad_alloc.
class PacketBuffer {
public:
    BYTE* Reserve(size_t n)
    {
        if (bytes.size() < n) bytes.resize(n);
        return bytes.data();
    }
    BYTE* Data() { return bytes.data(); }

private:
    std::vector<BYTE> bytes;
};

inline bool IsImagePacket(const CExtPipe_PacketHeader& header)
{
    return header.dwType == PIPE_PACKET_IMAGE && header.dwSize > 0;
}

// The job's blCancel, read under csCancel.
bool ReadCancelFlag(CScannerManagerScannerItem* pItem);

// Reads the header's payload into the buffer (grown to fit) and returns its start.
BYTE* ReadPacketPayload(CExtPipe* pPipe, const CExtPipe_PacketHeader& header, PacketBuffer* pBuffer);
// Takes n bytes from the pipe and drops them.
void DropBytes(CExtPipe* pPipe, DWORD n);
// Writes n zero bytes in pieces of at most dwPiece bytes.
void WriteZeroBytes(CExtPipe* pPipe, DWORD n, DWORD dwPiece);
// Writes the header and its payload to each pipe that is not null.
void WritePacketTo(CExtPipe* pFirst, CExtPipe* pSecond, const CExtPipe_PacketHeader& header, const BYTE* pPayload);

// Serial-number text of the job's device, safe as part of a dump file name.
std::string DumpNamePrefix(CScannerManagerScannerItem* pItem);
