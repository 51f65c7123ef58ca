// Header reads of the page and job end.
#include "driver/pipeline/job/page_packets.h"

#include "driver/pipeline/delivery/read_handover.h"
#include "driver/pipeline/pipe/ext_pipe.h"

// Reads a packet header's raw bytes straight over the struct, and builds the release packet whose
// job-finished flag lets a reader such as the JPEG decode loop end.
CExtPipe_PacketHeader ReadTracedHeader(CExtPipe* pPipe, const char* pszSide)
{
    CExtPipe_PacketHeader header;
    pPipe->Read(kPacketHeaderSize, reinterpret_cast<unsigned char*>(&header));
    TracePacketHeader(pszSide, header);
    return header;
}

CExtPipe_PacketHeader JobFinishedPacket()
{
    CExtPipe_PacketHeader header = MakePacketHeader(PIPE_PACKET_RELEASE, 0);
    header.blJobFinished = 1;
    return header;
}
