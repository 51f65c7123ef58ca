// Header reads of the page and job end.
#include "driver/job/page_packets.h"

#include "driver/pipeline/delivery/read_handover.h"
#include "driver/pipeline/pipe/ext_pipe.h"

CExtPipe_PacketHeader ReadTracedHeader(CExtPipe* pPipe, const char* pszSide)
{
    CExtPipe_PacketHeader header;
    ReadPacketHeader(pPipe, &header);
    TracePacketHeader(pszSide, header);
    return header;
}
